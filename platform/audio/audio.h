// Sound output in the DirectSound manner on top of SDL2 audio, shared by every
// part of a process that makes sound: one software mixer, one device.
//
// The mixer plays static buffers (a real play cursor, lock/unlock in two
// regions, duplicates sharing their data, volume in hundredths of a decibel,
// a playback frequency, looping or a number of plays) and music streamed from
// a decoder. A voice that runs to its end raises a notice that the main
// thread collects.
//
// The mixer runs without a device: tests pull mixed frames with Mixer::Mix,
// and a program whose device could not open advances it by its own clock
// (AdvanceClock), so sounds still end after their length.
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
constexpr uint32_t kMinFrequency = 100;
constexpr uint32_t kMaxFrequency = 200000;

struct Format {
    int channels = 2; // 1 or more; channels past the second are not heard
    int rate = 44100; // frames per second
    int bits = 16;    // 8 (unsigned) or 16 (signed little-endian)
    int BlockAlign() const { return channels * (bits / 8); }
    bool Playable() const {
        return (bits == 8 || bits == 16) && channels >= 1 && channels <= 255 && rate > 0 &&
               static_cast<uint32_t>(rate) <= kMaxFrequency;
    }
};

class Mixer;

// What every voice of the mixer shares: play state, gains, frequency and the
// end notice. Not deleted through this type.
class Voice {
public:
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    const Format& GetFormat() const { return format_; }
    bool IsPlaying() const;
    void Stop(); // keeps the position

    void SetVolume(int hundredthsDb); // kSilence .. 0, on both sides
    int GetVolume() const;
    // Linear gains of the left and right side (0 .. 1), for callers that pan.
    void SetGains(float left, float right);
    void SetFrequency(uint32_t hz); // 0: the format's rate; else kMinFrequency .. kMaxFrequency
    uint32_t GetFrequency() const;

    // True once after the voice ran to its end by itself (not after Stop).
    bool TakeEnded() { return ended_.exchange(false); }

protected:
    Voice(Mixer& mixer, Format format) : mixer_(mixer), format_(format) {}
    ~Voice() = default;

    // With the mixer's mutex held:
    uint64_t Step() const; // frames of the voice per output frame, 32.32 fixed point
    // Adds one frame of the voice's data to acc[0..1].
    void Accumulate(int32_t* acc, const uint8_t* frame) const;
    void End(); // stops and raises the end notice

    Mixer& mixer_;
    Format format_;
    bool playing_ = false;
    int volume_ = 0;
    float gainL_ = 1.0f, gainR_ = 1.0f;
    uint32_t frequency_ = 0;
    std::atomic<bool> ended_{false};
};

class Buffer : public Voice {
public:
    ~Buffer();

    size_t Size() const { return size_; }

    // Two regions covering bytes starting at offset (taken modulo the size),
    // the second one after the wrap-around to the start (null/0 when not
    // needed). False when the buffer is empty.
    bool Lock(size_t offset, size_t bytes, uint8_t** p1, size_t* n1, uint8_t** p2, size_t* n2);
    void Unlock() {}

    void Play(bool loop);
    // Plays the data `plays` times in a row (at least once), then ends.
    void PlayTimes(uint32_t plays);
    bool IsLooping() const;
    // Play cursor in bytes, a multiple of the block alignment, always below
    // the size.
    size_t GetCurrentPosition() const;
    // Bytes past the end start over at 0.
    void SetCurrentPosition(size_t bytes);
    // A buffer is never lost here; kept for the callers that check.
    bool Restore() { return true; }

    // A new buffer playing the same data (no copy), stopped at position 0,
    // with this one's volume, gains and frequency.
    std::shared_ptr<Buffer> Duplicate();

private:
    friend class Mixer;
    Buffer(Mixer& mixer, Format format, std::shared_ptr<std::vector<uint8_t>> data);
    void MixInto(int32_t* acc, size_t frames); // acc null: advance only

    std::shared_ptr<std::vector<uint8_t>> data_;
    size_t size_ = 0;
    uint64_t frames_ = 0;
    // Guarded by the mixer's mutex:
    bool loop_ = false;
    uint32_t playsLeft_ = 1;
    uint64_t pos_ = 0; // frame index in 32.32 fixed point, below frames_ << 32
};

// Frames decoded on demand for a Music voice.
class PcmSource {
public:
    virtual ~PcmSource() = default;
    virtual Format GetFormat() const = 0;
    // Up to `frames` whole frames into dst; 0 at the end or on damage.
    virtual size_t Read(uint8_t* dst, size_t frames) = 0;
    virtual bool Rewind() = 0;
};

// A music file played from its decoder as it goes: opening reads only the
// file's header, and each mix decodes what it plays (a few thousand frames
// at a time), so neither start nor play holds the caller up.
class Music : public Voice {
public:
    // WAV by its RIFF header, Ogg Vorbis by its "OggS" page (decoded by the
    // vorbisfile library named vorbisLibrary, loaded at run time). Null when
    // the file cannot be read or is of no kind that can be played.
    static std::unique_ptr<Music> Open(const std::string& path, const std::string& vorbisLibrary,
                                       Mixer* mixer = nullptr);
    static std::unique_ptr<Music> FromSource(std::unique_ptr<PcmSource> source,
                                             Mixer* mixer = nullptr);
    ~Music();

    void Play(bool fromStart = true);
    // True once after the music played to its end; poll on the main thread.
    bool TakeEndNotice() { return TakeEnded(); }

private:
    friend class Mixer;
    Music(Mixer& mixer, std::unique_ptr<PcmSource> source);
    void MixInto(int32_t* acc, size_t frames);
    bool NextBlock();

    std::unique_ptr<PcmSource> source_;
    // Guarded by the mixer's mutex:
    std::vector<uint8_t> block_;
    uint64_t blockFrames_ = 0;
    uint64_t pos_ = 0; // within the block, 32.32
};

class Mixer {
public:
    Mixer() = default;
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // A zero-filled buffer of bytes (rounded down to whole frames), or null
    // when the format is not playable or the size is 0.
    std::shared_ptr<Buffer> CreateBuffer(const Format& format, size_t bytes);
    // A buffer over data that it takes over.
    std::shared_ptr<Buffer> CreateBuffer(const Format& format, std::vector<uint8_t> data);

    // Mixes every playing voice into frames of interleaved stereo 16-bit
    // samples at kOutputRate, advancing their positions.
    void Mix(int16_t* out, size_t frames);
    // Advances every playing voice by frames without producing output.
    void Advance(size_t frames);

    std::mutex& Mutex() { return mutex_; }

private:
    friend class Buffer;
    friend class Music;
    void Attach(Buffer* b);
    void Detach(Buffer* b);
    void Attach(Music* m);
    void Detach(Music* m);
    void Run(int32_t* acc, size_t frames);

    std::mutex mutex_;
    std::vector<Buffer*> buffers_;
    std::vector<Music*> music_;
    std::vector<int32_t> acc_;
};

// The process-wide mixer that the sound device plays.
Mixer& SharedMixer();

// Opens the one sound device of the process on the shared mixer (reference
// counted); false with a description when no device can be opened.
bool AcquireOutput(std::string* error = nullptr);
void ReleaseOutput();
// Something takes frames from the shared mixer: an open device, or the null
// output of tests.
bool OutputRunning();
// Main thread, once a frame: while nothing takes frames from the shared
// mixer, advances it by the time that passed, so sounds end after their
// length without a device.
void AdvanceClock(double seconds);
// Tests: AcquireOutput succeeds without a device; frames are pulled by hand.
void SetNullOutput(bool on);

// Hundredths of a dB to a linear gain.
float GainOf(int hundredthsDb);

} // namespace audio
