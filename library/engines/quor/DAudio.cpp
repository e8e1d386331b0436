#include "DAudio.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "regular_file.h"

namespace {

// The few OpenAL types and values the service needs; the library itself is
// bound by name at run time, so no OpenAL header or import library is involved.
using ALuint = unsigned int;
using ALint = int;
using ALenum = int;
using ALsizei = int;
struct ALCdevice;
struct ALCcontext;

constexpr ALenum AL_NO_ERROR = 0;
constexpr ALenum AL_LOOPING = 0x1007;
constexpr ALenum AL_BUFFER = 0x1009;
constexpr ALenum AL_SOURCE_STATE = 0x1010;
constexpr ALenum AL_PLAYING = 0x1012;

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// Whole files above this are not sounds this engine plays.
constexpr size_t MAX_WAVE_FILE = size_t(256) << 20;

} // namespace

bool DecodeWave(const uint8_t* data, size_t size, TWaveData& out) {
    out = TWaveData{};
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    // The RIFF size may claim less than the file holds (trailing bytes) or more
    // (a cut file); the smaller bound wins.
    uint64_t end = std::min<uint64_t>(size, uint64_t(Le32(data + 4)) + 8);
    uint64_t pos = 12;
    bool haveFormat = false, haveData = false;
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0;
    uint64_t dataPos = 0, dataSize = 0;
    while (pos + 8 <= end) {
        const uint8_t* chunk = data + pos;
        uint64_t chunkSize = Le32(chunk + 4);
        uint64_t body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || body + 16 > end)
                return false;
            const uint8_t* f = data + body;
            uint16_t tag = Le16(f);
            // WAVE_FORMAT_EXTENSIBLE names its real format in the sub-format GUID.
            if (tag == 0xFFFE && chunkSize >= 40 && body + 40 <= end)
                tag = Le16(f + 24);
            if (tag != 1)
                return false;
            channels = Le16(f + 2);
            rate = Le32(f + 4);
            bits = Le16(f + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            dataPos = body;
            dataSize = std::min<uint64_t>(chunkSize, end - body);
            haveData = true;
        }
        if (haveFormat && haveData)
            break;
        pos = body + chunkSize + (chunkSize & 1); // chunks are padded to even sizes
    }
    if (!haveFormat || !haveData)
        return false;
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate == 0 ||
        rate > 0x7FFFFFFF)
        return false;
    uint64_t frame = uint64_t(channels) * bits / 8;
    dataSize -= dataSize % frame;
    if (channels == 1)
        out.Format = bits == 8 ? WAVE_FORMAT_MONO8 : WAVE_FORMAT_MONO16;
    else
        out.Format = bits == 8 ? WAVE_FORMAT_STEREO8 : WAVE_FORMAT_STEREO16;
    out.Frequency = int32_t(rate);
    out.Data.assign(data + dataPos, data + dataPos + dataSize);
    return true;
}

bool LoadWaveFile(const std::string& fileName, TWaveData& out) {
    out = TWaveData{};
    // Only a regular file: a FIFO in its place would hold the game at start.
    std::string bytes;
    if (!regular_file::ReadAll(fileName, bytes, nullptr, MAX_WAVE_FILE) || bytes.empty())
        return false;
    return DecodeWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
}

struct TAudio::TAl {
    void* Lib = nullptr;
    ALCdevice* Device = nullptr;
    ALCcontext* Context = nullptr;

    ALCdevice* (*alcOpenDevice)(const char*) = nullptr;
    int (*alcCloseDevice)(ALCdevice*) = nullptr;
    ALCcontext* (*alcCreateContext)(ALCdevice*, const ALint*) = nullptr;
    int (*alcMakeContextCurrent)(ALCcontext*) = nullptr;
    void (*alcDestroyContext)(ALCcontext*) = nullptr;
    ALenum (*alGetError)() = nullptr;
    void (*alGenBuffers)(ALsizei, ALuint*) = nullptr;
    void (*alDeleteBuffers)(ALsizei, const ALuint*) = nullptr;
    void (*alBufferData)(ALuint, ALenum, const void*, ALsizei, ALsizei) = nullptr;
    void (*alGenSources)(ALsizei, ALuint*) = nullptr;
    void (*alDeleteSources)(ALsizei, const ALuint*) = nullptr;
    void (*alSourcei)(ALuint, ALenum, ALint) = nullptr;
    void (*alGetSourcei)(ALuint, ALenum, ALint*) = nullptr;
    void (*alSourcePlay)(ALuint) = nullptr;

    template <typename F> bool Bind(F& fn, const char* name) {
        fn = reinterpret_cast<F>(dlsym(Lib, name));
        return fn != nullptr;
    }

    bool Load(const char* file) {
        Lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (!Lib)
            return false;
        bool ok = Bind(alcOpenDevice, "alcOpenDevice") && Bind(alcCloseDevice, "alcCloseDevice") &&
                  Bind(alcCreateContext, "alcCreateContext") &&
                  Bind(alcMakeContextCurrent, "alcMakeContextCurrent") &&
                  Bind(alcDestroyContext, "alcDestroyContext") && Bind(alGetError, "alGetError") &&
                  Bind(alGenBuffers, "alGenBuffers") && Bind(alDeleteBuffers, "alDeleteBuffers") &&
                  Bind(alBufferData, "alBufferData") && Bind(alGenSources, "alGenSources") &&
                  Bind(alDeleteSources, "alDeleteSources") && Bind(alSourcei, "alSourcei") &&
                  Bind(alGetSourcei, "alGetSourcei") && Bind(alSourcePlay, "alSourcePlay");
        if (!ok) {
            dlclose(Lib);
            Lib = nullptr;
        }
        return ok;
    }
};

namespace {

// Takes the sound system's error lines (ALSA prints them on a machine
// without a sound card) when nobody asked for them.
extern "C" void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return;
    using THandler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto set = reinterpret_cast<int (*)(THandler)>(dlsym(lib, "snd_lib_error_set_handler"));
    if (set)
        set(&QuietAlsaErrors);
    // Stays loaded: OpenAL opens the same library and keeps the handler.
}

} // namespace

TAudio::TAudio() : FAl(std::make_unique<TAl>()) {
    // Made with the engine object, before any thread runs: the only safe
    // moment to touch the environment. OpenAL reads it when it is loaded.
    FQuiet = !std::getenv("ALSOFT_LOGLEVEL");
    if (FQuiet)
        setenv("ALSOFT_LOGLEVEL", "0", 0);
}

bool TAudio::Open() {
    if (FOpened)
        return Ready();
    FOpened = true;
    const char* name = std::getenv(LIBRARY_ENV);
    if (!name || !*name)
        name = DEFAULT_LIBRARY;
    if (!FAl->Load(name))
        return false;
    if (FQuiet)
        SilenceAlsa();
    FAl->Device = FAl->alcOpenDevice(nullptr);
    if (!FAl->Device)
        return false;
    FAl->Context = FAl->alcCreateContext(FAl->Device, nullptr);
    if (FAl->Context && !FAl->alcMakeContextCurrent(FAl->Context)) {
        FAl->alcDestroyContext(FAl->Context);
        FAl->Context = nullptr;
    }
    return Ready();
}

TAudio::~TAudio() {
    if (FAl->Context) {
        FAl->alcMakeContextCurrent(nullptr);
        FAl->alcDestroyContext(FAl->Context);
    }
    if (FAl->Device)
        FAl->alcCloseDevice(FAl->Device);
    // The library stays mapped: its own exit handlers may still run.
}

bool TAudio::Ready() const {
    return FAl->Context != nullptr;
}

TSound TAudio::LoadSound(const std::string& fileName) {
    TSound sound;
    if (!Open())
        return sound;
    // An error left behind by an earlier call must not fail this load.
    FAl->alGetError();
    FAl->alGenBuffers(1, &sound.Buffer);
    if (FAl->alGetError() != AL_NO_ERROR) {
        sound.Buffer = 0;
        return sound;
    }
    std::fputs("\nFileName: ", stdout);
    std::fputs(fileName.c_str(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);

    TWaveData wave;
    if (LoadWaveFile(fileName, wave) && wave.Data.size() <= size_t(INT32_MAX))
        FAl->alBufferData(sound.Buffer, wave.Format, wave.Data.data(), ALsizei(wave.Data.size()),
                          wave.Frequency);
    ALuint id = 0;
    FAl->alGetError();
    FAl->alGenSources(1, &id);
    if (FAl->alGetError() == AL_NO_ERROR && id != 0) {
        sound.Id = id;
        FAl->alSourcei(sound.Id, AL_LOOPING, 0);
        FAl->alSourcei(sound.Id, AL_BUFFER, ALint(sound.Buffer));
    }
    FAl->alGetError();
    return sound;
}

void TAudio::Play(const TSound& sound) {
    if (!Ready() || sound.Id == 0)
        return;
    FAl->alSourcePlay(sound.Id);
    FAl->alGetError();
}

bool TAudio::IsPlaying(const TSound& sound) {
    if (!Ready() || sound.Id == 0)
        return false;
    ALint state = 0;
    FAl->alGetSourcei(sound.Id, AL_SOURCE_STATE, &state);
    FAl->alGetError();
    return state == AL_PLAYING;
}

void TAudio::FreeSound(TSound& sound) {
    if (Ready()) {
        if (sound.Id)
            FAl->alDeleteSources(1, &sound.Id);
        if (sound.Buffer)
            FAl->alDeleteBuffers(1, &sound.Buffer);
        FAl->alGetError();
    }
    sound = TSound{};
}
