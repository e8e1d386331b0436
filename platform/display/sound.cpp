/*
 * Loads sounds, either decoded Ogg Vorbis or float samples, into 16-bit PCM buffers of the shared
 * mixer. Each play runs on a duplicate of that buffer with its own gains, start position and loop
 * count. The SoundChannel it returns stays in one process-wide list until it ends or is stopped.
 * SoundOutput::update must run each frame: it advances the audio clock, drops ended channels and
 * sends them SOUND_COMPLETE. open and close count acquisitions of the output, so close never
 * releases more than was acquired.
 */
#include "display/sound.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "audio.h"
#include "vorbis.h"

namespace display {

namespace {

// Channels that play, kept alive until they end or stop. Main thread only:
// the audio thread reaches the channels' buffers through the mixer.
struct Playing {
    std::vector<std::shared_ptr<SoundChannel>> channels;
    int opened = 0;
};
Playing& playing() {
    static Playing* p = new Playing(); // outlives static sounds at exit
    return *p;
}

// At 44100 frames a second this passes a limit of 26,460,000 frames to the decoder.
constexpr size_t kMaxFrames = size_t(44100) * 600; // ten minutes is plenty

} // namespace

std::shared_ptr<Sound> Sound::fromOgg(const std::string& path) {
    audio::Format format;
    std::vector<uint8_t> pcm;
    if (!audio::DecodeOggFile(path, audio::kVorbisFileLibrary, format, pcm, kMaxFrames))
        throw std::runtime_error("Cannot read sound \"" + path + "\"");
    auto s = std::make_shared<Sound>();
    s->buffer_ = audio::SharedMixer().CreateBuffer(format, std::move(pcm));
    if (!s->buffer_)
        throw std::runtime_error("Cannot read sound \"" + path + "\"");
    s->rate_ = format.rate;
    return s;
}

std::shared_ptr<Sound> Sound::fromSamples(const std::vector<float>& samples, int rate) {
    std::vector<uint8_t> pcm;
    pcm.reserve(samples.size() * 2 + 4);
    // Two samples make one four-byte frame, as length() counts. Each sample is clamped to [-1, 1],
    // scaled by 32767 and rounded: 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives 16384. NaN,
    // the only value unequal to itself, gives 0. The low byte is written first.
    for (float x : samples) {
        int16_t v =
            x == x ? static_cast<int16_t>(std::lrint(std::clamp(x, -1.0f, 1.0f) * 32767.0f)) : 0;
        pcm.push_back(static_cast<uint8_t>(v & 0xFF));
        pcm.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    auto s = std::make_shared<Sound>();
    s->buffer_ = audio::SharedMixer().CreateBuffer(audio::Format{2, rate, 16}, std::move(pcm));
    s->rate_ = rate;
    return s;
}

double Sound::length() const {
    if (!buffer_)
        return 0;
    // Four bytes per frame: 88200 bytes at rate 44100 are 22050 frames, which is 500 ms.
    return double(buffer_->Size() / 4) * 1000.0 / rate_;
}

std::shared_ptr<SoundChannel> Sound::play(double startTime, int loops, SoundTransform transform) {
    auto ch = std::make_shared<SoundChannel>();
    ch->soundTransform = transform;
    ch->rate_ = rate_;
    ch->length_ = length();
    // The start in frames: 250 ms at 44100 is frame 11025, so byte 44100 below. Negative times
    // start at 0, and a start at or past the end, or NaN, fails the test below.
    const double start = std::max(0.0, startTime) * rate_ / 1000.0;
    if (!buffer_ || !(start < double(buffer_->Size() / 4))) {
        // Nothing to hear: it completes at the next frame.
        ch->finished_ = true;
    } else {
        ch->buffer_ = buffer_->Duplicate();
        double v = std::clamp(transform.volume, 0.0, 1.0);
        double pan = std::clamp(transform.pan, -1.0, 1.0);
        // Pan above zero lowers the first gain and pan below zero the second: volume 0.8 with pan
        // 0.5 gives 0.4 and 0.8.
        ch->buffer_->SetGains(float(v * (pan > 0 ? 1 - pan : 1)),
                              float(v * (pan < 0 ? 1 + pan : 1)));
        ch->buffer_->SetCurrentPosition(size_t(start) * 4);
        // Loop counts below 1 play once.
        ch->buffer_->PlayTimes(uint32_t(std::max(1, loops)));
    }
    // The list keeps the channel alive even when the caller drops it, so update still sees its
    // end.
    playing().channels.push_back(ch);
    return ch;
}

void SoundChannel::stop() {
    // A channel stopped by an earlier listener during one update is still in that update's list of
    // ended channels; this flag keeps it from getting SOUND_COMPLETE.
    stopped_ = true;
    if (buffer_)
        buffer_->Stop();
    std::erase_if(playing().channels, [this](auto& c) { return c.get() == this; });
}

double SoundChannel::position() const {
    if (finished_ || !buffer_)
        return finished_ ? length_ : 0;
    return double(buffer_->GetCurrentPosition() / 4) * 1000.0 / rate_;
}

bool SoundOutput::open() {
    if (!audio::AcquireOutput())
        return false;
    ++playing().opened;
    return true;
}

void SoundOutput::close() {
    // A close without a matching open does nothing.
    if (playing().opened == 0)
        return;
    --playing().opened;
    audio::ReleaseOutput();
}

void SoundOutput::update(double seconds) {
    audio::AdvanceClock(seconds);
    // The list of ended channels keeps its capacity between frames; a call
    // made from a listener finds it taken and uses one of its own.
    static std::vector<std::shared_ptr<SoundChannel>> spare;
    std::vector<std::shared_ptr<SoundChannel>> done = std::move(spare);
    done.clear();
    auto& channels = playing().channels;
    for (auto& ch : channels)
        if (ch->finished_ || (ch->buffer_ && ch->buffer_->TakeEnded())) {
            ch->finished_ = true;
            done.push_back(ch);
        }
    // Ended channels leave the list before any listener runs, so a listener that plays or stops
    // sounds cannot disturb this loop; done keeps them alive through the dispatch.
    std::erase_if(channels, [](auto& c) { return c->finished_; });
    for (auto& ch : done) {
        if (ch->stopped_)
            continue;
        Event ev(Event::SOUND_COMPLETE);
        ch->dispatchEvent(ev);
    }
    done.clear();
    spare = std::move(done);
}

size_t SoundOutput::playingCount() {
    return playing().channels.size();
}

void SoundOutput::stopAll() {
    // The channels are moved out and the list is emptied at once; no SOUND_COMPLETE is sent for
    // them.
    auto channels = std::move(playing().channels);
    playing().channels.clear();
    for (auto& ch : channels) {
        ch->stopped_ = true;
        if (ch->buffer_)
            ch->buffer_->Stop();
    }
}

} // namespace display
