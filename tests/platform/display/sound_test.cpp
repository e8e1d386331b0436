// The kit's sounds on the process's one audio stack: what they play, and that
// every play completes after its length, with a device or without one.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "audio.h"
#include "display/sound.h"
#include "ogg_tone.h"
#include "temp_dir.h"

using namespace display;

namespace {

std::vector<int16_t> Pull(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    audio::SharedMixer().Mix(out.data(), frames);
    return out;
}

// Frames taken by hand, as a device would take them.
struct NullDevice {
    NullDevice() {
        audio::SetNullOutput(true);
        EXPECT_TRUE(SoundOutput::open());
    }
    ~NullDevice() {
        SoundOutput::close();
        audio::SetNullOutput(false);
    }
};

class KitSounds : public ::testing::Test {
protected:
    void SetUp() override {
        SoundOutput::stopAll();
        ASSERT_FALSE(audio::OutputRunning());
    }
    void TearDown() override { SoundOutput::stopAll(); }
    std::shared_ptr<Sound> Constant(float value, size_t frames) {
        return Sound::fromSamples(std::vector<float>(2 * frames, value));
    }
};

TEST_F(KitSounds, CompleteAfterTheirLengthWithoutADevice) {
    auto sound = Constant(0.25f, 4410); // 0.1 s
    EXPECT_DOUBLE_EQ(sound->length(), 100);
    int done = 0;
    auto ch = sound->play(0, 2); // two plays in all
    ch->addEventListener(Event::SOUND_COMPLETE, [&](Event&) { ++done; });
    struct Step {
        double seconds;
        int done;
    };
    for (Step s : {Step{0.15, 0}, Step{0.049, 0}, Step{0.002, 1}, Step{1.0, 1}}) {
        SoundOutput::update(s.seconds);
        EXPECT_EQ(done, s.done) << s.seconds;
    }
    EXPECT_EQ(SoundOutput::playingCount(), 0u);

    // A stopped channel never completes; one started past the sound's end
    // completes at the next frame.
    auto stopped = sound->play();
    stopped->addEventListener(Event::SOUND_COMPLETE, [&](Event&) { done += 10; });
    stopped->stop();
    auto late = sound->play(500);
    late->addEventListener(Event::SOUND_COMPLETE, [&](Event&) { done += 100; });
    SoundOutput::update(0);
    EXPECT_EQ(done, 101);
    SoundOutput::update(1);
    EXPECT_EQ(done, 101);
    EXPECT_THROW(Sound::fromOgg("/nonexistent.ogg"), std::runtime_error);
}

TEST_F(KitSounds, PlayThroughTheSharedMixerWithVolumeAndPan) {
    NullDevice device;
    auto sound = Constant(0.25f, 100); // 8192 in 16 bits
    int done = 0;
    auto ch = sound->play(0, 1, {0.5, 0.5});
    ch->addEventListener(Event::SOUND_COMPLETE, [&](Event&) { ++done; });
    EXPECT_EQ(Pull(2), (std::vector<int16_t>{2048, 4096, 2048, 4096}));
    EXPECT_NEAR(ch->position(), 2 * 1000.0 / 44100, 1e-9);
    // While a device takes the frames the frame clock runs nothing.
    SoundOutput::update(10);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(SoundOutput::playingCount(), 1u);
    auto rest = Pull(99);
    EXPECT_EQ(rest[2 * 97], 2048);
    EXPECT_EQ(rest[2 * 98], 0);
    SoundOutput::update(0);
    EXPECT_EQ(done, 1);
    // Two at once add up; stopAll silences both and completes neither.
    auto a = sound->play();
    auto b = sound->play(0, 3, {1, -1});
    a->addEventListener(Event::SOUND_COMPLETE, [&](Event&) { ++done; });
    EXPECT_EQ(Pull(1), (std::vector<int16_t>{16384, 8192}));
    SoundOutput::stopAll();
    EXPECT_EQ(Pull(1), (std::vector<int16_t>{0, 0}));
    Pull(500);
    SoundOutput::update(0);
    EXPECT_EQ(done, 1);
}

TEST_F(KitSounds, OggSoundPlaysTheDecodedTrackSampleForSample) {
    NullDevice device;
    TempDir dir;
    std::string path = dir / "tone.ogg";
    ASSERT_TRUE(WriteOgg(path, TwoLevelTone(), 2, 44100));
    std::vector<int16_t> expected = ReadOgg(path);
    ASSERT_EQ(expected.size(), 2u * 44100);
    auto sound = Sound::fromOgg(path);
    EXPECT_DOUBLE_EQ(sound->length(), 1000);
    int done = 0;
    auto ch = sound->play();
    ch->addEventListener(Event::SOUND_COMPLETE, [&](Event&) { ++done; });
    auto out = Pull(44100 + 100);
    ASSERT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 2 * 44100), expected);
    EXPECT_EQ(std::vector<int16_t>(out.begin() + 2 * 44100, out.end()),
              std::vector<int16_t>(200, 0));
    SoundOutput::update(0);
    EXPECT_EQ(done, 1);
}

TEST_F(KitSounds, CompletionListenerMayStartAndCollectAnotherSound) {
    auto sound = Constant(0.25f, 441); // 10 ms
    std::vector<int> log;
    std::shared_ptr<SoundChannel> next;
    auto ch = sound->play();
    ch->addEventListener(Event::SOUND_COMPLETE, [&](Event&) {
        log.push_back(1);
        next = sound->play();
        next->addEventListener(Event::SOUND_COMPLETE, [&](Event&) { log.push_back(2); });
        SoundOutput::update(0.02);
    });
    SoundOutput::update(0.02);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    SoundOutput::update(0.02);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(SoundOutput::playingCount(), 0u);
}

} // namespace
