// Streams of every kind the reader treats differently, all over the same bytes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "dstreamfile.h"
#include "dstreammem.h"
#include "dstreamrewinder.h"

enum class Source { Memory, File, Other };

inline const char* SourceName(Source s) {
    return s == Source::Memory ? "memory" : s == Source::File ? "file" : "rewinder";
}

// Owns the stream and what it reads from.
class TestSource {
public:
    TestSource(Source kind, const std::string& bytes) : FBytes(bytes) {
        // The memory stream covers one byte behind the size it is given: give one
        // less so every kind sees exactly the same bytes.
        switch (kind) {
        case Source::Memory:
            FStream = TStreamMem::Create(FBytes.data(), int64_t(FBytes.size()) - 1, false);
            break;
        case Source::File: {
            static int counter = 0;
            FPath = (std::filesystem::temp_directory_path() /
                     ("json_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter)))
                        .string();
            std::ofstream(FPath, std::ios::binary) << FBytes;
            FStream = TStreamFile::Create(FPath, FM_READ);
            break;
        }
        case Source::Other:
            FStream = TStreamRewinder::Create(
                TStreamMem::Create(FBytes.data(), int64_t(FBytes.size()) - 1, false), true);
            break;
        }
    }
    ~TestSource() {
        TObject::Free(FStream);
        if (!FPath.empty())
            std::remove(FPath.c_str());
    }
    TestSource(const TestSource&) = delete;
    TestSource& operator=(const TestSource&) = delete;
    PStream Stream() const { return FStream; }

private:
    std::string FBytes;
    std::string FPath;
    PStream FStream = nullptr;
};
