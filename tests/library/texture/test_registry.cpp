/*
 * Tests LoadTexture2d, which tries the registered formats in turn over one stream: the .bit check
 * comes first and reads 12 bytes, yet a TGA must still be recognised afterwards. When both checks
 * would accept the same bytes, .bit is the one that loads them. A stream too short for the .bit
 * probe ends in the SHORT_READ fatal message. The last case checks the data sizes of the raw and
 * RGBA image blocks.
 */
#include <gtest/gtest.h>

#include "formats/dbit.h"
#include "formats/dtga.h"
#include "image_fixtures.h"

namespace {

// A 1x1 top-down 32-bit TGA of the given colour.
Bytes Tga1x1(uint32_t color) {
    // Image type 2 at offset 2, width 1 at 12, height 1 at 14, depth 32 at 16, and descriptor 0x20
    // at 17, which marks rows as stored top-down.
    Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0x20};
    // The file pixel is blue, green, red, alpha, taken from bits 16, 8, 0 and 24 of the packed
    // colour.
    Append(b, {uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color), uint8_t(color >> 24)});
    return b;
}

TEST(TextureRegistry, ProbesBitThenTgaThroughTheRewinder) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool ok;
        int width;
        uint32_t firstPixel;
    } cases[] = {
        {"TGA after the .bit check read 12 bytes", Tga1x1(RED), true, 1, RED},
        {".bit",
         [] {
             Bytes b;
             Add32(b, 8), Add32(b, 8), Add32(b, BIT_RLE);
             // Four 0xF0 bytes give 60 foreground pixels and 0x40 gives 4 more, filling all 64
             // with WHITE.
             Append(b, {0xF0, 0xF0, 0xF0, 0xF0, 0x40});
             return b;
         }(),
         true, 8, WHITE},
        {"neither", Bytes(40, 0xEE), false, 0, 0},
    };
    for (const Case& c : cases) {
        TBytesStream s(c.bytes);
        std::unique_ptr<TTexture2d> image;
        EXPECT_EQ(LoadTexture2d(&s, image), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(image, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(image, nullptr) << c.what;
        EXPECT_EQ(image->Width(), c.width) << c.what;
        EXPECT_EQ(AsRgba(image).GetPixel(0, 0), c.firstPixel) << c.what;
    }
}

TEST(TextureRegistry, BitWinsOverTgaAndStreamIsReadOnce) {
    // 8x8 plain ".bit" whose bytes also pass the TGA header check (ImageType at
    // offset 2 is 0, PixelDepth at offset 16 is 32, ColorMapType 0).
    Bytes b;
    Add32(b, 8), Add32(b, 8), Add32(b, 0);
    Append(b, {0, 0, 0, 0, 32, 0, 0, 0});
    {
        TBytesStream probe(b);
        TTgaHeader header;
        // The TGA check alone accepts these bytes, so the .bit result below comes from the probe
        // order.
        ASSERT_TRUE(TTexture2dFormatTga::ReadHeaderAndCheckSupported(&probe, header));
    }
    TBytesStream s(b);
    std::unique_ptr<TTexture2d> image;
    ASSERT_TRUE(LoadTexture2d(&s, image));
    EXPECT_EQ(image->Width(), 8);
    EXPECT_EQ(AsRgba(image).GetPixel(5, 4), WHITE); // 32 = bit 5 of row 4
    EXPECT_EQ(AsRgba(image).GetPixel(0, 0), CLEAR);
    // Header and rows are 20 bytes, and the stream ends exactly there.
    EXPECT_EQ(s.FPos, b.size());
}

TEST(TextureRegistry, ShortStreamIsFatalInTheBitProbe) {
    // Fewer than 12 bytes: the .bit probe's ReadBuffer ends the program.
    TBytesStream s(Bytes(11, 0));
    std::unique_ptr<TTexture2d> image;
    EXPECT_EQ(FatalMessage([&] { LoadTexture2d(&s, image); }), SHORT_READ);
}

TEST(TextureImages, RawAndRgbaBlocks) {
    TTexture2dRaw raw(3, 3, 1, 1); // 9 bits round up to 2 bytes
    EXPECT_EQ(raw.DataSize(), 2);
    raw.SetPixel(0, 0, 5);
    EXPECT_EQ(raw.GetPixel(0, 0), 0u);
    TTexture2dRgba rgba(4, 2);
    // 4 x 2 pixels at 4 bytes each is 32 bytes, and PixelSize counts 32 bits.
    EXPECT_EQ(rgba.DataSize(), 32);
    EXPECT_EQ(rgba.PixelSize(), 32);
    rgba.SetPixel(3, 1, PackTexel(1, 2, 3, 4));
    // Pixel (3, 1) is index 7, at bytes 28 to 31: red 1 comes first and alpha 4 last.
    EXPECT_EQ(rgba.Data()[31], 4);
    EXPECT_EQ(rgba.Data()[28], 1);
}

} // namespace
