// Ogg files from outside through the streaming music: load, play looping or
// once, refills across several turns of the buffer, pause, play on, stop.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio.h"
#include "log_capture.h"
#include "rqDirectSound.h"
#include "rqVorbisSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/rqmedia_ogg_fuzz." + std::to_string(getpid()) + ".ogg";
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
    if (rqOggLoad(path.c_str())) {
        std::vector<int16_t> out(2 * 4096);
        rqOggPlay(size > 0 && (data[size - 1] & 1));
        for (int i = 0; i < 12; ++i) {
            audio::SharedMixer().Mix(out.data(), 4096);
            OggRefillNow();
        }
        rqOggPause();
        rqOggPlay(1);
        audio::SharedMixer().Mix(out.data(), 4096);
        OggRefillNow();
        rqOggStop();
    }
    testlog::Take();
    return 0;
}
