// Fuzz inputs for readers that take a file name: each input is written to one
// file of the process (named by tag), removed when the process ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

class FuzzInputFile {
public:
    explicit FuzzInputFile(const std::string& tag)
        : path_("/tmp/rqmedia_" + tag + "_fuzz." + std::to_string(getpid())) {}
    ~FuzzInputFile() { std::remove(path_.c_str()); }
    // The file's name, or null when it could not be written.
    const char* Write(const uint8_t* data, size_t size) const {
        FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f)
            return nullptr;
        bool ok = std::fwrite(data, 1, size, f) == size;
        ok = std::fclose(f) == 0 && ok;
        return ok ? path_.c_str() : nullptr;
    }

private:
    std::string path_;
};
