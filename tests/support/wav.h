// Builds canonical 44-byte-header WAV files for tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// These are the fmt chunk fields, and tag 1 means integer PCM. bits is divided by 8 for the block
// alignment, so a value such as 12 counts as one byte.
struct WavSpec {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
};

// Appends the low bytes of x, least significant first. For example, x = 0x1234 with bytes = 2
// gives 0x34 and then 0x12.
inline void PutLe(std::vector<uint8_t>& v, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

inline std::vector<uint8_t> MakeWav(const WavSpec& w, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> v;
    v.reserve(44 + data.size());
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<uint8_t>(t[i]));
    };
    // Block alignment is the number of bytes per frame: 2 channels of 16 bits give 4. The byte
    // rate below is rate times that, 176400 at 44100 Hz.
    uint16_t align = static_cast<uint16_t>(w.channels * (w.bits / 8));
    tag("RIFF");
    // The RIFF size counts everything after this field: 4 bytes for WAVE, 24 for the fmt chunk and
    // 8 for the data header, hence 36 plus the data.
    PutLe(v, static_cast<uint32_t>(36 + data.size()), 4);
    tag("WAVE");
    tag("fmt ");
    PutLe(v, 16, 4);
    PutLe(v, w.tag, 2);
    PutLe(v, w.channels, 2);
    PutLe(v, w.rate, 4);
    PutLe(v, w.rate * align, 4);
    PutLe(v, align, 2);
    PutLe(v, w.bits, 2);
    tag("data");
    PutLe(v, static_cast<uint32_t>(data.size()), 4);
    for (uint8_t b : data)
        v.push_back(b);
    return v;
}

inline std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> v;
    // Each sample is stored as its two's-complement bit pattern, low byte first.
    for (int16_t s : samples)
        PutLe(v, static_cast<uint16_t>(s), 2);
    return v;
}
