// WAV samples from outside: header checks and buffer creation.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "log_capture.h"

#include "audio.h"
#include "rqDirectSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/rqmedia_wav_fuzz." + std::to_string(getpid()) + ".wav";
    static const bool ready = [] {
        audio::SetNullOutput(true);
        return rqSoundInit(3) != 0;
    }();
    if (!ready)
        return 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    uint16_t id = rqSoundLoad(nullptr, path.c_str());
    if (id != kNoSound) {
        rqSoundPlay(id, 0);
        std::vector<int16_t> out(512);
        audio::SharedMixer().Mix(out.data(), 256);
        rqSoundFree(id);
        SoundMaintain(0);
    }
    testlog::Take();
    return 0;
}
