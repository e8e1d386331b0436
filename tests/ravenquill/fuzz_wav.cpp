// WAV samples from outside: header checks and buffer creation.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_input.h"
#include "log_capture.h"

#include "audio.h"
#include "rqDirectSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzInputFile input("wav");
    // Runs once per process: output goes to the null device before the sound system starts, and if
    // start-up fails every input is skipped.
    static const bool ready = [] {
        audio::SetNullOutput(true);
        return rqSoundInit(3) != 0;
    }();
    if (!ready)
        return 0;
    const char* path = input.Write(data, size);
    if (!path)
        return 0;
    uint16_t id = rqSoundLoad(nullptr, path);
    if (id != kNoSound) {
        rqSoundPlay(id, 0);
        std::vector<int16_t> out(512);
        audio::SharedMixer().Mix(out.data(), 256);
        rqSoundFree(id);
        SoundMaintain(0);
    }
    // Reading the log also empties it, so it stays small across runs.
    testlog::Take();
    return 0;
}
