// Ogg Vorbis decoding for every part of a process: vorbisfile is loaded by
// name at run time (never linked), so a program runs without it and only its
// Ogg sounds and music stay silent.
#pragma once

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio.h"

namespace audio {

constexpr const char* kVorbisFileLibrary = "libvorbisfile.so.3";

// The vorbisfile entry points this code uses.
struct VorbisApi {
    int (*ov_clear)(OggVorbis_File*) = nullptr;
    int (*ov_open_callbacks)(void*, OggVorbis_File*, const char*, long, ov_callbacks) = nullptr;
    int (*ov_pcm_seek)(OggVorbis_File*, ogg_int64_t) = nullptr;
    long (*ov_read)(OggVorbis_File*, char*, int, int, int, int, int*) = nullptr;
    void* handle = nullptr;
    VorbisApi() = default;
    VorbisApi(const VorbisApi&) = delete;
    VorbisApi& operator=(const VorbisApi&) = delete;
    ~VorbisApi();
};

// The library of that name (a path, or a name the dynamic loader searches),
// loaded once and shared while anyone holds it; null when it cannot be
// loaded or lacks one of the entry points.
std::shared_ptr<const VorbisApi> LoadVorbis(const std::string& library);

// One Ogg Vorbis stream over a file, decoded to 16-bit signed little-endian
// PCM of every channel, interleaved.
class OggDecoder {
public:
    // Takes the file over (it is closed with the decoder, or at once when
    // opening fails). Null when the stream does not open; *openResult then
    // holds ov_open_callbacks' answer.
    static std::unique_ptr<OggDecoder> Open(std::shared_ptr<const VorbisApi> api, FILE* file,
                                            int* openResult = nullptr);
    ~OggDecoder();
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    int Channels() const { return channels_; }
    long Rate() const { return rate_; }
    // Up to `bytes` bytes of whole frames: the count, 0 at the end of the
    // track, negative when the data is damaged. Holes in the stream are
    // skipped; a chained stream that changes its layout ends there.
    long Read(uint8_t* dst, size_t bytes);
    bool Rewind();

private:
    OggDecoder() = default;
    std::shared_ptr<const VorbisApi> api_;
    FILE* file_ = nullptr;
    std::unique_ptr<OggVorbis_File> vf_;
    int channels_ = 0;
    long rate_ = 0;
};

// A whole Ogg Vorbis file decoded to 16-bit PCM, cut after maxFrames frames.
// False when the library, the file or its first frames cannot be had.
bool DecodeOggFile(const std::string& path, const std::string& library, Format& format,
                   std::vector<uint8_t>& pcm, size_t maxFrames);

} // namespace audio
