// Music files from outside through MCI: the WAV and Ogg Vorbis decoders
// chosen by the file's first bytes, played, looped on the end notice, stopped.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio.h"
#include "fuzz_input.h"
#include "log_capture.h"
#include "rqMCI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzInputFile input("mci");
    audio::SetNullOutput(true);
    const char* path = input.Write(data, size);
    if (!path)
        return 0;
    rqMCIPlayFile(path, 1);
    if (MciDevice() != 0) {
        std::vector<int16_t> out(2 * 4096);
        for (int i = 0; i < 6; ++i) {
            audio::SharedMixer().Mix(out.data(), 4096);
            MciPoll(); // replays a looping file that ended
        }
    }
    rqMCIStop();
    testlog::Take();
    return 0;
}
