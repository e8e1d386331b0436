// The generated game data read back through the engine's own readers.
#include <gtest/gtest.h>

#include <string>

#include "DAudio.h"
#include "dstreamfile.h"
#include "dtexture2d.h"

namespace {

const std::string ASSETS = QUOR_TEST_ASSETS;

std::unique_ptr<TTexture2d> LoadImage(const std::string& name) {
    TData data = assign(ASSETS + "/" + name);
    std::unique_ptr<TTexture2d> image;
    EXPECT_TRUE(LoadTexture2d(data.FStream, image)) << name;
    data.Done();
    return image;
}

uint32_t Pixel(const std::unique_ptr<TTexture2d>& image, int x, int y) {
    return dynamic_cast<const TTexture2dRgba&>(*image).GetPixel(x, y);
}

TEST(GeneratedAssets, FontIsA16x16GlyphAtlas) {
    auto font = LoadImage("data/font/c256.bit");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Width(), 256);
    EXPECT_EQ(font->Height(), 256);
    const uint32_t white = PackTexel(255, 255, 255, 255), clear = 0,
                   red = PackTexel(255, 0, 0, 255);
    // Glyph 127 is filled solid through a fill point, glyph 1 has a red inside.
    EXPECT_EQ(Pixel(font, 15 * 16 + 1, 7 * 16 + 1), white);
    EXPECT_EQ(Pixel(font, 15 * 16 + 7, 7 * 16 + 7), white);
    EXPECT_EQ(Pixel(font, 15 * 16 + 0, 7 * 16 + 0), clear);
    EXPECT_EQ(Pixel(font, 16 + 1, 1), white);
    EXPECT_EQ(Pixel(font, 16 + 7, 7), red);
    // Letters have ink; the space cell has none.
    auto ink = [&](int code) {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                n += Pixel(font, (code % 16) * 16 + x, (code / 16) * 16 + y) == white;
        return n;
    };
    EXPECT_EQ(ink(' '), 0);
    for (int code : {int('A'), int('g'), int('0'), 0xC0, 0xFF})
        EXPECT_GT(ink(code), 10) << code;
}

TEST(GeneratedAssets, SpriteSheetIsUpright) {
    auto sheet = LoadImage("data/tex/sprite.tga");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->Width(), 512);
    EXPECT_EQ(sheet->Height(), 512);
    // Cell 15, the test card: red top-left, green top-right, blue bottom-left.
    EXPECT_EQ(Pixel(sheet, 384 + 10, 384 + 10), PackTexel(255, 0, 0, 255));
    EXPECT_EQ(Pixel(sheet, 384 + 120, 384 + 10), PackTexel(0, 255, 0, 255));
    EXPECT_EQ(Pixel(sheet, 384 + 10, 384 + 120), PackTexel(0, 0, 255, 255));
    // Cell 0: transparent corner, black mark above the centre, white nose to the right.
    EXPECT_EQ(Pixel(sheet, 0, 0), 0u);
    EXPECT_EQ(Pixel(sheet, 64, 20), PackTexel(0, 0, 0, 255));
    EXPECT_EQ(Pixel(sheet, 100, 64), PackTexel(255, 255, 255, 255));
}

TEST(GeneratedAssets, DoorSoundDecodes) {
    TWaveData wave;
    ASSERT_TRUE(LoadWaveFile(ASSETS + "/data/sound/door.wav", wave));
    EXPECT_EQ(wave.Format, WAVE_FORMAT_MONO16);
    EXPECT_EQ(wave.Frequency, 22050);
    EXPECT_EQ(wave.Data.size(), 6615u * 2);
}

} // namespace
