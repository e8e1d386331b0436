/*
 * Loads WAV samples into the sound channel table, from files written into a scratch folder or from
 * an archive, and plays them with the audio output set to null. The shared mixer is then pulled by
 * hand as interleaved stereo 16-bit frames, so exact sample values can be compared. SoundMaintain
 * runs the housekeeping at a clock value the test passes in, which turns finished channels into
 * stopped ones and later releases silent duplicates. testlog::Take reads what the engine logged,
 * and each test starts and ends with the sound system shut down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "audio.h"
#include "log_capture.h"
#include "mpxwriter.h"
#include "rqDirectSound.h"
#include "rqEngine.h"
#include "rqPack.h"
#include "rqVorbisSound.h"
#include "temp_dir.h"
#include "wav.h"

namespace {

// Returns frames * 2 samples, left at even indices and right at odd ones, filled straight from the
// shared mixer.
std::vector<int16_t> Pull(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    audio::SharedMixer().Mix(out.data(), frames);
    return out;
}

// Left channel of pulled frames.
std::vector<int16_t> Left(const std::vector<int16_t>& frames) {
    std::vector<int16_t> l;
    for (size_t i = 0; i < frames.size(); i += 2)
        l.push_back(frames[i]);
    return l;
}

bool Silent(const std::vector<int16_t>& frames) {
    for (int16_t s : frames)
        if (s != 0)
            return false;
    return true;
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The null output is set before each test; the Take drops lines logged earlier, so a test
        // sees only its own.
        audio::SetNullOutput(true);
        testlog::Take();
    }
    void TearDown() override {
        // Shutting down after each test lets the next one start uninitialised.
        SoundShutdown();
        rqPackReset(0);
    }
    void Init(uint8_t channels) {
        // Checks that init succeeded and drops the lines it logged.
        ASSERT_EQ(rqSoundInit(channels), 1);
        testlog::Take();
    }
    std::string Wav(const std::string& name, const WavSpec& spec, const std::vector<uint8_t>& pcm) {
        std::string path = dir / name;
        WriteFile(path, MakeWav(spec, pcm));
        return path;
    }
    uint16_t Load(const std::string& path) {
        // Loads a plain file with no archive and drops its log lines.
        uint16_t id = rqSoundLoad(nullptr, path.c_str());
        testlog::Take();
        return id;
    }
    TempDir dir;
};

TEST_F(SoundTest, InitGivesAtLeastThreeChannels) {
    // Requests below three give three channels. Calling init again without a shutdown builds a new
    // table whose channels are all free, at 44100.
    for (auto [asked, got] : {std::pair{0, 3}, {2, 3}, {3, 3}, {16, 16}}) {
        EXPECT_EQ(rqSoundInit(static_cast<uint8_t>(asked)), 1);
        EXPECT_EQ(SoundChannelCount(), got);
        for (uint16_t i = 0; i < got; ++i) {
            EXPECT_EQ(SoundChannel(i)->SampleId, kNoSound);
            EXPECT_EQ(SoundChannel(i)->State, SndFree);
            EXPECT_EQ(SoundChannel(i)->Frequency, 44100);
        }
    }
    auto lines = testlog::Take();
    EXPECT_TRUE(testlog::Contains(lines, "Sound > Initialization Done", 1));
    EXPECT_TRUE(testlog::Contains(lines, "Ogg Vorbis: Libraries Loaded Successfully", 1));
    // Before init and for ids past the table, every export does nothing.
    SoundShutdown();
    // After shutdown, loads and plays return kNoSound and rqSoundEnable returns 0; with three
    // channels, id 3 is past the end of the table.
    EXPECT_EQ(rqSoundLoad(nullptr, "x.wav"), kNoSound);
    EXPECT_EQ(rqSoundPlay(0, 0), kNoSound);
    EXPECT_EQ(rqSoundEnable(1), 0);
    Init(3);
    EXPECT_EQ(rqSoundPlay(3, 0), kNoSound);
    EXPECT_EQ(rqSoundIsPlaying(200), 0);
}

TEST_F(SoundTest, LoadChecksTheHeaderAndLogsDetails) {
    Init(4);
    // Four 16-bit mono samples are 8 data bytes, so File size is 36 + 8 = 44, Avg bytes is 44100 *
    // 2 = 88200, and Block align is 2; every detail line is logged at level 1.
    std::string good = Wav("good.wav", {}, Pcm16({1, 2, 3, 4}));
    EXPECT_EQ(rqSoundLoad(nullptr, good.c_str()), 0);
    std::vector<testlog::Line> expected = {{"Sound > \"" + good + "\" Details: [", 1},
                                           {"File size: 44", 1},
                                           {"Chank1 size: 16", 1},
                                           {"Format tag: 1", 1},
                                           {"Channels: 1", 1},
                                           {"Samples per second: 44100", 1},
                                           {"Avg bytes per second: 88200", 1},
                                           {"Block align: 2", 1},
                                           {"Bits per sample: 16", 1},
                                           {"Chunk2: data", 1},
                                           {"Chunk2 length: 8]", 1},
                                           {"Sound > Load Successful: \"" + good + "\"", 1}};
    EXPECT_EQ(testlog::Take(), expected);
    // A loaded sample owns its channel and stays stopped until it is played.
    EXPECT_TRUE(SoundChannel(0)->IsSample);
    EXPECT_EQ(SoundChannel(0)->State, SndStopped);

    std::vector<uint8_t> notRiff = MakeWav({}, Pcm16({1}));
    notRiff[0] = 'X';
    std::vector<uint8_t> notWave = MakeWav({}, Pcm16({1}));
    notWave[8] = 'X';
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string line;
    };
    // The first four cases fail the header check (4 bits, no RIFF, no WAVE at byte 8, only four
    // bytes). Format tag 3 and empty data pass the header but the buffer cannot be made; every
    // failure ends with a level-2 line.
    std::vector<Case> cases = {
        {"bits4.wav", MakeWav({1, 1, 44100, 4}, {1, 2}), "Sound > Wrong File Format: \"%\""},
        {"notriff.wav", notRiff, "Sound > Wrong File Format: \"%\""},
        {"notwave.wav", notWave, "Sound > Wrong File Format: \"%\""},
        {"short.wav", {'R', 'I', 'F', 'F'}, "Sound > Wrong File Format: \"%\""},
        {"float.wav", MakeWav({3, 1, 44100, 32}, std::vector<uint8_t>(8)),
         "Sound > Cannot Create Sound Buffer: \"%\""},
        {"nodata.wav", MakeWav({}, {}), "Sound > Cannot Create Sound Buffer: \"%\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir / c.name;
        WriteFile(path, c.bytes);
        EXPECT_EQ(rqSoundLoad(nullptr, path.c_str()), kNoSound);
        std::string line = c.line;
        line.replace(line.find('%'), 1, path);
        auto lines = testlog::Take();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), (testlog::Line{line, 2}));
        // A failed load leaves its channel free.
        EXPECT_EQ(SoundChannel(1)->State, SndFree);
        EXPECT_EQ(SoundChannel(1)->SampleId, kNoSound);
    }
    std::string missing = dir / "missing.wav";
    EXPECT_EQ(rqSoundLoad(nullptr, missing.c_str()), kNoSound);
    EXPECT_EQ(testlog::Take(),
              (std::vector<testlog::Line>{{"Sound > File Not Found: \"" + missing + "\"", 2}}));
    // A folder is not a file either.
    std::string folder = dir / "folder.wav";
    std::filesystem::create_directory(folder);
    EXPECT_EQ(rqSoundLoad(nullptr, folder.c_str()), kNoSound);
    EXPECT_EQ(testlog::Take(),
              (std::vector<testlog::Line>{{"Sound > File Not Found: \"" + folder + "\"", 2}}));

    // From an archive; a missing archive is "not found", a missing entry an
    // empty stream with a wrong format.
    std::string pack = dir / "snd.mpx";
    ASSERT_TRUE(mpx::Write(pack, {{"a.wav", MakeWav({}, Pcm16({7, 7}))}}, 1, ""));
    // Entry names match in any case, and the log names the entry as it was asked for.
    EXPECT_EQ(rqSoundLoad(pack.c_str(), "A.WAV"), 1);
    EXPECT_TRUE(testlog::Contains(testlog::Take(), "Sound > Load Successful: \"A.WAV\"", 1));
    EXPECT_EQ(rqSoundLoad(pack.c_str(), "b.wav"), kNoSound);
    EXPECT_EQ(testlog::Take().back(), (testlog::Line{"Sound > Wrong File Format: \"b.wav\"", 2}));
    std::string nopack = dir / "none.mpx";
    EXPECT_EQ(rqSoundLoad(nopack.c_str(), "a.wav"), kNoSound);
    EXPECT_EQ(testlog::Take().back(), (testlog::Line{"Sound > File Not Found: \"a.wav\"", 2}));

    // Every channel holding a sample: no free channel.
    Init(3);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Load(good), i);
    EXPECT_EQ(rqSoundLoad(nullptr, good.c_str()), kNoSound);
    EXPECT_EQ(testlog::Take(),
              (std::vector<testlog::Line>{
                  {"Sound > Cannot Load Sample \"" + good + "\", No Free Channels", 2}}));
}

TEST_F(SoundTest, OverlappingPlaysUseDuplicates) {
    // Init(0) gives three channels. The first play uses the sample's own channel 0, the next two
    // take duplicates in 1 and 2, and a fourth finds no channel.
    Init(0);
    uint16_t id = Load(Wav("a.wav", {}, Pcm16({1000, 1000, 1000, 1000})));
    ASSERT_EQ(id, 0);
    EXPECT_EQ(rqSoundPlay(id, 0), 0);
    EXPECT_EQ(rqSoundPlay(id, 0), 1);
    EXPECT_EQ(rqSoundPlay(id, 0), 2);
    EXPECT_EQ(rqSoundPlay(id, 0), kNoSound);
    for (uint16_t c = 0; c < 3; ++c) {
        EXPECT_EQ(SoundChannel(c)->SampleId, id);
        EXPECT_EQ(SoundChannel(c)->IsSample, c == 0);
        EXPECT_EQ(rqSoundIsPlaying(c), 1);
    }
    // Duplicates share the data: three voices sum up.
    EXPECT_EQ(Left(Pull(2)), (std::vector<int16_t>{3000, 3000}));
    // Stopping by id silences the sample and every duplicate of it.
    rqSoundStop(id);
    EXPECT_TRUE(Silent(Pull(4)));
    // Stopped channels rewind: the sample plays its start again.
    SoundMaintain(10);
    // SoundMaintain(10) has marked the channels stopped, so this play starts the sample again on
    // channel 0.
    EXPECT_EQ(rqSoundPlay(id, 0), 0);
    EXPECT_EQ(Left(Pull(5)), (std::vector<int16_t>{1000, 1000, 1000, 1000, 0}));
}

TEST_F(SoundTest, SilentDuplicatesAreReleasedAfterThreeSeconds) {
    Init(3);
    uint16_t id = Load(Wav("a.wav", {}, Pcm16({500, 500})));
    // A duplicate is released only once more than 3000 has passed since its stop time: from 1000,
    // at 4000 it stays and at 4001 it is freed, and the same holds near the top of the uint32
    // range.
    struct Case {
        uint32_t start; // clock when the duplicate was found silent
        uint32_t later;
        bool released;
    };
    for (const Case& c : {Case{1000, 4000, false}, Case{1000, 4001, true},
                          Case{0xFFFFF000u, 0xFFFFF000u + 3000, false},
                          Case{0xFFFFF000u, 0xFFFFF000u + 3001, true}}) {
        SCOPED_TRACE(c.later);
        // The sample's own channel plays first, so the duplicate is always channel 1.
        ASSERT_NE(rqSoundPlay(id, 0), kNoSound);
        ASSERT_EQ(rqSoundPlay(id, 0), 1);
        // Each voice is two frames long, so eight frames run both to the end.
        Pull(8); // both run out
        EXPECT_EQ(rqSoundIsPlaying(1), 1);
        SoundMaintain(c.start);
        EXPECT_EQ(SoundChannel(0)->State, SndStopped);
        EXPECT_EQ(SoundChannel(1)->State, SndStopped);
        EXPECT_EQ(SoundChannel(1)->StopTime, c.start);
        SoundMaintain(c.later);
        EXPECT_EQ(SoundChannel(1)->State, c.released ? SndFree : SndStopped);
        EXPECT_EQ(SoundChannel(1)->SampleId, c.released ? kNoSound : id);
        EXPECT_EQ(SoundChannel(1)->Buffer == nullptr, c.released);
        EXPECT_EQ(SoundChannel(0)->State, SndStopped); // samples stay
        // Put the channel back to free for the next case.
        if (!c.released)
            SoundMaintain(c.later + 5000);
    }
    // A stopped duplicate is reused before a free channel is taken.
    ASSERT_EQ(rqSoundPlay(id, 1), 0);
    ASSERT_EQ(rqSoundPlay(id, 0), 1);
    Pull(4);
    SoundMaintain(100);
    EXPECT_EQ(rqSoundPlay(id, 0), 1);
}

TEST_F(SoundTest, AttenuationFollowsTheSignedByteRules) {
    struct Case {
        uint8_t volume;
        int8_t master;
        int32_t expected;
    };
    // Volume and master combine as volume * master / 100, and the results fit 1000 * log2(level /
    // 100): 50 gives -1000, and 1 gives about -6644. 10 * 10 / 100 = 1 gives the same, 1 * 1 / 100
    // = 0 is silence (-10000), 120 counts as full, and bytes above 127 read as negative, which is
    // silence.
    for (const Case& c :
         {Case{100, 100, 0}, Case{50, 100, -1000}, Case{100, 50, -1000}, Case{1, 100, -6644},
          Case{10, 10, -6644}, Case{120, 100, 0}, Case{0, 100, -10000}, Case{200, 100, -10000},
          Case{100, 0, -10000}, Case{1, 1, -10000}}) {
        EXPECT_EQ(SoundAttenuation(c.volume, c.master), c.expected)
            << int(c.volume) << " " << int(c.master);
    }
    // The Ogg level follows the same rule on a single byte: 150 reads as negative, which is
    // silence.
    for (auto [v, expected] :
         {std::pair{100, 0}, {0, -10000}, {50, -1000}, {200, -10000}, {150, -10000}})
        EXPECT_EQ(OggAttenuation(static_cast<uint8_t>(v)), expected) << v;

    Init(3);
    uint16_t id = Load(Wav("a.wav", {}, Pcm16({10000, 10000, 10000, 10000})));
    rqSoundPlay(id, 1);
    // Setting the volume of a playing sample updates its buffer; -1000 is -10 dB, which scales
    // 10000 to about 3162.
    rqSoundSetVolume(id, 50);
    EXPECT_EQ(SoundChannel(id)->Buffer->GetVolume(), -1000);
    int16_t half = Left(Pull(1))[0];
    EXPECT_GT(half, 3100); // -10 dB
    EXPECT_LT(half, 3200);
    rqSoundVolumeAll(200); // a negative byte: silence
    EXPECT_EQ(SoundChannel(id)->Buffer->GetVolume(), -10000);
    EXPECT_TRUE(Silent(Pull(4)));
    // Setting the master back to 100 gives full scale again.
    rqSoundVolumeAll(100);
    EXPECT_EQ(Left(Pull(1))[0], 10000);
}

TEST_F(SoundTest, MixerPlaysSamplesAtTheirRate) {
    Init(4);
    // 8-bit samples are unsigned around 128: 138 becomes 10 * 256 = 2560, written to both output
    // channels.
    std::vector<uint8_t> pcm8 = {128 + 10, 128 - 10};
    uint16_t mono8 = Load(Wav("m8.wav", {1, 1, 44100, 8}, pcm8));
    uint16_t stereo = Load(Wav("st.wav", {1, 2, 44100, 16}, Pcm16({100, -200, 300, -400})));
    uint16_t slow = Load(Wav("slow.wav", {1, 1, 22050, 16}, Pcm16({1000, 2000})));
    EXPECT_EQ(SoundChannel(slow)->Frequency, 22050);

    rqSoundPlay(mono8, 0);
    EXPECT_EQ(Pull(3), (std::vector<int16_t>{2560, 2560, -2560, -2560, 0, 0}));
    rqSoundPlay(stereo, 0);
    // Stereo frames pass through unchanged.
    EXPECT_EQ(Pull(3), (std::vector<int16_t>{100, -200, 300, -400, 0, 0}));
    rqSoundPlay(slow, 0);
    // A 22050 Hz file on 44100 output holds each sample for two output frames.
    EXPECT_EQ(Left(Pull(5)), (std::vector<int16_t>{1000, 1000, 2000, 2000, 0}));
    SoundMaintain(0);
    // A frequency of its own, and the same for every used channel.
    rqSoundSetFrequency(slow, 44100);
    rqSoundPlay(slow, 0);
    EXPECT_EQ(Left(Pull(3)), (std::vector<int16_t>{1000, 2000, 0}));
    SoundMaintain(0);
    // Every channel holding a sample gets 22050; unused channel 3 keeps 44100.
    rqSoundFreqAll(0x10000 + 22050);
    for (uint16_t c : {mono8, stereo, slow})
        EXPECT_EQ(SoundChannel(c)->Frequency, 22050);
    EXPECT_EQ(SoundChannel(3)->Frequency, 44100); // unused channels keep theirs

    // Looping keeps sounding; finished ones fall silent and become stopped.
    rqSoundSetFrequency(slow, 44100);
    rqSoundPlay(slow, 1);
    // At 44100 the looping two-sample file repeats 1000, 2000 for as long as it is pulled.
    EXPECT_EQ(Left(Pull(4)), (std::vector<int16_t>{1000, 2000, 1000, 2000}));
    SoundMaintain(0);
    EXPECT_EQ(rqSoundIsPlaying(slow), 1);
    EXPECT_EQ(rqSoundIsPlaying(mono8), 0);
    rqSoundStopAll();
    EXPECT_TRUE(Silent(Pull(4)));
}

TEST_F(SoundTest, DisablingBlocksNewPlaysOnly) {
    Init(3);
    uint16_t id = Load(Wav("a.wav", {}, Pcm16({300, 300})));
    ASSERT_EQ(rqSoundPlay(id, 1), 0);
    // Disabling refuses new plays but leaves the looping channel sounding; after enabling, the
    // next play takes duplicate channel 1.
    EXPECT_EQ(rqSoundEnable(0), 0);
    EXPECT_EQ(rqSoundPlay(id, 0), kNoSound);
    EXPECT_EQ(Left(Pull(2)), (std::vector<int16_t>{300, 300}));
    EXPECT_EQ(rqSoundEnable(1), 1);
    EXPECT_EQ(rqSoundPlay(id, 0), 1);
}

TEST_F(SoundTest, DuplicatesOfAFreedSampleKeepItsIdAndStillStop) {
    Init(4);
    uint16_t a = Load(Wav("a.wav", {}, Pcm16({111, 111})));
    ASSERT_EQ(rqSoundPlay(a, 1), 0);
    ASSERT_EQ(rqSoundPlay(a, 1), 1); // a looping duplicate
    // Freeing releases the sample channel 0, while the looping duplicate on 1 keeps id a and keeps
    // playing; a new play of a is refused.
    rqSoundFree(a);
    EXPECT_EQ(SoundChannel(0)->State, SndFree);
    EXPECT_EQ(SoundChannel(1)->SampleId, a);
    EXPECT_EQ(rqSoundPlay(a, 0), kNoSound);
    EXPECT_EQ(Left(Pull(2)), (std::vector<int16_t>{111, 111})); // the duplicate plays on
    rqSoundStop(a);
    EXPECT_TRUE(Silent(Pull(4)));

    // While the duplicate holds the id its sample channel is not handed out,
    // so a new sample never adopts the old duplicate.
    uint16_t b = Load(Wav("b.wav", {}, Pcm16({222, 222})));
    // Channel 0 is held back while the duplicate carries a's id, so b goes to channel 2.
    ASSERT_EQ(b, 2);
    // The silent duplicate is recycled for b; then nothing holds a's id and
    // its channel is free again.
    SoundMaintain(100);
    ASSERT_EQ(rqSoundPlay(b, 1), 2);
    ASSERT_EQ(rqSoundPlay(b, 1), 1);
    EXPECT_EQ(SoundChannel(1)->SampleId, b);
    // The sample and its duplicate each give 222, which sum to 444.
    EXPECT_EQ(Left(Pull(2)), (std::vector<int16_t>{444, 444}));
    rqSoundStopAll();
    // Stopping everything leaves no channel holding a's id, so channel 0 can be handed out again.
    EXPECT_EQ(FindFreeChannel(), 0);
    uint16_t c = Load(Wav("c.wav", {}, Pcm16({333, 333})));
    ASSERT_EQ(c, 0);
    ASSERT_EQ(rqSoundPlay(c, 0), 0);
    // b's channels are stopped, so only c sounds: 333, 333, then silence.
    EXPECT_EQ(Left(Pull(3)), (std::vector<int16_t>{333, 333, 0}));

    // A load that fails in a stopped duplicate's channel frees that channel,
    // so no buffer-less duplicate is picked for the next play.
    SoundMaintain(200);
    ASSERT_EQ(SoundChannel(1)->State, SndStopped);
    std::string bad = dir / "bad.wav";
    WriteFile(bad, MakeWav({3, 1, 44100, 32}, std::vector<uint8_t>(8)));
    EXPECT_EQ(rqSoundLoad(nullptr, bad.c_str()), kNoSound);
    EXPECT_EQ(SoundChannel(1)->State, SndFree);
    ASSERT_EQ(rqSoundPlay(b, 1), 2);
    uint16_t second = rqSoundPlay(b, 1);
    ASSERT_NE(second, kNoSound);
    // The second play of b gets a channel that has a buffer and not the one whose load failed.
    EXPECT_NE(SoundChannel(second)->Buffer, nullptr);
    EXPECT_EQ(Left(Pull(2)), (std::vector<int16_t>{444, 444}));
}

// Zero crossings of the left channel over one second of output.
int Crossings(const std::vector<int16_t>& frames) {
    // Counts sign changes between consecutive left samples; the stride of 2 skips the right
    // channel.
    int n = 0;
    for (size_t i = 2; i < frames.size(); i += 2)
        n += (frames[i - 2] < 0) != (frames[i] < 0);
    return n;
}

TEST_F(SoundTest, SamplesKeepTheirPitchAtAnyRate) {
    Init(4);
    for (uint32_t rate : {22050u, 44100u, 65535u, 96000u, 192000u}) {
        SCOPED_TRACE(rate);
        std::vector<int16_t> tone;
        for (uint32_t i = 0; i < rate; ++i) // one second of 1000 Hz
            tone.push_back(static_cast<int16_t>(
                std::lrint(12000 * std::sin(2 * M_PI * 1000.0 * (i + 0.25) / rate))));
        uint16_t id = Load(Wav("tone.wav", {1, 1, rate, 16}, Pcm16(tone)));
        ASSERT_NE(id, kNoSound);
        // Looping keeps one second of output filled at any file rate, and the play stays on the
        // sample's own channel; stopping and freeing lets the next load take the same id.
        ASSERT_EQ(rqSoundPlay(id, 1), id);
        // 44100 frames are one second of output, and 1000 Hz crosses zero 2000 times in a second;
        // the check allows 4 either way.
        EXPECT_NEAR(Crossings(Pull(44100)), 2000, 4);
        rqSoundStop(id);
        rqSoundFree(id);
    }
}

TEST_F(SoundTest, ShutdownCountsSamplesAndHooksAreSet) {
    // The hooks are set before any rqSoundInit call.
    EXPECT_EQ(rq::Hooks().soundMaintain, &SoundLoopPass);
    EXPECT_EQ(rq::Hooks().soundShutdown, &SoundShutdown);
    Init(4);
    std::string a = Wav("a.wav", {}, Pcm16({1, 1}));
    // Two loads of one file make two samples, in 0 and 1; the second play of 0 adds a duplicate,
    // and the unload line counts only the two samples.
    Load(a);
    Load(a);
    rqSoundPlay(0, 1);
    rqSoundPlay(0, 1);
    SoundShutdown();
    EXPECT_EQ(testlog::Take(), (std::vector<testlog::Line>{{"All Sounds Unloaded (2)", 1}}));
    EXPECT_FALSE(SoundInitialised());
    // After shutdown the mixer gives silence.
    EXPECT_TRUE(Silent(Pull(4)));
    Init(3);
    // A shutdown with no samples loaded logs nothing.
    SoundShutdown();
    EXPECT_TRUE(testlog::Take().empty());
}

} // namespace
