// Sounds: Ogg Vorbis files decoded at load time and mixed in software. The
// application layer feeds the mixer to the audio device; without a device the
// mixer is advanced by the frame clock so completions still arrive.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "display/events.h"

namespace display {

struct SoundTransform {
    double volume = 1;
    double pan = 0;
};

class SoundChannel : public EventDispatcher {
public:
    void stop();
    double position() const; // milliseconds played
    SoundTransform soundTransform;

private:
    friend class Sound;
    friend class SoundMixer;
    std::shared_ptr<const std::vector<float>> pcm_; // interleaved stereo
    size_t frame_ = 0;
    int playsLeft_ = 1;
    bool stopped_ = false;
    bool finished_ = false;
    float gainL_ = 1, gainR_ = 1;
};

class Sound {
public:
    static constexpr int RATE = 44100;
    // Throws std::runtime_error naming the file when it is not readable Ogg Vorbis.
    static std::shared_ptr<Sound> fromOgg(const std::string& path);
    static std::shared_ptr<Sound> fromSamples(std::vector<float> interleavedStereo);

    double length() const; // milliseconds
    // Plays from `startTime` ms, `loops` times in all (0 counts as 1). The
    // channel dispatches "soundComplete" on the main thread when it ends.
    std::shared_ptr<SoundChannel> play(double startTime = 0, int loops = 0,
                                       SoundTransform transform = {});

private:
    std::shared_ptr<const std::vector<float>> pcm_;
};

// One process-wide mixer.
class SoundMixer {
public:
    // Mixes `frames` stereo frames into `out` (overwritten). Safe from the audio thread.
    static void mix(float* out, size_t frames);
    // Advances playing channels by elapsed time when no device pulls them.
    static void advance(double seconds);
    static void setDeviceActive(bool active);
    // Dispatches "soundComplete" of channels that ended; main thread only.
    static void dispatchCompletions();
    static size_t playingCount();
    static void stopAll();

private:
    friend class Sound;
    friend class SoundChannel;
    static void add(const std::shared_ptr<SoundChannel>& ch);
    static void run(float* out, size_t frames);
};

} // namespace display
