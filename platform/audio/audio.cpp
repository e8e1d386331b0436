#include "audio.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace audio {

float GainOf(int hundredthsDb) {
    if (hundredthsDb <= kSilence)
        return 0.0f;
    if (hundredthsDb >= 0)
        return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

// ---------------------------------------------------------------------------
// Buffer

Buffer::Buffer(Mixer& mixer, Format format, std::shared_ptr<std::vector<uint8_t>> data)
    : mixer_(mixer), format_(format), data_(std::move(data)) {
    size_ = data_->size();
    frames_ = size_ / static_cast<size_t>(format_.BlockAlign());
    mixer_.Attach(this);
}

Buffer::~Buffer() {
    mixer_.Detach(this);
}

bool Buffer::Lock(size_t offset, size_t bytes, uint8_t** p1, size_t* n1, uint8_t** p2, size_t* n2) {
    if (offset >= size_)
        return false;
    bytes = std::min(bytes, size_);
    size_t first = std::min(bytes, size_ - offset);
    *p1 = data_->data() + offset;
    *n1 = first;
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
    ended_ = false;
}

void Buffer::Stop() {
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    playing_ = false;
}

bool Buffer::IsPlaying() const {
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    return playing_;
}

bool Buffer::IsLooping() const {
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    return loop_;
}

size_t Buffer::GetCurrentPosition() const {
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    return static_cast<size_t>(pos_ >> 32) * static_cast<size_t>(format_.BlockAlign());
}

void Buffer::SetCurrentPosition(size_t bytes) {
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    size_t frame = bytes / static_cast<size_t>(format_.BlockAlign());
    pos_ = static_cast<uint64_t>(frame < frames_ ? frame : 0) << 32;
}

void Buffer::SetVolume(int hundredthsDb) {
    hundredthsDb = std::clamp(hundredthsDb, kSilence, 0);
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    volume_ = hundredthsDb;
    gain_ = GainOf(hundredthsDb);
}

int Buffer::GetVolume() const {
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    return volume_;
}

void Buffer::SetFrequency(uint32_t hz) {
    if (hz != 0)
        hz = std::clamp<uint32_t>(hz, 100, 200000);
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    frequency_ = hz;
}

uint32_t Buffer::GetFrequency() const {
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    return frequency_ ? frequency_ : static_cast<uint32_t>(format_.rate);
}

std::shared_ptr<Buffer> Buffer::Duplicate() {
    std::shared_ptr<Buffer> copy(new Buffer(mixer_, format_, data_));
    std::lock_guard<std::mutex> lock(mixer_.Mutex());
    copy->volume_ = volume_;
    copy->gain_ = gain_;
    copy->frequency_ = frequency_;
    return copy;
}

// Called with the mixer's mutex held.
void Buffer::MixInto(int32_t* acc, size_t frames) {
    if (!playing_ || frames_ == 0)
        return;
    const uint32_t rate = frequency_ ? frequency_ : static_cast<uint32_t>(format_.rate);
    const uint64_t step = (static_cast<uint64_t>(rate) << 32) / kOutputRate;
    const uint64_t end = static_cast<uint64_t>(frames_) << 32;
    const uint8_t* data = data_->data();
    const int align = format_.BlockAlign();
    const bool stereo = format_.channels >= 2;
    const bool wide = format_.bits == 16;
    const float gain = gain_;
    for (size_t i = 0; i < frames; ++i) {
        if (pos_ >= end) {
            if (loop_) {
                pos_ %= end;
            } else {
                // Like DirectSound: a finished buffer stops and rewinds.
                playing_ = false;
                pos_ = 0;
                ended_ = true;
                return;
            }
        }
        const uint8_t* p = data + static_cast<size_t>(pos_ >> 32) * static_cast<size_t>(align);
        int32_t l, r;
        if (wide) {
            l = static_cast<int16_t>(p[0] | (p[1] << 8));
            r = stereo ? static_cast<int16_t>(p[2] | (p[3] << 8)) : l;
        } else {
            l = (p[0] - 128) << 8;
            r = stereo ? (p[1] - 128) << 8 : l;
        }
        if (gain != 1.0f) {
            l = static_cast<int32_t>(static_cast<float>(l) * gain);
            r = static_cast<int32_t>(static_cast<float>(r) * gain);
        }
        acc[2 * i] += l;
        acc[2 * i + 1] += r;
        pos_ += step;
    }
}

// ---------------------------------------------------------------------------
// Mixer

std::shared_ptr<Buffer> Mixer::CreateBuffer(const Format& format, size_t bytes) {
    if ((format.bits != 8 && format.bits != 16) || format.channels < 1 || format.rate <= 0)
        return nullptr;
    size_t align = static_cast<size_t>(format.BlockAlign());
    bytes -= bytes % align;
    if (bytes == 0)
        return nullptr;
    auto data = std::make_shared<std::vector<uint8_t>>(bytes, format.bits == 8 ? 128 : 0);
    return std::shared_ptr<Buffer>(new Buffer(*this, format, std::move(data)));
}

std::shared_ptr<Buffer> Mixer::CreateBuffer(const Format& format, std::vector<uint8_t> data) {
    if ((format.bits != 8 && format.bits != 16) || format.channels < 1 || format.rate <= 0)
        return nullptr;
    size_t align = static_cast<size_t>(format.BlockAlign());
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
    buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), b), buffers_.end());
}

void Mixer::Mix(int16_t* out, size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (acc_.size() < frames * 2)
        acc_.resize(frames * 2);
    std::fill(acc_.begin(), acc_.begin() + static_cast<std::ptrdiff_t>(frames * 2), 0);
    for (Buffer* b : buffers_)
        b->MixInto(acc_.data(), frames);
    for (size_t i = 0; i < frames * 2; ++i)
        out[i] = static_cast<int16_t>(std::clamp(acc_[i], -32768, 32767));
}

Mixer& SharedMixer() {
    // Never destroyed: buffers held by static objects may outlive any order.
    static Mixer* mixer = new Mixer;
    return *mixer;
}

// ---------------------------------------------------------------------------
// Device

namespace {

struct Output {
    std::mutex mutex;
    int users = 0;
    bool nullOutput = false;
    SDL_AudioDeviceID device = 0;
};

Output& TheOutput() {
    static Output* output = new Output;
    return *output;
}

void SDLCALL FillAudio(void*, Uint8* stream, int len) {
    SharedMixer().Mix(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 4);
}

} // namespace

void SetNullOutput(bool on) {
    std::lock_guard<std::mutex> lock(TheOutput().mutex);
    TheOutput().nullOutput = on;
}

bool AcquireOutput(std::string* error) {
    Output& o = TheOutput();
    std::lock_guard<std::mutex> lock(o.mutex);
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
    SDL_PauseAudioDevice(o.device, 0);
    ++o.users;
    return true;
}

void ReleaseOutput() {
    Output& o = TheOutput();
    std::lock_guard<std::mutex> lock(o.mutex);
    if (o.users == 0)
        return;
    if (--o.users > 0 || o.device == 0)
        return;
    SDL_CloseAudioDevice(o.device);
    o.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// ---------------------------------------------------------------------------
// Music

namespace {

bool DecodeWav(const std::string& path, Format& format, std::vector<uint8_t>& pcm) {
    SDL_AudioSpec spec{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &buf, &len))
        return false;
    int channels = std::min<int>(spec.channels, 2);
    SDL_AudioCVT cvt;
    int rc = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16LSB,
                               static_cast<Uint8>(channels), spec.freq);
    if (rc < 0) {
        SDL_FreeWAV(buf);
        return false;
    }
    std::vector<uint8_t> work(static_cast<size_t>(len) * static_cast<size_t>(cvt.len_mult));
    std::memcpy(work.data(), buf, len);
    SDL_FreeWAV(buf);
    if (rc == 1) {
        cvt.buf = work.data();
        cvt.len = static_cast<int>(len);
        if (SDL_ConvertAudio(&cvt) != 0)
            return false;
        work.resize(static_cast<size_t>(cvt.len_cvt));
    } else {
        work.resize(len);
    }
    format = {channels, spec.freq, 16};
    pcm = std::move(work);
    return true;
}

bool DecodeOgg(const std::string& path, Format& format, std::vector<uint8_t>& pcm) {
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0)
        return false;
    vorbis_info* info = ov_info(&vf, -1);
    if (!info || info->channels < 1) {
        ov_clear(&vf);
        return false;
    }
    int channels = std::min(info->channels, 2);
    format = {channels, static_cast<int>(info->rate), 16};
    std::vector<char> chunk(16384);
    std::vector<int16_t> frame;
    int section = 0;
    for (;;) {
        long n = ov_read(&vf, chunk.data(), static_cast<int>(chunk.size()), 0, 2, 1, &section);
        if (n == OV_HOLE)
            continue;
        if (n <= 0)
            break;
        if (info->channels <= 2) {
            pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + n);
        } else {
            // Keep the first two channels of wider layouts.
            const int16_t* s = reinterpret_cast<const int16_t*>(chunk.data());
            size_t frames = static_cast<size_t>(n) / (2 * static_cast<size_t>(info->channels));
            for (size_t f = 0; f < frames; ++f) {
                const auto* p = reinterpret_cast<const uint8_t*>(s + f * info->channels);
                pcm.insert(pcm.end(), p, p + 4);
            }
        }
    }
    ov_clear(&vf);
    return !pcm.empty();
}

} // namespace

std::unique_ptr<Music> Music::Open(const std::string& path) {
    char magic[12] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    size_t got = std::fread(magic, 1, sizeof magic, f);
    std::fclose(f);
    Format format;
    std::vector<uint8_t> pcm;
    bool ok = false;
    if (got >= 12 && std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WAVE", 4) == 0)
        ok = DecodeWav(path, format, pcm);
    else if (got >= 4 && std::memcmp(magic, "OggS", 4) == 0)
        ok = DecodeOgg(path, format, pcm);
    if (!ok)
        return nullptr;
    auto buffer = SharedMixer().CreateBuffer(format, std::move(pcm));
    if (!buffer)
        return nullptr;
    std::unique_ptr<Music> music(new Music);
    music->buffer_ = std::move(buffer);
    return music;
}

void Music::Play(bool fromStart) {
    if (fromStart)
        buffer_->SetCurrentPosition(0);
    buffer_->Play(false);
}

void Music::Stop() {
    buffer_->Stop();
}

} // namespace audio
