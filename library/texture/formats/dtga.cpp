#include "dtga.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dstream.h"

namespace {

uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// Skips count bytes through ReadBuffer (running out is fatal like any short data).
void Skip(TStream* stream, size_t count) {
    uint8_t scratch[256];
    while (count > 0) {
        size_t n = std::min(count, sizeof scratch);
        stream->ReadBuffer(scratch, int32_t(n));
        count -= n;
    }
}

// File pixels (blue, green, red[, alpha]) to packed colours.
void Convert(const uint8_t* src, uint32_t* dst, size_t count, int bpp) {
    if (bpp == 4) {
        for (size_t i = 0; i < count; ++i, src += 4)
            dst[i] = PackTexel(src[2], src[1], src[0], src[3]);
    } else {
        for (size_t i = 0; i < count; ++i, src += 3)
            dst[i] = PackTexel(src[2], src[1], src[0], 255);
    }
}

// In place: a row read straight into the image as B, G, R, A becomes R, G, B, A.
void SwapRedBlue(uint32_t* px, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = px[i];
        px[i] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
}

void ReadUncompressed(TStream* stream, TTexture2dRgba& image, int bpp, bool topDown) {
    const size_t w = size_t(image.FWidth), h = size_t(image.FHeight);
    std::vector<uint8_t> row(bpp == 4 ? 0 : w * size_t(bpp));
    for (size_t r = 0; r < h; ++r) {
        uint32_t* dst = image.Pixels() + (topDown ? r : h - 1 - r) * w;
        if (bpp == 4) {
            stream->ReadBuffer(dst, int32_t(w * 4));
            SwapRedBlue(dst, w);
        } else {
            stream->ReadBuffer(row.data(), int32_t(row.size()));
            Convert(row.data(), dst, w, bpp);
        }
    }
}

// Packets run over rows; the pixels land in file order and are put upright afterwards.
void ReadRunLength(TStream* stream, TTexture2dRgba& image, int bpp, bool topDown) {
    const size_t w = size_t(image.FWidth), h = size_t(image.FHeight), total = w * h;
    uint32_t* px = image.Pixels();
    std::vector<uint8_t> raw(128 * 4);
    size_t i = 0;
    while (i < total) {
        uint8_t head;
        stream->ReadBuffer(&head, 1);
        size_t count = size_t(head & 0x7F) + 1;
        size_t n = std::min(count, total - i);
        if (head & 0x80) {
            uint8_t one[4];
            stream->ReadBuffer(one, bpp);
            uint32_t c;
            Convert(one, &c, 1, bpp);
            std::fill_n(px + i, n, c);
        } else {
            stream->ReadBuffer(raw.data(), int32_t(count * size_t(bpp)));
            Convert(raw.data(), px + i, n, bpp);
        }
        i += n;
    }
    if (!topDown) {
        for (size_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(px + top * w, px + top * w + w, px + bottom * w);
    }
}

} // namespace

bool TTexture2dFormatTga::ReadHeaderAndCheckSupported(TStream* stream, TTgaHeader& header) {
    uint8_t b[TGA_HEADER_SIZE];
    // A plain Read: a stream too short for a header is just not a TGA.
    int32_t got = 0;
    while (got < TGA_HEADER_SIZE) {
        int32_t n = stream->Read(b + got, TGA_HEADER_SIZE - got);
        if (n <= 0)
            return false;
        got += n;
    }
    header.IdLength = b[0];
    header.ColorMapType = b[1];
    header.ImageType = b[2];
    header.ColorMapIndex = Le16(b + 3);
    header.ColorMapLength = Le16(b + 5);
    header.ColorMapEntrySize = b[7];
    header.XOrigin = Le16(b + 8);
    header.YOrigin = Le16(b + 10);
    header.Width = Le16(b + 12);
    header.Height = Le16(b + 14);
    header.PixelDepth = b[16];
    header.ImageDesc = b[17];
    static const uint8_t types[] = {0, 1, 2, 3, 9, 10, 11};
    bool typeOk =
        std::find(std::begin(types), std::end(types), header.ImageType) != std::end(types);
    return header.ColorMapType < 2 && typeOk &&
           (header.PixelDepth == 24 || header.PixelDepth == 32);
}

bool TTexture2dFormatTga::CheckFormat(TStream* stream) {
    TTgaHeader header;
    return ReadHeaderAndCheckSupported(stream, header);
}

bool TTexture2dFormatTga::Load(TStream* stream, std::unique_ptr<TTexture2d>& image) {
    image.reset();
    TTgaHeader h;
    if (!ReadHeaderAndCheckSupported(stream, h))
        return false;
    // Only true colour is decoded; colour-mapped, greyscale and empty images
    // would come out as noise, so they are refused.
    if (h.ImageType != 2 && h.ImageType != 10)
        return false;
    if (h.Width == 0 || h.Height == 0 || h.Width > TEXTURE2D_MAX_SIDE ||
        h.Height > TEXTURE2D_MAX_SIDE)
        return false;
    Skip(stream, h.IdLength);
    if (h.ColorMapType == 1)
        Skip(stream, size_t(h.ColorMapLength) * ((size_t(h.ColorMapEntrySize) + 7) / 8));
    const int bpp = h.PixelDepth / 8;
    // The bytes left must be able to give every pixel: raw data holds each
    // one, and a run-length packet of 1 + bpp bytes gives at most 128. Data
    // that cannot fill the image ends in the short read anyway: it is read
    // to that end now, before the pixels are allocated.
    const int64_t left = std::max<int64_t>(0, stream->GetSize() - stream->GetPosition());
    const uint64_t pixels = uint64_t(h.Width) * h.Height;
    const uint64_t most = h.ImageType == 2 ? uint64_t(left) / uint64_t(bpp)
                                           : uint64_t(left) / uint64_t(1 + bpp) * 128;
    if (pixels > most) {
        Skip(stream, size_t(left));
        uint8_t past;
        stream->ReadBuffer(&past, 1);
    }
    auto rgba = std::make_unique<TTexture2dRgba>(h.Width, h.Height);
    if (!rgba->FData)
        return false;
    const bool topDown = (h.ImageDesc & 0x20) != 0;
    if (h.ImageType == 2)
        ReadUncompressed(stream, *rgba, bpp, topDown);
    else
        ReadRunLength(stream, *rgba, bpp, topDown);
    if (h.ImageDesc & 0x10) {
        for (int32_t y = 0; y < rgba->FHeight; ++y) {
            uint32_t* row = rgba->Pixels() + size_t(y) * size_t(rgba->FWidth);
            std::reverse(row, row + rgba->FWidth);
        }
    }
    image = std::move(rgba);
    return true;
}
