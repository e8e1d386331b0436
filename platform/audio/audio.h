// Sound output in the DirectSound manner on top of SDL2 audio: one software
// mixer with static and streaming buffers that have a real play cursor,
// lock/unlock in two regions, duplicates sharing their data, volume in
// hundredths of a decibel and a playback frequency; plus decoded music files
// with an end notice that the main thread collects.
//
// The mixer runs without a device: tests pull mixed frames with Mixer::Mix.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace audio {

constexpr int kSilence = -10000; // volume that mutes, in hundredths of a dB
constexpr int kOutputRate = 44100;

struct Format {
    int channels = 2; // 1 or 2 (further channels are ignored)
    int rate = 44100; // frames per second
    int bits = 16;    // 8 (unsigned) or 16 (signed little-endian)
    int BlockAlign() const { return channels * (bits / 8); }
};

class Mixer;

class Buffer {
public:
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    const Format& GetFormat() const { return format_; }
    size_t Size() const { return size_; }

    // Two regions covering bytes starting at offset, the second one after the
    // wrap-around to the start (null/0 when not needed). False for a bad offset.
    bool Lock(size_t offset, size_t bytes, uint8_t** p1, size_t* n1, uint8_t** p2, size_t* n2);
    void Unlock() {}

    void Play(bool loop);
    void Stop(); // keeps the play cursor where it is
    bool IsPlaying() const;
    bool IsLooping() const;
    // Play cursor in bytes, a multiple of the block alignment.
    size_t GetCurrentPosition() const;
    void SetCurrentPosition(size_t bytes);
    // A buffer is never lost here; kept for the callers that check.
    bool Restore() { return true; }

    void SetVolume(int hundredthsDb); // kSilence .. 0
    int GetVolume() const;
    void SetFrequency(uint32_t hz); // 0: the format's rate; else 100 .. 200000
    uint32_t GetFrequency() const;

    // A new buffer playing the same data (no copy), stopped at position 0.
    std::shared_ptr<Buffer> Duplicate();

    // True once after a non-looping play ran to the end of the data.
    bool TakeEnded() { return ended_.exchange(false); }

private:
    friend class Mixer;
    Buffer(Mixer& mixer, Format format, std::shared_ptr<std::vector<uint8_t>> data);
    void MixInto(int32_t* acc, size_t frames);

    Mixer& mixer_;
    Format format_;
    std::shared_ptr<std::vector<uint8_t>> data_;
    size_t size_ = 0;
    size_t frames_ = 0;
    // Guarded by the mixer's mutex:
    bool playing_ = false;
    bool loop_ = false;
    uint64_t pos_ = 0; // frame index in 32.32 fixed point
    int volume_ = 0;
    float gain_ = 1.0f;
    uint32_t frequency_ = 0;
    std::atomic<bool> ended_{false};
};

class Mixer {
public:
    Mixer() = default;
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // A zero-filled buffer of bytes (rounded down to whole frames), or null
    // when the format is not supported or the size is 0.
    std::shared_ptr<Buffer> CreateBuffer(const Format& format, size_t bytes);
    // A buffer over decoded data that it takes over.
    std::shared_ptr<Buffer> CreateBuffer(const Format& format, std::vector<uint8_t> data);

    // Mixes every playing buffer into frames of interleaved stereo 16-bit
    // samples at kOutputRate, advancing their play cursors.
    void Mix(int16_t* out, size_t frames);

    std::mutex& Mutex() { return mutex_; }

private:
    friend class Buffer;
    void Attach(Buffer* b);
    void Detach(Buffer* b);

    std::mutex mutex_;
    std::vector<Buffer*> buffers_;
    std::vector<int32_t> acc_;
};

// The process-wide mixer that the sound device plays.
Mixer& SharedMixer();

// Opens the sound device on the shared mixer (reference counted); false with
// a description when no device can be opened.
bool AcquireOutput(std::string* error = nullptr);
void ReleaseOutput();
// Tests: AcquireOutput succeeds without a device; frames are pulled by hand.
void SetNullOutput(bool on);

// A music file decoded to PCM (WAV by its RIFF header, Ogg Vorbis by its
// "OggS" page) and played through the shared mixer.
class Music {
public:
    // Null when the file cannot be read or is of no known kind.
    static std::unique_ptr<Music> Open(const std::string& path);
    void Play(bool fromStart = true);
    void Stop();
    bool IsPlaying() const { return buffer_->IsPlaying(); }
    // True once after the music played to its end; poll on the main thread.
    bool TakeEndNotice() { return buffer_->TakeEnded(); }
    Buffer& GetBuffer() { return *buffer_; }

private:
    std::shared_ptr<Buffer> buffer_;
};

// Volume helpers: hundredths of a dB to a linear gain.
float GainOf(int hundredthsDb);

} // namespace audio
