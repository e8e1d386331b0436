// Any bytes through the RIFF WAVE reader.
#include <cstddef>
#include <cstdint>

#include "DAudio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TWaveData wave;
    if (DecodeWave(data, size, wave)) {
        volatile size_t sink = wave.Data.size();
        (void)sink;
    }
    return 0;
}
