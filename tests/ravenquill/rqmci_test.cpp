/*
 * Tests the music player against a mixer with null output, so each test pulls samples itself and
 * checks them by position. MciTest writes two ten-frame WAV files at constant levels, 1000 and
 * 2000, so any pulled sample shows which device produced it. The cases cover several things: only
 * one device is open at a time, looping is restarted by end notices from MciPoll or by the window
 * procedure's replay hook, Ogg files are decoded through a decoder library loaded by name, and a
 * growing WAV is decoded as it plays. A final test runs the display-mode fallback chain against a
 * recording fake.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "audio.h"
#include "vorbis.h"
#include "log_capture.h"
#include "ogg_tone.h"
#include "rqDirectSound.h"
#include "rqEngine.h"
#include "rqMCI.h"
#include "rqVorbisSound.h"
#include "temp_dir.h"
#include "wav.h"

namespace {

// Mix fills interleaved stereo, two samples per frame, and moves playback forward; the even
// indices are the left channel.
std::vector<int16_t> PullLeft(size_t frames) {
    std::vector<int16_t> out(frames * 2), left;
    audio::SharedMixer().Mix(out.data(), frames);
    for (size_t i = 0; i < out.size(); i += 2)
        left.push_back(out[i]);
    return left;
}

std::vector<int16_t> Repeat(int16_t v, size_t n) {
    return std::vector<int16_t>(n, v);
}

class MciTest : public ::testing::Test {
protected:
    // With null output, nothing pulls samples but the test's own Mix calls, so the positions in
    // the expected vectors are exact.
    void SetUp() override {
        audio::SetNullOutput(true);
        WriteFile(first, MakeWav({}, Pcm16(Repeat(1000, 10))));
        WriteFile(second, MakeWav({}, Pcm16(Repeat(2000, 10))));
        // Drops log lines from earlier tests, so each test sees only its own.
        testlog::Take();
    }
    // Closes any device, so every test starts with MciDevice() at 0.
    void TearDown() override { rqMCIStop(); }
    TempDir dir;
    // Members are initialised in declaration order, so dir exists before these paths are formed
    // from it.
    std::string first = dir / "first.wav";
    std::string second = dir / "second.wav";
};

TEST_F(MciTest, PlaysFilesOnOneDevice) {
    std::string missing = dir / "missing.wav";
    rqMCIPlayFile(missing.c_str(), 0);
    // A missing file is logged at level 2 and opens no device.
    EXPECT_EQ(testlog::Take(), (std::vector<testlog::Line>{
                                   {"Stream Sound > File Not Found: \"" + missing + "\"", 2}}));
    EXPECT_EQ(MciDevice(), 0);

    rqMCIPlayFile(first.c_str(), 0);
    EXPECT_EQ(testlog::Take(),
              (std::vector<testlog::Line>{{"Stream Sound > Play File: \"" + first + "\"", 1}}));
    uint16_t firstDevice = MciDevice();
    EXPECT_NE(firstDevice, 0);
    EXPECT_EQ(PullLeft(4), Repeat(1000, 4));
    // A second file closes the first device before it opens its own.
    rqMCIPlayFile(second.c_str(), 0);
    EXPECT_NE(MciDevice(), firstDevice);
    EXPECT_EQ(PullLeft(11), (std::vector<int16_t>{2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000,
                                                  2000, 2000, 0}));
    // After the end the device stays open and silent.
    MciPoll();
    EXPECT_NE(MciDevice(), 0);
    EXPECT_EQ(PullLeft(3), Repeat(0, 3));
    rqMCIStop();
    EXPECT_EQ(MciDevice(), 0);

    // A file MCI cannot open is silent: no device, no line.
    std::string junk = dir / "junk.mid";
    WriteFile(junk, std::vector<uint8_t>(100, 'j'));
    testlog::Take();
    // Loop flag 1 makes no difference to a file that cannot be opened.
    rqMCIPlayFile(junk.c_str(), 1);
    EXPECT_EQ(MciDevice(), 0);
    EXPECT_TRUE(testlog::Take().empty());
}

// Each round is ten frames of tone and two of silence. A looping file restarts only when MciPoll
// delivers the end notice, so it stays quiet until then.
TEST_F(MciTest, LoopingRestartsOnEachEndNotice) {
    rqMCIPlayFile(first.c_str(), 1);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(PullLeft(12), (std::vector<int16_t>{1000, 1000, 1000, 1000, 1000, 1000, 1000,
                                                      1000, 1000, 1000, 0, 0}));
        MciPoll(); // the end notice, delivered on the main thread
    }
    // The window procedure's path: a successful end replays the file.
    PullLeft(12);
    ASSERT_NE(rq::Hooks().mciReplay, nullptr);
    rq::Hooks().mciReplay();
    EXPECT_EQ(PullLeft(1), Repeat(1000, 1));
    // After a stop, neither a poll nor a replay brings the sound back.
    rqMCIStop();
    MciPoll();
    MciReplay();
    EXPECT_EQ(PullLeft(4), Repeat(0, 4));
}

std::vector<int16_t> PullBoth(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    audio::SharedMixer().Mix(out.data(), frames);
    return out;
}

TEST_F(MciTest, PlaysOggFilesThroughTheLibrarysDecoder) {
    std::string ogg = dir / "tone.ogg";
    // ReadOgg gives the 88200 interleaved samples that a correct decode must produce.
    ASSERT_TRUE(WriteOgg(ogg, TwoLevelTone(), 2, 44100));
    const std::vector<int16_t> track = ReadOgg(ogg);
    ASSERT_EQ(track.size(), 2u * 44100);
    rqMCIPlayFile(ogg.c_str(), 0);
    EXPECT_NE(MciDevice(), 0);
    std::vector<int16_t> heard;
    // 44 pulls of 1024 stereo frames give 90112 samples, enough for the 88200 of the track plus
    // the 20 silent ones checked below.
    for (int i = 0; i < 44; ++i) {
        auto part = PullBoth(1024);
        heard.insert(heard.end(), part.begin(), part.end());
    }
    heard.resize(track.size() + 20);
    EXPECT_TRUE(std::equal(track.begin(), track.end(), heard.begin()));
    EXPECT_EQ(std::vector<int16_t>(heard.end() - 20, heard.end()), std::vector<int16_t>(20, 0));

    // Without the decoder library an Ogg file does not open (silently, as
    // any file MCI cannot open); WAV files still play.
    OggSetLibraryName("/nonexistent/libvorbisfile.so.3");
    testlog::Take();
    rqMCIPlayFile(ogg.c_str(), 0);
    EXPECT_EQ(MciDevice(), 0);
    EXPECT_TRUE(testlog::Take().empty());
    rqMCIPlayFile(first.c_str(), 0);
    EXPECT_EQ(PullLeft(2), Repeat(1000, 2));
    OggSetLibraryName(audio::kVorbisFileLibrary);
}

// Starting music reads only the file's header; it is decoded as it plays, so
// samples that reach the file after the start are heard.
TEST_F(MciTest, MusicIsDecodedAsItPlays) {
    std::string growing = dir / "growing.wav";
    auto bytes = MakeWav({}, Pcm16(Repeat(500, 10000)));
    // Bytes 40 to 43 become the 32-bit little-endian size 0x7FFFFFFF, far more than the 10000
    // frames written.
    bytes[40] = bytes[41] = bytes[42] = 0xFF; // longer than the file is yet
    bytes[43] = 0x7F;
    WriteFile(growing, bytes);
    // Only the header is read here, so the samples appended later are still played.
    rqMCIPlayFile(growing.c_str(), 0);
    ASSERT_NE(MciDevice(), 0);
    EXPECT_EQ(PullLeft(1000), Repeat(500, 1000));
    FILE* f = std::fopen(growing.c_str(), "ab");
    auto more = Pcm16(Repeat(700, 3000));
    std::fwrite(more.data(), 1, more.size(), f);
    std::fclose(f);
    std::vector<int16_t> expected = Repeat(500, 9000);
    expected.insert(expected.end(), 3000, 700);
    expected.push_back(0);
    // 12001 frames are the 9000 left of the first block, the 3000 appended ones, then one silent
    // frame where the data really ends.
    EXPECT_EQ(PullLeft(12001), expected);
}

// Records every call as text. A test with rate 0 passes whenever the display offers any rate, so
// an empty list fails every test and forces a restore.
struct FakeDisplay : DisplayModeApi {
    std::vector<int> rates; // refresh rates the display offers for the size
    std::vector<std::string> calls;
    bool Test(int w, int h, int bits, int f) override {
        calls.push_back("test " + std::to_string(w) + "x" + std::to_string(h) + ":" +
                        std::to_string(bits) + "@" + std::to_string(f));
        for (int r : rates)
            if (r == f || f == 0)
                return true;
        return false;
    }
    bool Apply(int, int, int, int f) override {
        calls.push_back("apply @" + std::to_string(f));
        return true;
    }
    void Restore() override { calls.push_back("restore"); }
};

// Each case runs the same fallback order. The requested rate is tried first, then rate 0, and if
// neither is offered the stored mode is restored. The call reports true in all five cases.
TEST(DisplayMode, FallsBackToTheDefaultRateThenTheStoredMode) {
    struct Case {
        std::vector<int> rates;
        uint8_t frequency;
        std::vector<std::string> calls;
    };
    for (const Case& c : {
             Case{{60, 75}, 75, {"test 800x600:32@75", "apply @75"}},
             Case{{60}, 75, {"test 800x600:32@75", "test 800x600:32@0", "apply @0"}},
             Case{{60}, 0, {"test 800x600:32@0", "apply @0"}},
             Case{{}, 0, {"test 800x600:32@0", "restore"}},
             Case{{}, 85, {"test 800x600:32@85", "test 800x600:32@0", "restore"}},
         }) {
        FakeDisplay d;
        d.rates = c.rates;
        EXPECT_TRUE(SetDisplayModeWith(d, 800, 600, 32, c.frequency));
        EXPECT_EQ(d.calls, c.calls);
    }
    // The engine's hook points at this function, so the window code uses the same fallback.
    EXPECT_EQ(rq::Hooks().setDisplayMode, &SetDisplayMode);
}

} // namespace
