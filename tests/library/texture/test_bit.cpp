/*
 * Tests the .bit texture format: a 12-byte header of width, height and flag words, then either one
 * bit per pixel or run-length bytes, and with BIT_COLORING a foreground and background colour plus
 * a counted list of flood-fill points. BitHeader builds the header and LoadBit runs Load on a
 * fresh stream, checking its result against expectOk. The cases cover which sizes the header check
 * takes, the SHORT_READ fatal message on cut input, how bits and runs become pixels, and
 * DoColoring's four-connected fill, including one that reaches nearly 17 million pixels.
 */
#include <gtest/gtest.h>

#include "formats/dbit.h"
#include "image_fixtures.h"

namespace {

Bytes BitHeader(uint32_t w, uint32_t h, uint32_t flags) {
    Bytes b;
    Add32(b, w);
    Add32(b, h);
    Add32(b, flags);
    return b;
}

// Returns whatever Load left in image, so a refused load can be checked for a null result.
std::unique_ptr<TTexture2d> LoadBit(const Bytes& bytes, bool expectOk = true) {
    TBytesStream s(bytes);
    std::unique_ptr<TTexture2d> image;
    TTexture2dFormatBit format;
    EXPECT_EQ(format.Load(&s, image), expectOk);
    return image;
}

// The sizes accepted here are square, from 8 to 4096; 12x12 lies in that range and is still
// refused.
TEST(BitFormat, HeaderCheck) {
    struct Case {
        uint32_t w, h;
        bool ok;
    } cases[] = {
        {8, 8, true},    {16, 16, true}, {4096, 4096, true},
        {16, 8, false},  {4, 4, false},  {8192, 8192, false},
        {12, 12, false}, {0, 0, false},  {0x80000000u, 0x80000000u, false},
    };
    for (const Case& c : cases) {
        TBytesStream s(BitHeader(c.w, c.h, 0));
        TTexture2dFormatBit format;
        EXPECT_EQ(format.CheckFormat(&s), c.ok) << c.w << "x" << c.h;
        // A refused header gives no image.
        if (!c.ok) {
            // Load is expected to return false and to leave the image null.
            EXPECT_EQ(LoadBit(BitHeader(c.w, c.h, 0), false), nullptr);
        }
    }
}

TEST(BitFormat, ShortHeaderIsFatal) {
    // Eleven bytes, one short of the 12-byte header, so the third word cannot be read whole.
    TBytesStream s({8, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0});
    uint32_t w, h, f;
    EXPECT_EQ(FatalMessage([&] { TTexture2dFormatBit::ReadHeaderAndCheckSupported(&s, w, h, f); }),
              SHORT_READ);
}

TEST(BitFormat, PlainBitsAreLeastSignificantFirst) {
    Bytes b = BitHeader(8, 8, 0);
    // Each byte is one row of 8 pixels, and bit x of row y's byte sets pixel (x, y) to WHITE: 0x01
    // lights x 0 of row 0, 0x80 lights x 7 of row 1, and 0xFF lights all of row 2.
    Append(b, {0x01, 0x80, 0xFF, 0, 0, 0, 0, 0x5A});
    ASSERT_EQ(b.size(), 12u + 8u);
    auto image = LoadBit(b);
    const TTexture2dRgba& img = AsRgba(image);
    ASSERT_EQ(img.Width(), 8);
    ASSERT_EQ(img.Height(), 8);
    EXPECT_EQ(img.GetPixel(0, 0), WHITE);
    for (int x = 1; x < 8; ++x)
        EXPECT_EQ(img.GetPixel(x, 0), CLEAR) << x;
    EXPECT_EQ(img.GetPixel(7, 1), WHITE);
    EXPECT_EQ(img.GetPixel(6, 1), CLEAR);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(img.GetPixel(x, 2), WHITE);
        // 0x5A is 01011010, so x 1, 3, 4 and 6 of the last row are white.
        EXPECT_EQ(img.GetPixel(x, 7), (0x5A >> x) & 1 ? WHITE : CLEAR);
    }
}

TEST(BitFormat, RunLengthPairsAndCutAtTheEnd) {
    // 0x31: one background pixel then three foreground ones; the 0xFF at the end
    // asks for 30 more pixels than the 64 the image has.
    Bytes b = BitHeader(8, 8, BIT_RLE);
    // The low nibble counts background pixels and the high nibble foreground ones: 0x0F is 15
    // background, 0xF0 is 15 foreground. By the 0xFF, 49 pixels are set; its 15 background pixels
    // reach 64 and its 15 foreground ones are dropped.
    Append(b, {0x31, 0x0F, 0xF0, 0xF0, 0xFF});
    auto image = LoadBit(b);
    const TTexture2dRgba& img = AsRgba(image);
    uint32_t expect[64];
    int i = 0;
    // Stops writing at 64 entries, matching how the loader cuts the final run.
    auto put = [&](int n, uint32_t c) {
        for (int k = 0; k < n && i < 64; ++k)
            expect[i++] = c;
    };
    put(1, CLEAR), put(3, WHITE), put(15, CLEAR), put(15, WHITE), put(15, WHITE);
    put(15, CLEAR), put(15, WHITE);
    ASSERT_EQ(i, 64);
    for (int p = 0; p < 64; ++p)
        EXPECT_EQ(img.GetPixel(p % 8, p / 8), expect[p]) << p;
}

TEST(BitFormat, ShortPixelDataIsFatal) {
    Bytes plain = BitHeader(8, 8, 0);
    Append(plain, {1, 2, 3});
    Bytes rle = BitHeader(8, 8, BIT_RLE);
    // The first 0xFF asks for 30 pixels and the second for 30 more, which leaves 4 of the 64
    // without data.
    Append(rle, {0xFF, 0xFF});
    for (const Bytes& b : {plain, rle})
        EXPECT_EQ(FatalMessage([&] { LoadBit(b); }), SHORT_READ);
}

// 8x8 with a white frame on rows/columns 1 and 6 and a dot at (0, 7).
Bytes FramedPlain(uint32_t flags, uint32_t fg, uint32_t bg) {
    // The two colour words follow the header and come before the pixel rows.
    Bytes b = BitHeader(8, 8, flags | BIT_COLORING);
    Add32(b, fg);
    Add32(b, bg);
    // 0x7E sets bits 1 to 6 (the top and bottom of the frame) and 0x42 sets bits 1 and 6 (its
    // sides), so x and y from 2 to 5 lie inside the frame.
    Append(b, {0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x01});
    return b;
}

void AddPoint(Bytes& b, uint32_t color, uint8_t x, uint8_t y) {
    Add32(b, color);
    b.push_back(x);
    b.push_back(y);
}

TEST(BitFormat, ColouringUsesGivenColoursAndFillPoints) {
    // The background keeps alpha 4 as given, which the check of (0, 0) below confirms.
    const uint32_t fg = PackTexel(10, 20, 30, 255), bg = PackTexel(1, 2, 3, 4);
    Bytes b = FramedPlain(0, fg, bg);
    // Count of fill points. Each point is a colour word, then an x byte and a y byte.
    b.push_back(4);
    AddPoint(b, RED, 3, 3);    // the inside of the frame
    // The inside is RED by now, so this fill starts from RED and replaces it with GREEN.
    AddPoint(b, GREEN, 3, 3);  // refills what the first point filled
    AddPoint(b, bg, 0, 0);     // already that colour: nothing
    AddPoint(b, BLUE, 200, 3); // outside the image: ignored
    auto image = LoadBit(b);
    const TTexture2dRgba& img = AsRgba(image);
    for (int y = 2; y <= 5; ++y)
        for (int x = 2; x <= 5; ++x)
            EXPECT_EQ(img.GetPixel(x, y), GREEN) << x << "," << y;
    EXPECT_EQ(img.GetPixel(1, 1), fg);
    EXPECT_EQ(img.GetPixel(6, 6), fg);
    EXPECT_EQ(img.GetPixel(0, 0), bg);
    EXPECT_EQ(img.GetPixel(7, 7), bg);
    EXPECT_EQ(img.GetPixel(0, 7), fg);
}

TEST(BitFormat, ColouredRunLength) {
    Bytes b = BitHeader(8, 8, BIT_RLE | BIT_COLORING);
    Add32(b, RED);
    Add32(b, BLUE);
    // 0x31 gives 1 background and 3 foreground pixels, and four 0x0F give 60 background ones: 64
    // in all.
    Append(b, {0x31, 0x0F, 0x0F, 0x0F, 0x0F}); // 1 bg, 3 fg, 60 bg
    b.push_back(1);
    AddPoint(b, GREEN, 7, 7); // the background around the run turns green
    auto image = LoadBit(b);
    const TTexture2dRgba& img = AsRgba(image);
    // (0, 0) joins the rest of the background through row 1, so the fill from (7, 7) reaches it.
    // The run at x 1 to 3 keeps the foreground colour RED.
    EXPECT_EQ(img.GetPixel(0, 0), GREEN);
    EXPECT_EQ(img.GetPixel(1, 0), RED);
    EXPECT_EQ(img.GetPixel(3, 0), RED);
    EXPECT_EQ(img.GetPixel(4, 0), GREEN);
    EXPECT_EQ(img.GetPixel(5, 5), GREEN);
}

TEST(BitFormat, FillIsFourConnected) {
    // Two background areas that touch only diagonally at (3,3)/(4,4).
    TTexture2dRgba img(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            img.SetPixel(x, y, (x <= 3) == (y <= 3) ? CLEAR : WHITE);
    TTexture2dFormatBit::DoColoring(img, 0, 0, RED);
    EXPECT_EQ(img.GetPixel(3, 3), RED);
    EXPECT_EQ(img.GetPixel(4, 4), CLEAR);
    EXPECT_EQ(img.GetPixel(7, 7), CLEAR);
    EXPECT_EQ(img.GetPixel(4, 3), WHITE);
    // A seed outside the image must return without touching anything; -1 and 8 lie just past each
    // side of x.
    TTexture2dFormatBit::DoColoring(img, -1, 0, RED); // outside: nothing
    TTexture2dFormatBit::DoColoring(img, 8, 0, RED);
}

TEST(BitFormat, FillReachesAroundCornersOfAComb) {
    // A serpentine corridor: every other column is a wall open at alternating ends.
    const int n = 64;
    TTexture2dRgba img(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Columns with x % 4 == 1 are open only on the bottom row, and columns with x % 4 == 3
            // only on the top row. The fill therefore has to wind down and up through every
            // corridor.
            bool wall = x % 2 == 1 && (x % 4 == 1 ? y != n - 1 : y != 0);
            img.SetPixel(x, y, wall ? WHITE : CLEAR);
        }
    TTexture2dFormatBit::DoColoring(img, 0, 0, BLUE);
    int blue = 0, clear = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            blue += img.GetPixel(x, y) == BLUE;
            clear += img.GetPixel(x, y) == CLEAR;
        }
    EXPECT_EQ(clear, 0);
    // 32 even columns of 64 pixels give 2048, and each of the 32 walls has one gap pixel: 2080
    // BLUE pixels.
    EXPECT_EQ(blue, n * n / 2 + n / 2);
}

TEST(BitFormat, LargeUniformFillNeedsNoDeepStack) {
    const int n = 4096;
    TTexture2dRgba img(n, n);
    std::fill_n(img.Pixels(), size_t(n) * n, CLEAR);
    img.SetPixel(n / 2, n / 2, WHITE);
    // From one corner the fill must reach 16,777,215 connected pixels around the single WHITE one.
    TTexture2dFormatBit::DoColoring(img, 0, 0, RED);
    size_t red = std::count(img.Pixels(), img.Pixels() + size_t(n) * n, RED);
    EXPECT_EQ(red, size_t(n) * n - 1);
    EXPECT_EQ(img.GetPixel(n / 2, n / 2), WHITE);
}

} // namespace
