#include "rqVorbisSound.h"

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio.h"
#include "regular_file.h"
#include "rqDirectSound.h"
#include "rqFiles.h"
#include "vorbis.h"

namespace {

struct rqOggSound {
    bool Loaded = false;
    std::thread Thread;
    std::unique_ptr<audio::OggDecoder> Decoder; // reads the track's file, which it owns
    uint32_t WriteOffset = 0;
    bool Loop = false;
    std::shared_ptr<audio::Buffer> Buffer;
    bool Stopped = false;
    bool EndOfData = false;
};

// The decoder library's name: RAVENQUILL_VORBISFILE when set, so a machine
// (or a test) can point it elsewhere.
std::string DefaultLibraryName() {
    const char* env = std::getenv("RAVENQUILL_VORBISFILE");
    return env && *env ? env : audio::kVorbisFileLibrary;
}

struct OggModule {
    std::string libraryName = DefaultLibraryName();
    std::shared_ptr<const audio::VorbisApi> api; // set while the libraries count as loaded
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

// Fills one region from the decoder; at the end of the track a looping stream
// rewinds and goes on filling, a non-looping one fills the rest with silence.
// Called with the mutex held.
void FillRegion(rqOggSound& s, uint8_t* p, size_t n) {
    size_t got = 0;
    bool rewound = false;
    while (got < n) {
        // The decoder is asked even after the end: a track that ran out and
        // is played again with looping starts over.
        long r = s.Decoder->Read(p + got, n - got);
        if (r > 0) {
            got += static_cast<size_t>(r);
            rewound = false;
            continue;
        }
        if (r == 0 && s.Loop && !rewound) {
            s.Decoder->Rewind();
            rewound = true; // an empty track must not spin here
            continue;
        }
        if (!s.Loop || r < 0)
            s.EndOfData = true;
        std::memset(p + got, 0, n - got);
        break;
    }
}

bool FillSpan(rqOggSound& s, size_t offset, size_t bytes) {
    uint8_t *p1 = nullptr, *p2 = nullptr;
    size_t n1 = 0, n2 = 0;
    if (!s.Buffer->Lock(offset, bytes, &p1, &n1, &p2, &n2)) {
        rq::Log(rq::LogError, "Ogg Vorbis: Can't Lock Sound Buffer");
        return false;
    }
    FillRegion(s, p1, n1);
    if (p2 && n2)
        FillRegion(s, p2, n2);
    s.Buffer->Unlock();
    return true;
}

// Refills from WriteOffset up to the play cursor, both taken modulo the
// buffer's size. Called with the mutex held.
void Refill(rqOggSound& s) {
    if (!s.Buffer || !s.Buffer->Restore())
        return;
    const uint32_t size = static_cast<uint32_t>(s.Buffer->Size());
    const uint32_t play = static_cast<uint32_t>(s.Buffer->GetCurrentPosition() % size);
    const uint32_t from = s.WriteOffset % size;
    uint32_t span;
    if (from < play)
        span = play - from;
    else if (from > play)
        span = size - from + play;
    else
        return;
    // A span that could not be filled is tried again by the next refill.
    if (FillSpan(s, from, span))
        s.WriteOffset = play;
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
    s.Decoder.reset();
    s.Loaded = false;
}

bool Ready() {
    return M().api && M().sound && M().sound->Loaded;
}

// An open that failed because the name leads to no regular file, rather than
// because the file there cannot be read.
bool NameFindsNoFile(int error) {
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG ||
           error == EISDIR || error == EINVAL;
}

} // namespace

void OggSetLibraryName(const char* name) {
    M().libraryName = name ? name : "";
}

const std::string& OggLibraryName() {
    return M().libraryName;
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
    if (m.api)
        return;
    m.api = audio::LoadVorbis(m.libraryName);
    if (!m.api) {
        rq::Log(rq::LogError,
                "Ogg Vorbis: Libraries (ogg.dll, vorbis.dll, vorbisfile.dll) Not Found!");
        return;
    }
    rq::Log(rq::LogStep, "Ogg Vorbis: Libraries Loaded Successfully");
    m.sound = std::make_unique<rqOggSound>();
}

void OggFree() {
    OggModule& m = M();
    if (!m.api)
        return;
    ReleaseTrack();
    m.sound.reset();
    m.api.reset();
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
        if (!SoundInitialised() || !m.api || !m.sound)
            return 0;
        std::string file = fileArg ? fileArg : "";
        ReleaseTrack();
        // Only a regular file is opened: a FIFO or a device is not found,
        // like a folder, and never blocks the game.
        FILE* probe = regular_file::OpenStream(rq::SystemPath(file));
        if (!probe) {
            if (NameFindsNoFile(errno))
                rq::Log(rq::LogError, "Ogg Vorbis: File Not Found - \"" + file + "\"");
            else
                rq::Log(rq::LogError, "Ogg Vorbis: Can't Read File - \"" + file + "\"");
            return 0;
        }
        std::lock_guard<std::mutex> lock(m.mutex);
        rqOggSound& s = *m.sound;
        s = rqOggSound{};
        s.Decoder = audio::OggDecoder::Open(m.api, probe);
        if (!s.Decoder) {
            rq::Log(rq::LogError,
                    "Ogg Vorbis: Fatal Error \"ov_open_callbacks\" File - \"" + file + "\"");
            return 0;
        }
        s.Buffer = audio::SharedMixer().CreateBuffer(
            audio::Format{s.Decoder->Channels(), static_cast<int>(s.Decoder->Rate()), 16},
            kOggBufferBytes);
        if (!s.Buffer) {
            rq::Log(rq::LogError, "Ogg Vorbis: Can't Create Sound Buffer");
            s.Decoder.reset();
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
                s.Decoder->Rewind();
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
