/*
 * Loads the vorbisfile library at run time and wraps one Ogg Vorbis stream as an OggDecoder that
 * reads 16-bit signed little-endian PCM. LoadVorbis keeps a weak cache per library name, so
 * decoders holding the returned API share one dlopen handle, which closes with the last of them.
 * OggDecoder::Open feeds the decoder through stdio callbacks whose close does nothing, so the
 * OggDecoder owns the FILE and closes it itself. Channels and rate are fixed at open, and Read
 * ends the stream if a later link changes them. DecodeOggFile uses the same path to decode a file
 * into memory.
 */
#include "vorbis.h"

#include <dlfcn.h>
#include <sys/types.h>

#include <climits>
#include <map>
#include <mutex>

#include "regular_file.h"

namespace audio {

VorbisApi::~VorbisApi() {
    // The handle is null when dlopen failed.
    if (handle)
        ::dlclose(handle);
}

std::shared_ptr<const VorbisApi> LoadVorbis(const std::string& library) {
    // Never destroyed: decoders held by static objects may outlive any order.
    static std::mutex* mutex = new std::mutex;
    static auto* loaded = new std::map<std::string, std::weak_ptr<const VorbisApi>>;
    std::lock_guard<std::mutex> lock(*mutex);
    // A live entry is reused; once every holder is gone the weak pointer expires and the library
    // is opened again. operator[] leaves an empty entry for names that fail.
    if (auto api = (*loaded)[library].lock())
        return api;
    if (library.empty())
        return nullptr;
    auto api = std::make_shared<VorbisApi>();
    // RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here
    // rather than on a later call.
    api->handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!api->handle)
        return nullptr;
    api->ov_clear = reinterpret_cast<decltype(api->ov_clear)>(::dlsym(api->handle, "ov_clear"));
    api->ov_open_callbacks = reinterpret_cast<decltype(api->ov_open_callbacks)>(
        ::dlsym(api->handle, "ov_open_callbacks"));
    api->ov_pcm_seek =
        reinterpret_cast<decltype(api->ov_pcm_seek)>(::dlsym(api->handle, "ov_pcm_seek"));
    api->ov_read = reinterpret_cast<decltype(api->ov_read)>(::dlsym(api->handle, "ov_read"));
    // Any missing entry point fails the load; api then goes out of scope and its destructor closes
    // the handle.
    if (!api->ov_clear || !api->ov_open_callbacks || !api->ov_pcm_seek || !api->ov_read)
        return nullptr;
    (*loaded)[library] = api;
    return api;
}

namespace {

// Decoder callbacks over the file: read gives the bytes read for
// size x count (0 when either is 0 or on an error), seek answers 0 or -1,
// tell the position or -1, close nothing (the decoder closes the file).
size_t ReadCb(void* ptr, size_t size, size_t count, void* source) {
    if (size == 0 || count == 0)
        return 0;
    return std::fread(ptr, 1, size * count, static_cast<FILE*>(source));
}
int SeekCb(void* source, ogg_int64_t offset, int whence) {
    return ::fseeko(static_cast<FILE*>(source), static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}
int CloseCb(void*) {
    return 0;
}
long TellCb(void* source) {
    off_t pos = ::ftello(static_cast<FILE*>(source));
    return pos < 0 ? -1 : static_cast<long>(pos);
}

// The layout of the link being decoded (what ov_info(vf, -1) answers).
const vorbis_info* CurrentInfo(const OggVorbis_File& vf) {
    if (!vf.vi)
        return nullptr;
    // Seekable streams hold one info per link, indexed by current_link; others hold only the
    // current one.
    if (vf.seekable && vf.current_link >= 0 && vf.current_link < vf.links)
        return vf.vi + vf.current_link;
    return vf.vi;
}

} // namespace

std::unique_ptr<OggDecoder> OggDecoder::Open(std::shared_ptr<const VorbisApi> api, FILE* file,
                                             int* openResult) {
    // Reports a failure even for the early returns that never reach the library.
    if (openResult)
        *openResult = OV_EFAULT;
    // A null file has nothing to close.
    if (!file)
        return nullptr;
    if (!api) {
        std::fclose(file);
        return nullptr;
    }
    std::unique_ptr<OggDecoder> d(new OggDecoder);
    d->api_ = std::move(api);
    d->vf_ = std::make_unique<OggVorbis_File>();
    ov_callbacks callbacks{ReadCb, SeekCb, CloseCb, TellCb};
    int r = d->api_->ov_open_callbacks(file, d->vf_.get(), nullptr, 0, callbacks);
    if (openResult)
        *openResult = r;
    if (r < 0) {
        // A failed open has cleared the decoder state itself.
        d->vf_.reset();
        // The close callback does nothing, so the file is closed here.
        std::fclose(file);
        return nullptr;
    }
    // From here the destructor clears the decoder state and closes the file, including on the null
    // return just below.
    d->file_ = file;
    const vorbis_info* info = CurrentInfo(*d->vf_);
    if (!info || info->channels < 1 || info->rate < 1)
        return nullptr;
    d->channels_ = info->channels;
    d->rate_ = info->rate;
    return d;
}

OggDecoder::~OggDecoder() {
    if (vf_)
        api_->ov_clear(vf_.get());
    if (file_)
        std::fclose(file_);
}

long OggDecoder::Read(uint8_t* dst, size_t bytes) {
    // ov_read takes an int length, so requests are capped at INT_MAX.
    const int want = static_cast<int>(bytes < INT_MAX ? bytes : INT_MAX);
    // A long run of holes is damage, not music.
    for (int holes = 0; holes < 64; ++holes) {
        int section = 0;
        // Asks for little-endian, 16-bit, signed samples.
        long n = api_->ov_read(vf_.get(), reinterpret_cast<char*>(dst), want, 0, 2, 1, &section);
        if (n == OV_HOLE)
            continue;
        if (n <= 0)
            return n;
        const vorbis_info* info = CurrentInfo(*vf_);
        // A later link with another channel count or rate ends the stream, since the Format was
        // fixed at open.
        if (!info || info->channels != channels_ || info->rate != rate_)
            return 0;
        return n;
    }
    return OV_EBADLINK;
}

bool OggDecoder::Rewind() {
    return api_->ov_pcm_seek(vf_.get(), 0) == 0;
}

bool DecodeOggFile(const std::string& path, const std::string& library, Format& format,
                   std::vector<uint8_t>& pcm, size_t maxFrames) {
    auto api = LoadVorbis(library);
    if (!api)
        return false;
    auto decoder = OggDecoder::Open(std::move(api), regular_file::OpenStream(path));
    if (!decoder)
        return false;
    format = {decoder->Channels(), static_cast<int>(decoder->Rate()), 16};
    if (!format.Playable())
        return false;
    const size_t align = static_cast<size_t>(format.BlockAlign());
    // maxFrames bounds memory; 0 gives an empty result and false.
    const size_t limit = maxFrames * align;
    pcm.clear();
    uint8_t chunk[16384];
    while (pcm.size() < limit) {
        // Never asks past the limit, so pcm holds at most limit bytes.
        long n = decoder->Read(chunk, std::min(sizeof chunk, limit - pcm.size()));
        if (n <= 0)
            break; // damage after the start keeps what decoded before it
        pcm.insert(pcm.end(), chunk, chunk + n);
    }
    // Drops a trailing partial frame.
    pcm.resize(pcm.size() - pcm.size() % align);
    return !pcm.empty();
}

} // namespace audio
