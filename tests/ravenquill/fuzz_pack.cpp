// Archives from outside: open, list, look up and decode every entry.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "log_capture.h"

#include "rqPack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/rqmedia_pack_fuzz." + std::to_string(getpid()) + ".mpx";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    rqPackReset(0);
    std::string list = rqPackGetFileList(path.c_str(), '\n');
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        std::string name = list.substr(start, end - start);
        uint32_t n = 0;
        rqPackLoadInMem(path.c_str(), name.c_str(), &n, nullptr);
        rqPackReset(1);
        start = end + 1;
    }
    rqPackReset(0);
    testlog::Take();
    return 0;
}
