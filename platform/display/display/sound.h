// Sounds: Ogg Vorbis files decoded when they are loaded and played through
// the process's one audio stack (platform/audio). Without a sound device the
// sounds run on the frame clock instead, so every play still completes after
// its length.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "display/events.h"

namespace audio {
class Buffer;
}

namespace display {

struct SoundTransform {
    double volume = 1;
    double pan = 0;
};

class SoundChannel : public EventDispatcher {
public:
    void stop();
    double position() const; // milliseconds into the play in progress
    SoundTransform soundTransform;

private:
    friend class Sound;
    friend class SoundOutput;
    std::shared_ptr<audio::Buffer> buffer_; // this play's own voice over the sound's data
    double rate_ = 44100;
    double length_ = 0; // ms
    bool stopped_ = false;
    bool finished_ = false;
};

class Sound {
public:
    // Throws std::runtime_error naming the file when it is not readable Ogg
    // Vorbis (or the Ogg Vorbis library is missing).
    static std::shared_ptr<Sound> fromOgg(const std::string& path);
    // Samples in -1..1, interleaved left and right.
    static std::shared_ptr<Sound> fromSamples(const std::vector<float>& interleavedStereo,
                                              int rate = 44100);

    double length() const; // milliseconds
    // Plays from `startTime` ms, `loops` times in all (0 counts as 1). The
    // channel dispatches "soundComplete" on the main thread when it ends.
    std::shared_ptr<SoundChannel> play(double startTime = 0, int loops = 0,
                                       SoundTransform transform = {});

private:
    std::shared_ptr<audio::Buffer> buffer_; // never played itself
    double rate_ = 44100;
};

// The kit's side of the audio stack, driven by the application layer on the
// main thread.
class SoundOutput {
public:
    // Opens the process's sound device; false when there is none.
    static bool open();
    static void close();
    // Once a frame: without a device the sounds advance by `seconds`; then
    // every channel that ended gets "soundComplete".
    static void update(double seconds);
    static size_t playingCount();
    // Stops every channel; none of them completes.
    static void stopAll();
};

} // namespace display
