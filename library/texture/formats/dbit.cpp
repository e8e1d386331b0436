/*
 * Decodes .bit images into RGBA textures. Probing and loading check the header through the same
 * routine. Pixels are then unpacked bit by bit or from run-length bytes into one of two colours.
 * When colouring is flagged, each listed point then flood-fills its region. Load leaves the image
 * empty on every refusal.
 */
#include "dbit.h"

#include <algorithm>
#include <vector>

#include "dstream.h"

namespace {

// Little-endian: the bytes 10 00 00 00 give 16.
uint32_t ReadLe32(TStream* stream) {
    uint8_t b[4];
    stream->ReadBuffer(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void ReadPlain(TStream* stream, TTexture2dRgba& image, uint32_t fg, uint32_t bg) {
    // Width also serves as the row count, which the header check makes equal to height. An 8-pixel
    // row is 1 byte and a 16-pixel row is 2.
    const size_t side = size_t(image.FWidth);
    const size_t rowBytes = side / 8;
    std::vector<uint8_t> row(rowBytes);
    uint32_t* out = image.Pixels();
    for (size_t y = 0; y < side; ++y) {
        stream->ReadBuffer(row.data(), int32_t(rowBytes));
        for (uint8_t byte : row) {
            for (int bit = 0; bit < 8; ++bit)
                *out++ = (byte >> bit) & 1 ? fg : bg;
        }
    }
}

void ReadRle(TStream* stream, TTexture2dRgba& image, uint32_t fg, uint32_t bg) {
    const size_t total = size_t(image.FWidth) * size_t(image.FHeight);
    uint32_t* out = image.Pixels();
    size_t i = 0;
    // One byte at a time: whatever follows the pixels (fill points) must stay unread.
    while (i < total) {
        uint8_t byte;
        stream->ReadBuffer(&byte, 1);
        // Low nibble first: byte 0x35 gives 5 background then 3 foreground pixels. Counts are
        // clipped at the image end, and a zero byte adds nothing.
        size_t n = std::min<size_t>(byte & 15, total - i);
        std::fill_n(out + i, n, bg);
        i += n;
        n = std::min<size_t>(byte >> 4, total - i);
        std::fill_n(out + i, n, fg);
        i += n;
    }
}

} // namespace

bool TTexture2dFormatBit::ReadHeaderAndCheckSupported(TStream* stream, uint32_t& width,
                                                      uint32_t& height, uint32_t& flags) {
    width = ReadLe32(stream);
    height = ReadLe32(stream);
    flags = ReadLe32(stream);
    // Power-of-two test: 64 & 63 is 0, but 48 & 47 is 32, so 48 is refused. Zero passes this test
    // but fails the minimum of 8.
    bool pot = (width & (width - 1)) == 0;
    return pot && width == height && width >= 8 && width <= 4096;
}

bool TTexture2dFormatBit::CheckFormat(TStream* stream) {
    uint32_t width, height, flags;
    return ReadHeaderAndCheckSupported(stream, width, height, flags);
}

bool TTexture2dFormatBit::Load(TStream* stream, std::unique_ptr<TTexture2d>& image) {
    image.reset();
    uint32_t width, height, flags;
    if (!ReadHeaderAndCheckSupported(stream, width, height, flags))
        return false;
    // Without colouring, set bits become opaque white and clear bits transparent black.
    uint32_t fg = PackTexel(255, 255, 255, 255);
    uint32_t bg = PackTexel(0, 0, 0, 0);
    if (flags & BIT_COLORING) {
        fg = ReadLe32(stream);
        bg = ReadLe32(stream);
    }
    auto rgba = std::make_unique<TTexture2dRgba>(int32_t(width), int32_t(height));
    // A failed allocation returns false with the image still empty.
    if (!rgba->FData)
        return false;
    if (flags & BIT_RLE)
        ReadRle(stream, *rgba, fg, bg);
    else
        ReadPlain(stream, *rgba, fg, bg);
    if (flags & BIT_COLORING) {
        uint8_t count;
        stream->ReadBuffer(&count, 1);
        for (int i = 0; i < count; ++i) {
            uint8_t point[6];
            stream->ReadBuffer(point, 6);
            uint32_t color = uint32_t(point[0]) | uint32_t(point[1]) << 8 |
                             uint32_t(point[2]) << 16 | uint32_t(point[3]) << 24;
            // Coordinates are single bytes, so a point reaches at most 255. Points outside the
            // image, or already in their colour, are skipped.
            int32_t x = point[4], y = point[5];
            if (x < rgba->FWidth && y < rgba->FHeight && rgba->GetPixelInlined(x, y) != color)
                DoColoring(*rgba, x, y, color);
        }
    }
    image = std::move(rgba);
    return true;
}

void TTexture2dFormatBit::DoColoring(TTexture2dRgba& image, int32_t x, int32_t y, uint32_t color) {
    const int32_t w = image.FWidth, h = image.FHeight;
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    uint32_t* px = image.Pixels();
    const uint32_t old = px[size_t(y) * w + x];
    if (old == color)
        return;
    // Scan-line fill: each work item is a seed; its whole run on the row is
    // filled, then one seed is queued per run of old-coloured pixels above and
    // below. The list grows on the heap, never on the call stack.
    struct Seed {
        int32_t x, y;
    };
    std::vector<Seed> work;
    work.push_back({x, y});
    while (!work.empty()) {
        Seed s = work.back();
        work.pop_back();
        uint32_t* row = px + size_t(s.y) * w;
        // Another run may have filled this seed since it was queued. Skipping it also keeps the
        // loop finite, because each fill turns old pixels into a different colour.
        if (row[s.x] != old)
            continue;
        int32_t left = s.x, right = s.x;
        while (left > 0 && row[left - 1] == old)
            --left;
        while (right < w - 1 && row[right + 1] == old)
            ++right;
        std::fill(row + left, row + right + 1, color);
        for (int32_t ny : {s.y - 1, s.y + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const uint32_t* next = px + size_t(ny) * w;
            for (int32_t i = left; i <= right; ++i) {
                // Only the first old pixel of each run queues a seed: a neighbour row reading old,
                // old, other, old across left..right queues two.
                if (next[i] == old && (i == left || next[i - 1] != old))
                    work.push_back({i, ny});
            }
        }
    }
}
