// Small in-memory inputs for the image-format tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "dexception.h"
#include "dstream.h"
#include "dtexture2d.h"

using Bytes = std::vector<uint8_t>;

// Exactly the given bytes, read-only and without seeking (the base Seek is
// fatal), so a format reached through it proves the rewinder did the rewinding.
struct TBytesStream : TStream {
    Bytes FBytes;
    size_t FPos = 0;
    int FReads = 0;
    explicit TBytesStream(Bytes bytes) : FBytes(std::move(bytes)) {
        Init();
        FReadable = true;
    }
    int32_t Read(void* buffer, int32_t count) override {
        ++FReads;
        size_t n = std::min(size_t(count), FBytes.size() - FPos);
        if (buffer && n)
            std::memcpy(buffer, FBytes.data() + FPos, n);
        FPos += n;
        return int32_t(n);
    }
    bool Eof() override { return FPos >= FBytes.size(); }
    int64_t GetPosition() override { return int64_t(FPos); }
    int64_t GetSize() override { return int64_t(FBytes.size()); }
};

inline void Add16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void Add32(Bytes& b, uint32_t v) {
    Add16(b, v & 0xFFFF);
    Add16(b, v >> 16);
}

inline void Append(Bytes& b, std::initializer_list<uint8_t> more) {
    for (uint8_t v : more) // (insert of a list trips a false array-bounds warning of g++ 12)
        b.push_back(v);
}

constexpr uint32_t WHITE = PackTexel(255, 255, 255, 255);
constexpr uint32_t CLEAR = PackTexel(0, 0, 0, 0);
constexpr uint32_t RED = PackTexel(255, 0, 0, 255);
constexpr uint32_t GREEN = PackTexel(0, 255, 0, 255);
constexpr uint32_t BLUE = PackTexel(0, 0, 255, 255);

inline const TTexture2dRgba& AsRgba(const std::unique_ptr<TTexture2d>& image) {
    return dynamic_cast<const TTexture2dRgba&>(*image);
}

// Runs fn with fatal reports turned into EFatalError; returns the message, or
// "" when nothing was fatal.
template <typename F> std::string FatalMessage(F&& fn) {
    TFatalTrap trap;
    try {
        fn();
    } catch (const EFatalError& e) {
        return e.Message();
    }
    return "";
}

inline const char* const SHORT_READ = "TStream.ReadBuffer has not read specified byte size";
