// Pack archives ("MPX"): one file with a directory of named entries, each
// compressed with zlib or LZO1X, optionally guarded by a password.
//
// Layout (little-endian):
//   "MPX", password length L, L scrambled password bytes, method (0 zlib,
//   1 LZO1X), entry count N (uint16), directory offset (uint32);
//   at the directory: N names (length byte + scrambled bytes), then N
//   12-byte records rqPackEntry.
//
// One archive is open at a time and cached until another name is used.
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
    PackStream() = default;
    PackStream(std::unique_ptr<uint8_t[]> data, size_t size)
        : data_(std::move(data)), size_(size) {}

    const uint8_t* Data() const { return data_.get(); }
    uint8_t* Data() { return data_.get(); }
    size_t Size() const { return size_; }
    size_t Position() const { return pos_; }
    void Seek(size_t pos) { pos_ = pos < size_ ? pos : size_; }
    // Copies up to count bytes; returns how many were copied.
    size_t Read(void* dst, size_t count);

private:
    std::unique_ptr<uint8_t[]> data_;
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

// Decodes packed bytes; never produces more than unpackedSize bytes. A damaged
// stream yields what decoded before the damage. Unknown methods yield nothing.
size_t PackDecode(uint8_t method, const uint8_t* packed, size_t packedSize, uint8_t* target,
                  size_t unpackedSize);

// Engine shutdown (rqPackReset(false)): releases the loaded data, the open
// archive and the password.
void PackShutdown();
