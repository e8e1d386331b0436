#include "rqVorbisSound.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio.h"
#include "rqDirectSound.h"
#include "rqFiles.h"

namespace {

using OvClear = int (*)(OggVorbis_File*);
using OvOpenCallbacks = int (*)(void*, OggVorbis_File*, const char*, long, ov_callbacks);
using OvPcmSeek = int (*)(OggVorbis_File*, ogg_int64_t);
using OvRead = long (*)(OggVorbis_File*, char*, int, int, int, int, int*);

struct rqOggSound {
    bool Loaded = false;
    std::thread Thread;
    FILE* File = nullptr;
    std::unique_ptr<OggVorbis_File> Decoder;
    uint32_t WriteOffset = 0;
    bool Loop = false;
    std::shared_ptr<audio::Buffer> Buffer;
    bool Stopped = false;
    bool EndOfData = false;
};

struct OggModule {
    std::string libraryName = "libvorbisfile.so.3";
    bool librariesLoaded = false;
    void* handle = nullptr;
    OvClear ov_clear = nullptr;
    OvOpenCallbacks ov_open_callbacks = nullptr;
    OvPcmSeek ov_pcm_seek = nullptr;
    OvRead ov_read = nullptr;
    std::unique_ptr<rqOggSound> sound;
    // Guards the stream record against the streaming thread.
    std::mutex mutex;
    std::condition_variable wake;
    bool stopRequested = false; // guarded by mutex
};

OggModule& M() {
    // Never destroyed: a host that exits without the engine's shutdown must
    // not end on a streaming thread that was never joined.
    static OggModule* module = new OggModule;
    return *module;
}

// Decoder callbacks over the track's file.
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

// Fills one region from the decoder; at the end of the track a looping stream
// rewinds and goes on filling, a non-looping one fills the rest with silence.
// Called with the mutex held.
void FillRegion(rqOggSound& s, uint8_t* p, size_t n) {
    OggModule& m = M();
    size_t got = 0;
    bool rewound = false;
    while (got < n) {
        int section = 0;
        // The decoder is asked even after the end: a track that ran out and
        // is played again with looping starts over.
        long r = m.ov_read(s.Decoder.get(), reinterpret_cast<char*>(p + got),
                           static_cast<int>(n - got), 0, 2, 1, &section);
        if (r == OV_HOLE)
            continue;
        if (r > 0) {
            got += static_cast<size_t>(r);
            rewound = false;
            continue;
        }
        if (r == 0 && s.Loop && !rewound) {
            m.ov_pcm_seek(s.Decoder.get(), 0);
            rewound = true; // an empty track must not spin here
            continue;
        }
        if (!s.Loop || r < 0)
            s.EndOfData = true;
        std::memset(p + got, 0, n - got);
        break;
    }
}

void FillSpan(rqOggSound& s, size_t offset, size_t bytes) {
    uint8_t *p1 = nullptr, *p2 = nullptr;
    size_t n1 = 0, n2 = 0;
    if (!s.Buffer->Lock(offset, bytes, &p1, &n1, &p2, &n2))
        return;
    FillRegion(s, p1, n1);
    if (p2 && n2)
        FillRegion(s, p2, n2);
    s.Buffer->Unlock();
}

// Refills from WriteOffset up to the play cursor. Called with the mutex held.
void Refill(rqOggSound& s) {
    if (!s.Buffer || !s.Buffer->Restore())
        return;
    uint32_t size = static_cast<uint32_t>(s.Buffer->Size());
    uint32_t play = static_cast<uint32_t>(s.Buffer->GetCurrentPosition());
    uint32_t span;
    if (s.WriteOffset < play)
        span = play - s.WriteOffset;
    else if (s.WriteOffset > play)
        span = size - s.WriteOffset + play;
    else
        return;
    uint32_t from = s.WriteOffset;
    s.WriteOffset = play;
    FillSpan(s, from, span);
}

void StreamThread() {
    OggModule& m = M();
    std::unique_lock<std::mutex> lock(m.mutex);
    while (!m.stopRequested && m.sound && m.sound->Buffer && m.sound->Buffer->IsPlaying()) {
        Refill(*m.sound);
        m.wake.wait_for(lock, std::chrono::milliseconds(kOggRefillMs),
                        [&] { return m.stopRequested; });
    }
}

// Asks the thread to end and waits for it without holding the mutex.
void JoinThread() {
    OggModule& m = M();
    if (!m.sound || !m.sound->Thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        m.stopRequested = true;
    }
    m.wake.notify_all();
    m.sound->Thread.join();
    std::lock_guard<std::mutex> lock(m.mutex);
    m.stopRequested = false;
}

void StopTrack() {
    OggModule& m = M();
    JoinThread();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.sound->Buffer) {
        m.sound->Buffer->Stop();
        m.sound->Buffer->SetCurrentPosition(0);
    }
    m.sound->Stopped = true;
    m.sound->EndOfData = true;
}

// Ends the thread and frees the buffer, the decoder and the file.
void ReleaseTrack() {
    OggModule& m = M();
    if (!m.sound)
        return;
    if (m.sound->Loaded)
        StopTrack();
    JoinThread();
    std::lock_guard<std::mutex> lock(m.mutex);
    rqOggSound& s = *m.sound;
    s.Buffer.reset();
    if (s.Decoder) {
        if (s.Loaded)
            m.ov_clear(s.Decoder.get());
        s.Decoder.reset();
    }
    if (s.File)
        std::fclose(s.File);
    s.File = nullptr;
    s.Loaded = false;
}

bool Ready() {
    return M().librariesLoaded && M().sound && M().sound->Loaded;
}

} // namespace

void OggSetLibraryName(const char* name) {
    M().libraryName = name ? name : "";
}

int32_t OggAttenuation(uint8_t volume) {
    int v = static_cast<int8_t>(volume);
    v = v < 0 ? 0 : (v > 100 ? 100 : v);
    if (v == 0)
        return audio::kSilence;
    return static_cast<int32_t>(std::trunc(3322.0 * std::log10(v / 100.0)));
}

void OggLoadLibraries() {
    OggModule& m = M();
    if (m.librariesLoaded)
        return;
    m.handle = ::dlopen(m.libraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m.handle) {
        rq::Log(rq::LogError,
                "Ogg Vorbis: Libraries (ogg.dll, vorbis.dll, vorbisfile.dll) Not Found!");
        return;
    }
    m.ov_clear = reinterpret_cast<OvClear>(::dlsym(m.handle, "ov_clear"));
    m.ov_open_callbacks = reinterpret_cast<OvOpenCallbacks>(::dlsym(m.handle, "ov_open_callbacks"));
    m.ov_pcm_seek = reinterpret_cast<OvPcmSeek>(::dlsym(m.handle, "ov_pcm_seek"));
    m.ov_read = reinterpret_cast<OvRead>(::dlsym(m.handle, "ov_read"));
    if (!m.ov_clear || !m.ov_open_callbacks || !m.ov_pcm_seek || !m.ov_read) {
        ::dlclose(m.handle);
        m.handle = nullptr;
        return;
    }
    m.librariesLoaded = true;
    rq::Log(rq::LogStep, "Ogg Vorbis: Libraries Loaded Successfully");
    m.sound = std::make_unique<rqOggSound>();
}

void OggFree() {
    OggModule& m = M();
    if (!m.librariesLoaded)
        return;
    ReleaseTrack();
    m.sound.reset();
    ::dlclose(m.handle);
    m.handle = nullptr;
    m.librariesLoaded = false;
}

bool OggLoaded() {
    return Ready();
}

void OggRefillNow() {
    if (!Ready())
        return;
    std::lock_guard<std::mutex> lock(M().mutex);
    Refill(*M().sound);
}

RQ_API rqBool rqOggLoad(const char* fileArg) {
    try {
        OggModule& m = M();
        if (!SoundInitialised() || !m.librariesLoaded || !m.sound)
            return 0;
        std::string file = fileArg ? fileArg : "";
        ReleaseTrack();
        std::string path = rq::SystemPath(file);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            rq::Log(rq::LogError, "Ogg Vorbis: File Not Found - \"" + file + "\"");
            return 0;
        }
        FILE* probe = std::fopen(path.c_str(), "rb");
        if (!probe) {
            rq::Log(rq::LogError, "Ogg Vorbis: Can't Read File - \"" + file + "\"");
            return 0;
        }
        std::lock_guard<std::mutex> lock(m.mutex);
        rqOggSound& s = *m.sound;
        s = rqOggSound{};
        s.File = probe;
        s.Decoder = std::make_unique<OggVorbis_File>();
        std::memset(s.Decoder.get(), 0, sizeof(OggVorbis_File));
        ov_callbacks callbacks{ReadCb, SeekCb, CloseCb, TellCb};
        if (m.ov_open_callbacks(s.File, s.Decoder.get(), nullptr, 0, callbacks) < 0) {
            rq::Log(rq::LogError,
                    "Ogg Vorbis: Fatal Error \"ov_open_callbacks\" File - \"" + file + "\"");
            s.Decoder.reset();
            std::fclose(s.File);
            s.File = nullptr;
            return 0;
        }
        vorbis_info* info = s.Decoder->vi;
        if (info && info->channels > 0 && info->rate > 0)
            s.Buffer = audio::SharedMixer().CreateBuffer(
                audio::Format{info->channels, static_cast<int>(info->rate), 16}, kOggBufferBytes);
        if (!s.Buffer) {
            rq::Log(rq::LogError, "Ogg Vorbis: Can't Create Sound Buffer");
            m.ov_clear(s.Decoder.get());
            s.Decoder.reset();
            std::fclose(s.File);
            s.File = nullptr;
            return 0;
        }
        s.Loaded = true;
        rq::Log(rq::LogStep, "Ogg Vorbis: Load Successful - \"" + file + "\"");
        return 1;
    } catch (...) {
        return 0;
    }
}

RQ_API void rqOggPlay(rqBool loop) {
    try {
        if (!Ready())
            return;
        OggModule& m = M();
        if (m.sound->Buffer->IsPlaying())
            StopTrack();
        JoinThread(); // a thread that ended after a pause
        {
            std::lock_guard<std::mutex> lock(m.mutex);
            rqOggSound& s = *m.sound;
            if (s.Stopped) {
                m.ov_pcm_seek(s.Decoder.get(), 0);
                s.Stopped = false;
                s.EndOfData = false;
            }
            s.Loop = loop != 0;
            s.WriteOffset = 0;
            FillSpan(s, 0, s.Buffer->Size());
            s.Buffer->SetCurrentPosition(0);
            s.Buffer->Play(true);
        }
        m.sound->Thread = std::thread(StreamThread);
    } catch (...) {
    }
}

RQ_API void rqOggStop() {
    try {
        if (Ready())
            StopTrack();
    } catch (...) {
    }
}

// The buffer is replaced only on this thread and guards its own state, so
// these calls do not wait for a refill that the streaming thread is decoding.
RQ_API void rqOggPause() {
    if (!Ready())
        return;
    M().sound->Buffer->Stop();
}

RQ_API rqBool rqOggIsPlaying() {
    if (!Ready())
        return 0;
    return M().sound->Buffer->IsPlaying() ? 1 : 0;
}

RQ_API void rqOggSetVolume(uint8_t volume) {
    if (!Ready())
        return;
    M().sound->Buffer->SetVolume(OggAttenuation(volume));
}
