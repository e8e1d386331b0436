#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "audio.h"
#include "log_capture.h"
#include "ogg_tone.h"
#include "rqDirectSound.h"
#include "rqVorbisSound.h"
#include "temp_dir.h"

namespace {

// Mixes frames in steps the size of a streaming-thread period and refills the
// stream after each, as the thread would; returns the RMS of each step.
std::vector<double> Stream(size_t steps) {
    const size_t kStep = 4410; // 100 ms
    std::vector<double> rms;
    std::vector<int16_t> out(kStep * 2);
    for (size_t s = 0; s < steps; ++s) {
        audio::SharedMixer().Mix(out.data(), kStep);
        double sum = 0;
        for (int16_t v : out)
            sum += double(v) * v;
        rms.push_back(std::sqrt(sum / double(out.size())));
        OggRefillNow();
    }
    return rms;
}

// Amplitudes 0.5 and 0.1 of a sine give these RMS levels (in 16-bit units).
enum Level { Silence, Quiet, Loud };
Level LevelOf(double rms) {
    if (rms < 100)
        return Silence;
    if (rms < 5000)
        return Quiet;
    return Loud;
}

class OggTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio::SetNullOutput(true);
        ASSERT_TRUE(WriteOgg(tone, TwoLevelTone(), 2, 44100));
        ASSERT_EQ(rqSoundInit(3), 1);
        testlog::Take();
    }
    void TearDown() override { SoundShutdown(); }
    TempDir dir;
    std::string tone = dir / "tone.ogg";
};

// A rising tone of 1.3 s: three and a half turns of the 64 KB buffer, so any
// span the refill misses plays stale audio that the comparison catches.
std::vector<float> RisingTone() {
    const int frames = 57330;
    std::vector<float> s;
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        phase += 2 * M_PI * (200.0 + 1800.0 * i / frames) / 44100;
        float v = 0.5f * static_cast<float>(std::sin(phase));
        s.push_back(v);
        s.push_back(-v);
    }
    return s;
}

// Pulls the shared mixer like a device (1024 frames a callback) and refills
// the stream after every `refillEvery` callbacks, as the streaming thread
// does every 100 ms; returns everything heard.
std::vector<int16_t> Record(size_t frames, size_t refillEvery) {
    std::vector<int16_t> heard, out(2048);
    for (size_t callback = 1; heard.size() < 2 * frames; ++callback) {
        audio::SharedMixer().Mix(out.data(), 1024);
        heard.insert(heard.end(), out.begin(), out.end());
        if (callback % refillEvery == 0)
            OggRefillNow();
    }
    heard.resize(2 * frames);
    return heard;
}

// The first sample where two recordings differ, as a readable message.
std::string FirstDifference(const std::vector<int16_t>& heard, const std::vector<int16_t>& want) {
    for (size_t i = 0; i < std::min(heard.size(), want.size()); ++i)
        if (heard[i] != want[i])
            return "frame " + std::to_string(i / 2) + ": heard " + std::to_string(heard[i]) +
                   ", decoded " + std::to_string(want[i]);
    return heard.size() == want.size() ? "" : "lengths differ";
}

TEST_F(OggTest, StreamedTrackIsHeardSampleForSampleAcrossBufferWraps) {
    std::string rising = dir / "rising.ogg";
    ASSERT_TRUE(WriteOgg(rising, RisingTone(), 2, 44100));
    const std::vector<int16_t> track = ReadOgg(rising);
    ASSERT_EQ(track.size(), 2u * 57330);
    const size_t frames = 3 * 57330 + 20000; // several wraps past the track's third end
    struct Case {
        bool loop;
        size_t refillEvery; // 4 and 8 put the cursor right on the buffer's end
    };
    for (const Case& c : {Case{false, 4}, Case{false, 8}, Case{false, 3}, Case{true, 4},
                          Case{true, 8}, Case{true, 5}}) {
        SCOPED_TRACE(std::string(c.loop ? "looping" : "once") + ", refill every " +
                     std::to_string(c.refillEvery));
        ASSERT_EQ(rqOggLoad(rising.c_str()), 1);
        rqOggPlay(c.loop ? 1 : 0);
        std::vector<int16_t> want;
        while (want.size() < 2 * frames) {
            want.insert(want.end(), track.begin(), track.end());
            if (!c.loop)
                want.resize(2 * frames, 0); // silence once the track ended
        }
        want.resize(2 * frames);
        EXPECT_EQ(FirstDifference(Record(frames, c.refillEvery), want), "");
        EXPECT_EQ(rqOggIsPlaying(), 1); // a finished track keeps the buffer running
        rqOggStop();
        EXPECT_EQ(testlog::Take(), (std::vector<testlog::Line>{
                                       {"Ogg Vorbis: Load Successful - \"" + rising + "\"", 1}}));
    }
}

TEST_F(OggTest, NonLoopingTrackPlaysThenGoesSilent) {
    ASSERT_EQ(rqOggLoad(tone.c_str()), 1);
    EXPECT_EQ(testlog::Take(),
              (std::vector<testlog::Line>{{"Ogg Vorbis: Load Successful - \"" + tone + "\"", 1}}));
    EXPECT_EQ(rqOggIsPlaying(), 0);
    rqOggPlay(0);
    EXPECT_EQ(rqOggIsPlaying(), 1);
    auto rms = Stream(15);
    // 0.0-0.5 s loud, 0.5-1.0 s quiet, then silence while the buffer runs on.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(LevelOf(rms[i]), Loud) << i;
    for (size_t i = 6; i < 10; ++i)
        EXPECT_EQ(LevelOf(rms[i]), Quiet) << i;
    for (size_t i = 11; i < 15; ++i)
        EXPECT_EQ(LevelOf(rms[i]), Silence) << i;
    rqOggStop();
    EXPECT_EQ(rqOggIsPlaying(), 0);
}

TEST_F(OggTest, TrackThatRanOutLoopsWhenPlayedAgainAfterAPause) {
    ASSERT_EQ(rqOggLoad(tone.c_str()), 1);
    rqOggPlay(0);
    EXPECT_EQ(LevelOf(Stream(13).back()), Silence); // the end was decoded
    // The decoder sits at the end: without looping the music stays silent...
    rqOggPause();
    rqOggPlay(0);
    EXPECT_EQ(LevelOf(Stream(1)[0]), Silence);
    // ...with looping it starts over at once.
    rqOggPause();
    rqOggPlay(1);
    for (double r : Stream(3))
        EXPECT_EQ(LevelOf(r), Loud);
}

TEST_F(OggTest, PauseResumesAfterTheDecodedPartAndStopRewinds) {
    ASSERT_EQ(rqOggLoad(tone.c_str()), 1);
    rqOggPlay(0);
    Stream(2); // 0.2 s heard, about 0.57 s decoded
    rqOggPause();
    EXPECT_EQ(rqOggIsPlaying(), 0);
    EXPECT_EQ(LevelOf(Stream(1)[0]), Silence);
    // Play after pause refills from the decoder: the buffered rest of the loud
    // half is skipped.
    rqOggPlay(0);
    EXPECT_EQ(LevelOf(Stream(1)[0]), Quiet);
    // Stop, then play: from the start again.
    rqOggStop();
    EXPECT_EQ(LevelOf(Stream(1)[0]), Silence);
    rqOggPlay(0);
    EXPECT_EQ(LevelOf(Stream(1)[0]), Loud);
    // Playing while playing restarts the track too.
    Stream(6);
    rqOggPlay(0);
    EXPECT_EQ(LevelOf(Stream(1)[0]), Loud);
    rqOggSetVolume(0);
    EXPECT_EQ(LevelOf(Stream(1)[0]), Silence);
    rqOggSetVolume(100);
    EXPECT_EQ(LevelOf(Stream(1)[0]), Loud);
}

TEST_F(OggTest, LoadFailuresAndReplacement) {
    std::string missing = dir / "missing.ogg";
    std::string junk = dir / "junk.ogg";
    WriteFile(junk, std::vector<uint8_t>(5000, 'x'));
    EXPECT_EQ(rqOggLoad(missing.c_str()), 0);
    EXPECT_EQ(rqOggLoad(junk.c_str()), 0);
    EXPECT_EQ(testlog::Take(),
              (std::vector<testlog::Line>{
                  {"Ogg Vorbis: File Not Found - \"" + missing + "\"", 2},
                  {"Ogg Vorbis: Fatal Error \"ov_open_callbacks\" File - \"" + junk + "\"", 2}}));
    EXPECT_FALSE(OggLoaded());
    rqOggPlay(1);
    EXPECT_EQ(rqOggIsPlaying(), 0);
    // Loading over a playing track stops it first.
    ASSERT_EQ(rqOggLoad(tone.c_str()), 1);
    rqOggPlay(1);
    Stream(1);
    ASSERT_EQ(rqOggLoad(tone.c_str()), 1);
    EXPECT_EQ(rqOggIsPlaying(), 0);
    EXPECT_EQ(LevelOf(Stream(1)[0]), Silence);
    // Shutdown ends a playing stream and unloads the decoder.
    rqOggPlay(1);
    SoundShutdown();
    EXPECT_FALSE(OggLoaded());
    EXPECT_EQ(rqOggIsPlaying(), 0);
}

TEST(OggMissing, EveryCallDoesNothingWithoutTheLibraries) {
    audio::SetNullOutput(true);
    TempDir dir;
    std::string tone = dir / "tone.ogg";
    ASSERT_TRUE(WriteOgg(tone, TwoLevelTone(), 2, 44100));
    OggSetLibraryName("libvorbisfile-not-installed.so.3");
    testlog::Take();
    ASSERT_EQ(rqSoundInit(3), 1);
    auto lines = testlog::Take();
    EXPECT_TRUE(testlog::Contains(lines, "Sound > Initialization Done", 1));
    EXPECT_TRUE(testlog::Contains(
        lines, "Ogg Vorbis: Libraries (ogg.dll, vorbis.dll, vorbisfile.dll) Not Found!", 2));
    EXPECT_EQ(rqOggLoad(tone.c_str()), 0);
    rqOggPlay(1);
    rqOggPause();
    rqOggSetVolume(50);
    EXPECT_EQ(rqOggIsPlaying(), 0);
    rqOggStop();
    std::vector<int16_t> out(2000);
    audio::SharedMixer().Mix(out.data(), 1000);
    for (int16_t v : out)
        ASSERT_EQ(v, 0);
    EXPECT_TRUE(testlog::Take().empty());
    SoundShutdown();
    OggSetLibraryName("libvorbisfile.so.3");
}

} // namespace
