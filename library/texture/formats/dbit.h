// The engine's ".bit" images: a square two-colour bitmap, optionally run-length
// packed, optionally coloured and flood-filled from a list of points.
//
//   width, height, flags   three little-endian 32-bit words; square, power of two, 8..4096
//   [foreground, background]   packed colours, with BIT_COLORING
//   pixels                 1 bit each, bit 0 leftmost, rows top down; or with BIT_RLE
//                          bytes of (low nibble) background then (high nibble)
//                          foreground pixels in reading order
//   [count, count x (colour, x, y)]   fill points, with BIT_COLORING
#pragma once

#include <cstdint>

#include "../dtexture2d.h"

constexpr uint32_t BIT_RLE = 2;
constexpr uint32_t BIT_COLORING = 4;

class TTexture2dRgba;

class TTexture2dFormatBit : public TTexture2dFormat {
public:
    // Reads the three header words with ReadBuffer, so a stream shorter than
    // 12 bytes is fatal.
    static bool ReadHeaderAndCheckSupported(TStream* stream, uint32_t& width, uint32_t& height,
                                            uint32_t& flags);
    bool CheckFormat(TStream* stream) override;
    bool Load(TStream* stream, std::unique_ptr<TTexture2d>& image) override;
    // Recolours the 4-connected region of (x, y)'s colour, starting at (x, y),
    // with an explicit work list. Coordinates outside the image do nothing.
    static void DoColoring(TTexture2dRgba& image, int32_t x, int32_t y, uint32_t color);
};
