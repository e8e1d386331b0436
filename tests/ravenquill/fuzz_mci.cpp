// Music files from outside through MCI: the WAV and Ogg Vorbis decoders
// chosen by the file's first bytes, played, looped on the end notice, stopped.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio.h"
#include "log_capture.h"
#include "rqMCI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/rqmedia_mci_fuzz." + std::to_string(getpid()) + ".mus";
    static const bool ready = [] {
        audio::SetNullOutput(true);
        return true;
    }();
    (void)ready;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    rqMCIPlayFile(path.c_str(), 1);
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
