/*
 * Implements a software mixer that sums every attached voice into stereo 16-bit frames at
 * kOutputRate, and the single SDL device that pulls from the shared mixer. Buffers and music add
 * themselves to their mixer when constructed and remove themselves when destroyed. Mixer::Mix or
 * Advance walks both lists under the mixer's mutex, and each voice moves a 32.32 fixed-point
 * cursor through its frames, adding gain-scaled samples into an int32 accumulator that is clamped
 * at the end. Every voice setter takes that same mutex, so changes land between mixes. When
 * neither a device nor the null output takes frames, AdvanceClock runs the mixer without output so
 * voices still end on time.
 */
#include "audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pcmsource.h"

namespace audio {

// Computes 10^(h/2000), so -2000 (-20 dB) gives 0.1 and -600 gives about 0.5; anything at or below
// kSilence is exact silence and anything at or above 0 is unity, so no gain exceeds 1.
float GainOf(int hundredthsDb) {
    if (hundredthsDb <= kSilence)
        return 0.0f;
    if (hundredthsDb >= 0)
        return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

// ---------------------------------------------------------------------------
// Voice

bool Voice::IsPlaying() const {
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    return playing_;
}

void Voice::Stop() {
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    playing_ = false;
}

void Voice::SetVolume(int hundredthsDb) {
    // Clamped before locking; the volume also resets both side gains, so a pan set by SetGains is
    // replaced on the next SetVolume.
    hundredthsDb = std::clamp(hundredthsDb, kSilence, 0);
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    volume_ = hundredthsDb;
    gainL_ = gainR_ = GainOf(hundredthsDb);
}

int Voice::GetVolume() const {
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    return volume_;
}

void Voice::SetGains(float left, float right) {
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    gainL_ = std::clamp(left, 0.0f, 1.0f);
    gainR_ = std::clamp(right, 0.0f, 1.0f);
}

void Voice::SetFrequency(uint32_t hz) {
    // Zero is kept as is and means the format's rate, which GetFrequency and Step substitute when
    // reading.
    if (hz != 0)
        hz = std::clamp(hz, kMinFrequency, kMaxFrequency);
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    frequency_ = hz;
}

uint32_t Voice::GetFrequency() const {
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    return frequency_ ? frequency_ : static_cast<uint32_t>(format_.rate);
}

// Source frames per output frame in 32.32: a 22050 Hz voice gives (22050 << 32) / 44100 =
// 0x80000000, half a frame per output frame.
uint64_t Voice::Step() const {
    const uint64_t rate = frequency_ ? frequency_ : static_cast<uint64_t>(format_.rate);
    return (rate << 32) / kOutputRate;
}

void Voice::Accumulate(int32_t* acc, const uint8_t* p) const {
    const bool stereo = format_.channels >= 2;
    int32_t l, r;
    // 16-bit samples are little-endian signed; 8-bit ones are unsigned around 128 and shifted into
    // the same range, so 200 becomes 72 << 8 = 18432. Mono feeds one sample to both sides, and the
    // caller's block stride skips any channels past the second.
    if (format_.bits == 16) {
        l = static_cast<int16_t>(p[0] | (p[1] << 8));
        r = stereo ? static_cast<int16_t>(p[2] | (p[3] << 8)) : l;
    } else {
        l = (p[0] - 128) << 8;
        r = stereo ? (p[1] - 128) << 8 : l;
    }
    // Skipping unity gain keeps full-volume samples exact, with no float round trip.
    if (gainL_ != 1.0f)
        l = static_cast<int32_t>(static_cast<float>(l) * gainL_);
    if (gainR_ != 1.0f)
        r = static_cast<int32_t>(static_cast<float>(r) * gainR_);
    acc[0] += l;
    acc[1] += r;
}

// Caller holds the mixer's mutex; ended_ is atomic so TakeEnded can read and clear it without that
// lock.
void Voice::End() {
    playing_ = false;
    ended_ = true;
}

// ---------------------------------------------------------------------------
// Buffer

Buffer::Buffer(Mixer& mixer, Format format, std::shared_ptr<std::vector<uint8_t>> data)
    : Voice(mixer, format), data_(std::move(data)) {
    size_ = data_->size();
    // Bytes past the last whole frame are never played.
    frames_ = size_ / static_cast<size_t>(format_.BlockAlign());
    // From here the mixer may mix this buffer, so every member it reads is set first.
    mixer_.Attach(this);
}

Buffer::~Buffer() {
    // Detach takes the mixer's mutex, so destruction waits for a mix in progress and no later mix
    // sees this pointer.
    mixer_.Detach(this);
}

bool Buffer::Lock(size_t offset, size_t bytes, uint8_t** p1, size_t* n1, uint8_t** p2, size_t* n2) {
    if (size_ == 0)
        return false;
    // With size 100, offset 90 and bytes 20: the first region is 10 bytes at offset 90, the second
    // 10 bytes from the start. A request above the size is cut to one full pass.
    offset %= size_;
    bytes = std::min(bytes, size_);
    size_t first = std::min(bytes, size_ - offset);
    *p1 = data_->data() + offset;
    *n1 = first;
    // Callers passing no second region get only the part up to the end.
    if (p2 && n2) {
        *n2 = bytes - first;
        *p2 = *n2 > 0 ? data_->data() : nullptr;
    }
    return true;
}

void Buffer::Play(bool loop) {
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    if (frames_ == 0)
        return;
    playing_ = true;
    loop_ = loop;
    // One pass; with loop set, MixInto never consults playsLeft_. The cursor is not moved, so a
    // stopped buffer resumes where it was.
    playsLeft_ = 1;
    ended_ = false;
}

void Buffer::PlayTimes(uint32_t plays) {
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    if (frames_ == 0)
        return;
    playing_ = true;
    loop_ = false;
    // Zero plays counts as one.
    playsLeft_ = std::max<uint32_t>(plays, 1);
    ended_ = false;
}

bool Buffer::IsLooping() const {
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    return loop_;
}

size_t Buffer::GetCurrentPosition() const {
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    if (frames_ == 0)
        return 0;
    return static_cast<size_t>((pos_ >> 32) % frames_) * static_cast<size_t>(format_.BlockAlign());
}

void Buffer::SetCurrentPosition(size_t bytes) {
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    uint64_t frame = bytes / static_cast<size_t>(format_.BlockAlign());
    // With 4-byte frames and 200 frames, 1000 bytes is frame 250, past the end, so the cursor goes
    // to 0.
    pos_ = (frame < frames_ ? frame : 0) << 32;
}

std::shared_ptr<Buffer> Buffer::Duplicate() {
    // Built before taking the lock, because the constructor's Attach locks the same non-recursive
    // mutex.
    std::shared_ptr<Buffer> copy(new Buffer(mixer_, format_, data_));
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    copy->volume_ = volume_;
    copy->gainL_ = gainL_;
    copy->gainR_ = gainR_;
    copy->frequency_ = frequency_;
    return copy;
}

// Called from Run with the mixer's mutex held. For each output frame it reads the frame at the
// cursor's integer part, then advances by Step.
void Buffer::MixInto(int32_t* acc, size_t frames) {
    if (!playing_ || frames_ == 0)
        return;
    const uint64_t step = Step();
    const uint64_t end = frames_ << 32;
    const uint8_t* data = data_->data();
    const size_t align = static_cast<size_t>(format_.BlockAlign());
    for (size_t i = 0; i < frames; ++i) {
        if (acc)
            Accumulate(acc + 2 * i, data + static_cast<size_t>(pos_ >> 32) * align);
        pos_ += step;
        if (pos_ < end)
            continue;
        // The cursor never rests on the end: a reader sees it at the start.
        const uint64_t wraps = pos_ / end;
        pos_ %= end;
        if (loop_)
            continue;
        // With 3 plays left and one wrap, 2 remain and play goes on; once the wraps reach the
        // plays left, the buffer ends.
        if (wraps < playsLeft_) {
            playsLeft_ -= static_cast<uint32_t>(wraps);
            continue;
        }
        // Like DirectSound: a finished buffer stops and rewinds.
        pos_ = 0;
        End();
        return;
    }
}

// ---------------------------------------------------------------------------
// Music

namespace {
constexpr size_t kBlockFrames = 4096;
}

Music::Music(Mixer& mixer, std::unique_ptr<PcmSource> source)
    : Voice(mixer, source->GetFormat()), source_(std::move(source)) {
    // One decoded block of 4096 frames in the source's own layout.
    block_.resize(kBlockFrames * static_cast<size_t>(format_.BlockAlign()));
    mixer_.Attach(this);
}

Music::~Music() {
    mixer_.Detach(this);
}

std::unique_ptr<Music> Music::FromSource(std::unique_ptr<PcmSource> source, Mixer* mixer) {
    if (!source || !source->GetFormat().Playable())
        return nullptr;
    // A null mixer means the shared mixer.
    return std::unique_ptr<Music>(new Music(mixer ? *mixer : SharedMixer(), std::move(source)));
}

std::unique_ptr<Music> Music::Open(const std::string& path, const std::string& vorbisLibrary,
                                   Mixer* mixer) {
    return FromSource(OpenMusicSource(path, vorbisLibrary), mixer);
}

void Music::Play(bool fromStart) {
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    if (fromStart) {
        source_->Rewind();
        // Zero block frames makes the next mix fetch a fresh block from the rewound source;
        // without fromStart the voice resumes at its cursor inside the current block.
        blockFrames_ = 0;
        pos_ = 0;
    }
    playing_ = true;
    ended_ = false;
}

bool Music::NextBlock() {
    blockFrames_ = source_->Read(block_.data(), kBlockFrames);
    return blockFrames_ > 0;
}

void Music::MixInto(int32_t* acc, size_t frames) {
    if (!playing_)
        return;
    const uint64_t step = Step();
    const size_t align = static_cast<size_t>(format_.BlockAlign());
    for (size_t i = 0; i < frames; ++i) {
        // A loop, because one step can cross more than one block; subtracting keeps the overshoot,
        // so frame 4097.5 of a 4096-frame block becomes frame 1.5 of the next. When the source has
        // no more, the music ends at position 0.
        while ((pos_ >> 32) >= blockFrames_) {
            pos_ -= blockFrames_ << 32;
            if (!NextBlock()) {
                pos_ = 0;
                End();
                return;
            }
        }
        if (acc)
            Accumulate(acc + 2 * i, block_.data() + static_cast<size_t>(pos_ >> 32) * align);
        pos_ += step;
    }
}

// ---------------------------------------------------------------------------
// Mixer

std::shared_ptr<Buffer> Mixer::CreateBuffer(const Format& format, size_t bytes) {
    if (!format.Playable())
        return nullptr;
    size_t align = static_cast<size_t>(format.BlockAlign());
    // Rounded down to whole frames: 10 bytes of 4-byte frames give 8.
    bytes -= bytes % align;
    if (bytes == 0)
        return nullptr;
    // Silence for 8-bit data is 128, since those samples are unsigned.
    auto data = std::make_shared<std::vector<uint8_t>>(bytes, format.bits == 8 ? 128 : 0);
    return std::shared_ptr<Buffer>(new Buffer(*this, format, std::move(data)));
}

std::shared_ptr<Buffer> Mixer::CreateBuffer(const Format& format, std::vector<uint8_t> data) {
    if (!format.Playable())
        return nullptr;
    size_t align = static_cast<size_t>(format.BlockAlign());
    // Trailing bytes of a partial frame are dropped.
    data.resize(data.size() - data.size() % align);
    if (data.empty())
        return nullptr;
    auto shared = std::make_shared<std::vector<uint8_t>>(std::move(data));
    return std::shared_ptr<Buffer>(new Buffer(*this, format, std::move(shared)));
}

void Mixer::Attach(Buffer* b) {
    std::lock_guard<std::mutex> lock(mutex_);
    buffers_.push_back(b);
}

void Mixer::Detach(Buffer* b) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Removes every occurrence; a pointer not in the list changes nothing.
    buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), b), buffers_.end());
}

void Mixer::Attach(Music* m) {
    std::lock_guard<std::mutex> lock(mutex_);
    music_.push_back(m);
}

void Mixer::Detach(Music* m) {
    std::lock_guard<std::mutex> lock(mutex_);
    music_.erase(std::remove(music_.begin(), music_.end(), m), music_.end());
}

// Caller holds mutex_. Buffers mix before music; with acc null every voice only moves its cursor,
// and can still end.
void Mixer::Run(int32_t* acc, size_t frames) {
    for (Buffer* b : buffers_)
        b->MixInto(acc, frames);
    for (Music* m : music_)
        m->MixInto(acc, frames);
}

void Mixer::Mix(int16_t* out, size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The accumulator only grows, so steady callback sizes allocate once.
    if (acc_.size() < frames * 2)
        acc_.resize(frames * 2);
    std::fill(acc_.begin(), acc_.begin() + static_cast<std::ptrdiff_t>(frames * 2), 0);
    Run(acc_.data(), frames);
    // Sums stay in 32 bits and are clamped only here: two voices at 20000 give 40000, written as
    // 32767.
    for (size_t i = 0; i < frames * 2; ++i)
        out[i] = static_cast<int16_t>(std::clamp(acc_[i], -32768, 32767));
}

void Mixer::Advance(size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    Run(nullptr, frames);
}

Mixer& SharedMixer() {
    // Never destroyed: buffers held by static objects may outlive any order.
    static Mixer* mixer = new Mixer;
    return *mixer;
}

// ---------------------------------------------------------------------------
// Device

namespace {

// State of the one device, guarded by its own mutex: users counts successful acquisitions, and
// device stays 0 under null output.
struct Output {
    std::mutex mutex;
    int users = 0;
    bool nullOutput = false;
    SDL_AudioDeviceID device = 0;
    double carry = 0; // frames of AdvanceClock not run yet
};

Output& TheOutput() {
    static Output* output = new Output;
    return *output;
}

void SDLCALL FillAudio(void*, Uint8* stream, int len) {
    // SDL calls this on its own thread with len in bytes; a stereo 16-bit frame takes 4, so 4096
    // bytes mix 1024 frames.
    SharedMixer().Mix(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 4);
}

} // namespace

void SetNullOutput(bool on) {
    std::lock_guard<std::mutex> lock(TheOutput().mutex);
    // Affects later AcquireOutput calls only; a device already open stays open.
    TheOutput().nullOutput = on;
}

bool AcquireOutput(std::string* error) {
    Output& o = TheOutput();
    std::lock_guard<std::mutex> lock(o.mutex);
    // Later users and null output only add to the count; no second device is opened.
    if (o.users > 0 || o.nullOutput) {
        ++o.users;
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{}, have{};
    // With no changes allowed, SDL delivers exactly this format to FillAudio, which is what Mix
    // writes.
    want.freq = kOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = FillAudio;
    o.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (o.device == 0) {
        if (error)
            *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Unpausing starts the callback.
    SDL_PauseAudioDevice(o.device, 0);
    ++o.users;
    return true;
}

void ReleaseOutput() {
    Output& o = TheOutput();
    std::lock_guard<std::mutex> lock(o.mutex);
    // An extra release is ignored rather than driving the count negative.
    if (o.users == 0)
        return;
    // The device closes only with the last user; under null output there is none to close.
    if (--o.users > 0 || o.device == 0)
        return;
    // The callback takes only the mixer's lock, so closing (which waits for
    // a callback in progress) may hold ours.
    SDL_CloseAudioDevice(o.device);
    o.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool OutputRunning() {
    std::lock_guard<std::mutex> lock(TheOutput().mutex);
    return TheOutput().users > 0;
}

void AdvanceClock(double seconds) {
    Output& o = TheOutput();
    size_t frames = 0;
    {
        std::lock_guard<std::mutex> lock(o.mutex);
        // While a device or the null output takes frames, the clock is not needed; non-positive or
        // NaN times also reset the carry.
        if (o.users > 0 || !(seconds > 0)) {
            o.carry = 0;
            return;
        }
        // A stalled frame of minutes is not worth mixing frame by frame.
        o.carry += std::min(seconds, 60.0) * kOutputRate;
        // Whole frames run now and the fraction carries: 0.0101 s is 445.41 frames, so 445 run and
        // 0.41 waits for the next call.
        frames = static_cast<size_t>(o.carry);
        o.carry -= static_cast<double>(frames);
    }
    // Mixed after releasing the output lock, so this path never holds both locks at once.
    if (frames > 0)
        SharedMixer().Advance(frames);
}

} // namespace audio
