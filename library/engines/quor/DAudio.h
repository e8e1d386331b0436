// Sound service of the Quor engine: short WAV sounds played through OpenAL.
//
// OpenAL is loaded by file name when the first sound is loaded, or when the
// program opens the service itself ("libopenal.so.1", or the file named by the
// environment variable QUOR_OPENAL_LIBRARY, which tests point elsewhere), so a
// program that plays nothing never touches the sound device. Without the
// library, or without a playback device, every operation is a no-op and sounds
// stay zero. OpenAL's own log and the sound system's error lines stay off
// unless ALSOFT_LOGLEVEL asks for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// OpenAL buffer and source names; zero means "none".
struct TSound {
    uint32_t Buffer = 0;
    uint32_t Id = 0;
};

// OpenAL sample formats produced by the WAV reader.
enum : int32_t {
    WAVE_FORMAT_MONO8 = 0x1100,
    WAVE_FORMAT_MONO16 = 0x1101,
    WAVE_FORMAT_STEREO8 = 0x1102,
    WAVE_FORMAT_STEREO16 = 0x1103,
};

struct TWaveData {
    int32_t Format = 0; // one of WAVE_FORMAT_*
    int32_t Frequency = 0;
    std::vector<uint8_t> Data; // samples as stored: 8-bit unsigned or 16-bit little-endian
};

// RIFF WAVE reader: PCM, 8 or 16 bits, mono or stereo; chunks other than "fmt "
// and "data" are skipped. A data chunk longer than the file is cut to the whole
// sample frames present. False for anything else.
bool DecodeWave(const uint8_t* data, size_t size, TWaveData& out);
bool LoadWaveFile(const std::string& fileName, TWaveData& out);

class TAudio {
public:
    static constexpr const char* DEFAULT_LIBRARY = "libopenal.so.1";
    static constexpr const char* LIBRARY_ENV = "QUOR_OPENAL_LIBRARY";

    TAudio(); // opens nothing yet
    virtual ~TAudio();
    TAudio(const TAudio&) = delete;
    TAudio& operator=(const TAudio&) = delete;

    // One buffer filled from the WAV file and one source playing it, not looping.
    // Prints "\nFileName: <name>\n" once the buffer exists.
    TSound LoadSound(const std::string& fileName);
    // Starts the sound from the beginning (restarts it when it is playing).
    void Play(const TSound& sound);
    bool IsPlaying(const TSound& sound);
    // Deletes the source and the buffer and zeroes the sound.
    void FreeSound(TSound& sound);

    // Loads the library, opens the default device and makes a context
    // current, once; true when that worked (now or before).
    bool Open();
    // True when OpenAL was loaded and a context is current.
    bool Ready() const;

private:
    struct TAl;
    std::unique_ptr<TAl> FAl;
    bool FOpened = false; // Open has run
    bool FQuiet = true;   // nobody asked for OpenAL's log
};
