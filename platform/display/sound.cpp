#include "display/sound.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace display {

namespace {
struct MixerState {
    std::mutex lock;
    std::vector<std::shared_ptr<SoundChannel>> playing;
    std::vector<std::shared_ptr<SoundChannel>> done;
    bool device = false;
    double carry = 0;
};
MixerState& state() {
    static MixerState* s = new MixerState(); // outlives the audio thread at exit
    return *s;
}
} // namespace

std::shared_ptr<Sound> Sound::fromOgg(const std::string& path) {
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0)
        throw std::runtime_error("Cannot read sound \"" + path + "\"");
    vorbis_info* info = ov_info(&vf, -1);
    int channels = info ? info->channels : 0;
    long rate = info ? info->rate : 0;
    if (channels < 1 || rate < 1) {
        ov_clear(&vf);
        throw std::runtime_error("Cannot read sound \"" + path + "\"");
    }
    std::vector<float> raw; // interleaved in the file's layout
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n == OV_HOLE)
            continue;
        if (n < 0) {
            ov_clear(&vf);
            throw std::runtime_error("Broken sound data in \"" + path + "\"");
        }
        if (n == 0)
            break;
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                raw.push_back(pcm[c][i]);
        if (raw.size() > size_t(RATE) * 600 * channels)
            break; // ten minutes is plenty
    }
    ov_clear(&vf);
    size_t inFrames = raw.size() / channels;
    // Stereo at the mixer's rate (nearest sample; the game's sounds are made at it).
    double step = double(rate) / RATE;
    size_t outFrames = size_t(std::floor(inFrames / step));
    std::vector<float> out(outFrames * 2);
    for (size_t i = 0; i < outFrames; ++i) {
        size_t s = std::min(inFrames - 1, size_t(i * step));
        float l = raw[s * channels];
        float r = channels > 1 ? raw[s * channels + 1] : l;
        out[2 * i] = l;
        out[2 * i + 1] = r;
    }
    return fromSamples(std::move(out));
}

std::shared_ptr<Sound> Sound::fromSamples(std::vector<float> pcm) {
    auto s = std::make_shared<Sound>();
    if (pcm.size() % 2)
        pcm.push_back(0);
    s->pcm_ = std::make_shared<const std::vector<float>>(std::move(pcm));
    return s;
}

double Sound::length() const {
    return pcm_->size() / 2 * 1000.0 / RATE;
}

std::shared_ptr<SoundChannel> Sound::play(double startTime, int loops, SoundTransform transform) {
    auto ch = std::make_shared<SoundChannel>();
    ch->pcm_ = pcm_;
    ch->frame_ = size_t(std::max(0.0, startTime) * RATE / 1000.0);
    ch->playsLeft_ = std::max(1, loops);
    ch->soundTransform = transform;
    double v = std::clamp(transform.volume, 0.0, 1.0), pan = std::clamp(transform.pan, -1.0, 1.0);
    ch->gainL_ = float(v * (pan > 0 ? 1 - pan : 1));
    ch->gainR_ = float(v * (pan < 0 ? 1 + pan : 1));
    SoundMixer::add(ch);
    return ch;
}

void SoundChannel::stop() {
    std::lock_guard g(state().lock);
    stopped_ = true;
    std::erase_if(state().playing, [this](auto& c) { return c.get() == this; });
}

double SoundChannel::position() const {
    std::lock_guard g(state().lock);
    return frame_ * 1000.0 / Sound::RATE;
}

void SoundMixer::add(const std::shared_ptr<SoundChannel>& ch) {
    std::lock_guard g(state().lock);
    state().playing.push_back(ch);
}

// Runs `frames` frames of every channel; `out` may be null (silent advance).
void SoundMixer::run(float* out, size_t frames) {
    auto& st = state();
    if (out)
        std::fill(out, out + frames * 2, 0.0f);
    for (auto& ch : st.playing) {
        size_t total = ch->pcm_->size() / 2;
        const float* src = ch->pcm_->data();
        for (size_t i = 0; i < frames && !ch->finished_;) {
            if (ch->frame_ >= total) {
                if (--ch->playsLeft_ > 0) {
                    ch->frame_ = 0;
                    if (total == 0)
                        ch->finished_ = true;
                    continue;
                }
                ch->finished_ = true;
                break;
            }
            size_t n = std::min(frames - i, total - ch->frame_);
            if (out)
                for (size_t k = 0; k < n; ++k) {
                    out[2 * (i + k)] += src[2 * (ch->frame_ + k)] * ch->gainL_;
                    out[2 * (i + k) + 1] += src[2 * (ch->frame_ + k) + 1] * ch->gainR_;
                }
            ch->frame_ += n;
            i += n;
        }
        if (ch->frame_ >= total && ch->playsLeft_ <= 1)
            ch->finished_ = true;
    }
    for (auto& ch : st.playing)
        if (ch->finished_)
            st.done.push_back(ch);
    std::erase_if(st.playing, [](auto& c) { return c->finished_; });
    if (out)
        for (size_t i = 0; i < frames * 2; ++i)
            out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void SoundMixer::mix(float* out, size_t frames) {
    std::lock_guard g(state().lock);
    run(out, frames);
}

void SoundMixer::advance(double seconds) {
    std::lock_guard g(state().lock);
    if (state().device || !(seconds > 0))
        return;
    state().carry += seconds * Sound::RATE;
    size_t frames = size_t(state().carry);
    state().carry -= double(frames);
    if (frames)
        run(nullptr, frames);
}

void SoundMixer::setDeviceActive(bool active) {
    std::lock_guard g(state().lock);
    state().device = active;
}

void SoundMixer::dispatchCompletions() {
    // The audio thread's list gets an empty buffer that keeps its capacity, so
    // the mixer does not allocate each time a channel ends. A call made from a
    // listener finds the spare taken and uses a buffer of its own.
    static std::vector<std::shared_ptr<SoundChannel>> spare;
    std::vector<std::shared_ptr<SoundChannel>> done = std::move(spare);
    done.clear();
    {
        std::lock_guard g(state().lock);
        done.swap(state().done);
    }
    for (auto& ch : done) {
        if (ch->stopped_)
            continue;
        Event ev(Event::SOUND_COMPLETE);
        ch->dispatchEvent(ev);
    }
    done.clear();
    spare = std::move(done);
}

size_t SoundMixer::playingCount() {
    std::lock_guard g(state().lock);
    return state().playing.size();
}

void SoundMixer::stopAll() {
    std::lock_guard g(state().lock);
    state().playing.clear();
    state().done.clear();
}

} // namespace display
