/*
 * Opens a music file and turns it into a PcmSource that yields 16-bit little-endian frames on
 * demand. OpenMusicSource picks WAV or Ogg by the first bytes and rewinds before handing the
 * stream over; each opener then owns the FILE and closes it on failure. WavSource walks the RIFF
 * chunks to the format and data chunks, then on each Read converts whole frames from the data
 * chunk, keeping at most two channels. OggSource fills the caller's buffer from an OggDecoder
 * until it has the frames asked for or the decoder stops.
 */
#include "pcmsource.h"

#include <sys/types.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "regular_file.h"
#include "vorbis.h"

namespace audio {

namespace {

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;

class WavSource : public PcmSource {
public:
    static std::unique_ptr<PcmSource> Open(FILE* raw) {
        // Owned from here, so every early return below closes the file.
        FilePtr file(raw);
        uint8_t riff[12];
        if (!file || std::fread(riff, 1, 12, file.get()) != 12 || std::memcmp(riff, "RIFF", 4) ||
            std::memcmp(riff + 8, "WAVE", 4))
            return nullptr;
        std::unique_ptr<WavSource> s(new WavSource);
        bool haveFormat = false;
        // Chunks in any order; the samples are the first data chunk after
        // the format.
        for (int chunks = 0; chunks < 1024; ++chunks) {
            uint8_t head[8];
            if (std::fread(head, 1, 8, file.get()) != 8)
                return nullptr;
            const uint32_t size = Le32(head + 4);
            // Where this chunk's contents start; the data start and the seek past the chunk,
            // including any format bytes beyond the 40 read, are both measured from it.
            const off_t body = ::ftello(file.get());
            if (body < 0)
                return nullptr;
            if (!std::memcmp(head, "fmt ", 4)) {
                if (size < 16)
                    return nullptr;
                // Zero fill covers fields a short chunk omits. Channels sit at byte 2, the rate at
                // 4 and the bits per sample at 14.
                uint8_t f[40] = {};
                const size_t n = std::min<size_t>(size, sizeof f);
                if (std::fread(f, 1, n, file.get()) != n)
                    return nullptr;
                s->tag_ = Le16(f);
                s->channels_ = Le16(f + 2);
                s->rate_ = Le32(f + 4);
                s->bits_ = Le16(f + 14);
                // The extensible form's sub-format starts at offset 24, so at least 26 bytes are
                // needed to read its tag.
                if (s->tag_ == kTagExtensible) {
                    if (n < 26)
                        return nullptr;
                    s->tag_ = Le16(f + 24); // the sub-format's first two bytes
                }
                haveFormat = true;
            } else if (!std::memcmp(head, "data", 4)) {
                // A data chunk before any format chunk fails the open.
                if (!haveFormat || !s->Accept())
                    return nullptr;
                s->dataStart_ = body;
                s->dataBytes_ = size;
                s->remaining_ = size;
                s->file_ = std::move(file);
                return s;
            }
            // Chunks are padded to an even size.
            if (::fseeko(file.get(), body + static_cast<off_t>(size) + (size & 1), SEEK_SET) != 0)
                return nullptr;
        }
        return nullptr;
    }

    // Always 16-bit at the file's rate with one or two channels, whatever the stored sample type.
    Format GetFormat() const override { return {outChannels_, static_cast<int>(rate_), 16}; }

    size_t Read(uint8_t* dst, size_t frames) override {
        // Whole frames only: a trailing partial frame in the data chunk is never read.
        const size_t want = std::min<uint64_t>(frames, remaining_ / inAlign_);
        if (want == 0)
            return 0;
        scratch_.resize(want * inAlign_);
        const size_t got = std::fread(scratch_.data(), 1, scratch_.size(), file_.get()) / inAlign_;
        remaining_ -= got * inAlign_;
        if (got < want)
            remaining_ = 0; // the file ends before its data chunk does
        // Each output frame takes the first outChannels_ samples of the input frame; for 24-bit
        // stereo inAlign_ is 6 and the right sample starts 3 bytes in. dst must hold frames ×
        // outChannels_ × 2 bytes.
        const size_t width = bits_ / 8;
        for (size_t f = 0; f < got; ++f) {
            const uint8_t* in = scratch_.data() + f * inAlign_;
            for (int c = 0; c < outChannels_; ++c) {
                int16_t v = Sample(in + static_cast<size_t>(c) * width);
                dst[0] = static_cast<uint8_t>(v & 0xFF);
                dst[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
                dst += 2;
            }
        }
        return got;
    }

    bool Rewind() override {
        // Restores the full length too, since a file shorter than its data chunk may have zeroed
        // it.
        remaining_ = dataBytes_;
        return ::fseeko(file_.get(), dataStart_, SEEK_SET) == 0;
    }

private:
    WavSource() = default;

    bool Accept() {
        const bool pcm =
            tag_ == kTagPcm && (bits_ == 8 || bits_ == 16 || bits_ == 24 || bits_ == 32);
        const bool fl = tag_ == kTagFloat && bits_ == 32;
        // Rates above kMaxFrequency are refused, matching Format::Playable.
        if (!(pcm || fl) || channels_ < 1 || rate_ < 1 || rate_ > kMaxFrequency)
            return false;
        inAlign_ = static_cast<size_t>(channels_) * (bits_ / 8);
        // Mono stays mono; two or more channels become stereo from the first two.
        outChannels_ = channels_ >= 2 ? 2 : 1;
        return true;
    }

    // One sample as 16 bits (the top bits of wider integers, floats scaled).
    int16_t Sample(const uint8_t* p) const {
        switch (bits_) {
        case 8:
            // Unsigned around 128: 0 becomes -32768 and 255 becomes 32512.
            return static_cast<int16_t>((p[0] - 128) * 256);
        case 16:
            return static_cast<int16_t>(Le16(p));
        case 24:
            // Keeps bytes 1 and 2, the top 16 bits of a little-endian 24-bit sample; 32-bit
            // integers likewise keep bytes 2 and 3 below.
            return static_cast<int16_t>(Le16(p + 1));
        default:
            if (tag_ == kTagFloat) {
                float x;
                std::memcpy(&x, p, 4);
                // NaN fails x == x and becomes silence; other values are clamped, so 2.0 gives
                // 32767 and 0.25 gives 8192.
                if (!(x == x))
                    return 0;
                return static_cast<int16_t>(std::lrint(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
            }
            return static_cast<int16_t>(Le16(p + 2));
        }
    }

    FilePtr file_;
    uint16_t tag_ = 0, channels_ = 0, bits_ = 0;
    uint32_t rate_ = 0;
    off_t dataStart_ = 0;
    uint64_t dataBytes_ = 0, remaining_ = 0;
    size_t inAlign_ = 1;
    int outChannels_ = 1;
    std::vector<uint8_t> scratch_;
};

class OggSource : public PcmSource {
public:
    explicit OggSource(std::unique_ptr<OggDecoder> decoder) : decoder_(std::move(decoder)) {}
    Format GetFormat() const override {
        return {decoder_->Channels(), static_cast<int>(decoder_->Rate()), 16};
    }
    size_t Read(uint8_t* dst, size_t frames) override {
        const size_t align = static_cast<size_t>(GetFormat().BlockAlign());
        size_t got = 0;
        // One decoder read may return fewer bytes than asked, so it repeats until the buffer is
        // full, the stream ends or an error comes.
        while (got < frames * align) {
            long n = decoder_->Read(dst + got, frames * align - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        // Bytes past the last whole frame are not counted.
        return got / align;
    }
    bool Rewind() override { return decoder_->Rewind(); }

private:
    std::unique_ptr<OggDecoder> decoder_;
};

} // namespace

std::unique_ptr<PcmSource> OpenWavSource(FILE* file) {
    return WavSource::Open(file);
}

std::unique_ptr<PcmSource> OpenOggSource(FILE* file, const std::string& vorbisLibrary) {
    // Without the library OggDecoder::Open still closes the file, so it is taken over either way.
    auto decoder = OggDecoder::Open(LoadVorbis(vorbisLibrary), file);
    if (!decoder)
        return nullptr;
    return std::make_unique<OggSource>(std::move(decoder));
}

std::unique_ptr<PcmSource> OpenMusicSource(const std::string& path,
                                           const std::string& vorbisLibrary) {
    // Only a regular file: a FIFO in its place would hold the caller.
    FILE* f = regular_file::OpenStream(path);
    if (!f)
        return nullptr;
    char magic[12] = {};
    // Files shorter than 12 bytes can still be Ogg, which needs only four.
    const size_t got = std::fread(magic, 1, sizeof magic, f);
    // Rewound so the chosen opener reads its header from byte 0.
    std::rewind(f);
    if (got >= 12 && !std::memcmp(magic, "RIFF", 4) && !std::memcmp(magic + 8, "WAVE", 4))
        return OpenWavSource(f);
    if (got >= 4 && !std::memcmp(magic, "OggS", 4))
        return OpenOggSource(f, vorbisLibrary);
    // Neither kind, so the file was never handed over and is closed here.
    std::fclose(f);
    return nullptr;
}

} // namespace audio
