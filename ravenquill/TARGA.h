// The TGA reader: Truevision images (types 1, 2, 3, 9, 10, 11) decoded into a
// tightly packed buffer with the top row first. 32-bit images give B, G, R, A
// per pixel; every other depth is converted to B, G, R (depth 24).
//
// Images are taken as stored bottom-up: every image is flipped, whatever the
// descriptor's origin bit says, as the engine's data has always relied on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rq {

#pragma pack(push, 1)
struct TgaHeader {
    uint8_t idLength;
    uint8_t colorMapType;
    uint8_t imageType;
    uint16_t colorMapFirst;
    uint16_t colorMapLength;
    uint8_t colorMapEntrySize;
    uint16_t xOrigin;
    uint16_t yOrigin;
    uint16_t width;
    uint16_t height;
    uint8_t pixelDepth; // 24 after a conversion
    uint8_t descriptor;
};
#pragma pack(pop)
static_assert(sizeof(TgaHeader) == 18);

struct TgaImage {
    TgaHeader header{};
    std::vector<uint8_t> pixels; // empty when no pixels were produced
};

// Decodes a whole TGA file held in memory. False for short or damaged data,
// colour-mapped images without a 24-bit map, indices past the map, and the
// type/depth combinations that have no decoding; then no pixels are left.
bool TgaDecode(const uint8_t* data, size_t size, TgaImage& out);

// Reads a file from disk or, with an archive, the archive's entry, then
// decodes it. Throws when the archive cannot be opened.
bool TgaRead(const char* archive, const char* fileName, TgaImage& out);

} // namespace rq
