// Ogg files from outside through the streaming music: load, play looping or
// once, refills across several turns of the buffer, pause, play on, stop.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio.h"
#include "fuzz_input.h"
#include "log_capture.h"
#include "rqDirectSound.h"
#include "rqVorbisSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzInputFile input("ogg");
    static const bool ready = [] {
        audio::SetNullOutput(true);
        return rqSoundInit(3) != 0;
    }();
    if (!ready)
        return 0;
    const char* path = input.Write(data, size);
    if (!path)
        return 0;
    if (rqOggLoad(path)) {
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
