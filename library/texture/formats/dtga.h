// TGA images. Decoded: true colour, 24 or 32 bits per pixel, uncompressed (type
// 2) or run-length packed (type 10), with or without an ID field or a colour map
// (both skipped), rows bottom-up or top-down (ImageDesc 0x20), columns
// right-to-left when ImageDesc 0x10 is set. The header check also lets through
// the other standard types; Load refuses those rather than misread them.
#pragma once

#include <cstdint>

#include "../dtexture2d.h"

struct TTgaHeader {
    uint8_t IdLength = 0;
    uint8_t ColorMapType = 0;
    uint8_t ImageType = 0;
    uint16_t ColorMapIndex = 0;
    uint16_t ColorMapLength = 0;
    uint8_t ColorMapEntrySize = 0;
    uint16_t XOrigin = 0;
    uint16_t YOrigin = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t PixelDepth = 0;
    uint8_t ImageDesc = 0;
};

constexpr int TGA_HEADER_SIZE = 18;

class TTexture2dFormatTga : public TTexture2dFormat {
public:
    // Reads the 18 header bytes (a shorter stream is simply not accepted); true
    // when ColorMapType < 2, ImageType is 0, 1, 2, 3, 9, 10 or 11 and PixelDepth
    // is 24 or 32.
    static bool ReadHeaderAndCheckSupported(TStream* stream, TTgaHeader& header);
    bool CheckFormat(TStream* stream) override;
    bool Load(TStream* stream, std::unique_ptr<TTexture2d>& image) override;
};
