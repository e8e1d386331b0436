// Pack archives ("MPX"): one file with a directory of named entries, each
// compressed with zlib or LZO1X, optionally guarded by a password.
//
// Layout (little-endian):
//   "MPX", password length L, L scrambled password bytes, method (0 zlib,
//   1 LZO1X), entry count N (uint16), directory offset (uint32);
//   at the directory: N names (length byte + scrambled bytes), then N
//   12-byte records rqPackEntry.
//
// One archive is open at a time and cached until another name is used. It
// is read with positioned reads, never mapped: a file that shrinks while it
// is open gives short reads and logged failures. Entries decode in bounded
// chunks, so memory follows what the data holds, not what a header claims.
//
// Internal to the library: its exports are declared in ravenquill.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ravenquill.h"

// Shared by every writer and reader of the format: names and passwords are
// xor-ed with it byte by byte.
constexpr uint8_t kPackScrambleKey = 0x5D;

constexpr uint8_t kPackMethodZlib = 0;
constexpr uint8_t kPackMethodLzo = 1;

// Xor-scrambles text in place; applying it twice restores the text.
inline void PackScramble(std::string& text) {
    for (char& c : text)
        c = static_cast<char>(static_cast<uint8_t>(c) ^ kPackScrambleKey);
}

// A decoded entry: a read-only memory stream positioned at 0.
class PackStream {
public:
    struct Free {
        void operator()(uint8_t* p) const;
    };
    using Bytes = std::unique_ptr<uint8_t, Free>; // from malloc

    PackStream() = default;
    PackStream(Bytes data, size_t size) : data_(std::move(data)), size_(size) {}

    const uint8_t* Data() const { return data_.get(); }
    uint8_t* Data() { return data_.get(); }
    size_t Size() const { return size_; }
    size_t Position() const { return pos_; }
    void Seek(size_t pos) { pos_ = pos < size_ ? pos : size_; }
    // Copies up to count bytes; returns how many were copied.
    size_t Read(void* dst, size_t count);

private:
    Bytes data_;
    size_t size_ = 0;
    size_t pos_ = 0;
};

// Makes archive the open archive (cached by name, case-insensitively).
bool PackOpen(const char* archive);
// With entry: decodes that entry of the open archive (null when none is open).
// Otherwise opens archive (null on failure) and decodes the first entry whose
// name matches; an empty stream when nothing matches.
std::unique_ptr<PackStream> PackEntryStream(const char* archive, const char* name,
                                            const rqPackEntry* entry);

// Engine shutdown (rqPackReset(false)): releases the loaded data, the open
// archive and the password.
void PackShutdown();
