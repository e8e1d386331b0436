/*
 * Checks text layout and texture quad helpers on a 256 by 256 atlas of 16 by 16 cells. Each byte's
 * cell is column code % 16, row code / 16. The cursor advances by cell width plus spacing, and a
 * line breaks only when the width limit is passed. TexRectOf turns a pixel rectangle into texture
 * fractions, and RotatedSquare turns a centre and direction into four corners.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DGraphFont.h"

namespace {

struct Glyph {
    TVec2f Centre;
    TVec2i Src;
};

// Texture id 7, 256 by 256, cells of 16 and spacing 1, so each glyph advances 17 pixels: "AB" from
// x 100 puts glyphs at 100 and 117 and ends at 134.
TGraphFont Font256() {
    TGraphFont font;
    font.Tex = {7, 256, 256};
    font.Size = TVec2i(16, 16);
    font.Spacing = 1;
    return font;
}

// Records each glyph's centre and source cell as LayoutText reports them, and returns the cursor
// after the last glyph.
TVec2f Layout(const TGraphFont& font, TVec2f pos, std::string_view text, float maxWidth,
              std::vector<Glyph>& out) {
    return LayoutText(font, pos, text, maxWidth, [&](const TVec2f& c, const TVec2i& s) {
        out.push_back({c, s});
    });
}

TEST(FontLayout, GlyphsAreCentredOnTheCursor) {
    std::vector<Glyph> g;
    TVec2f end = Layout(Font256(), {100, 50}, "AB", 0, g);
    EXPECT_EQ(end, TVec2f(134, 50));
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].Centre, TVec2f(100, 50));
    EXPECT_EQ(g[0].Src, TVec2i(16, 64)); // 'A' = 65: column 1, row 4
    EXPECT_EQ(g[1].Centre, TVec2f(117, 50));
    EXPECT_EQ(g[1].Src, TVec2i(32, 64));
}

TEST(FontLayout, CellsOfByteCodes) {
    struct Case {
        std::string text;
        TVec2i src;
    } cases[] = {
        {"\xE9", {144, 224}}, // a high byte is unsigned: column 9, row 14
        {"\xFF", {240, 240}},
        {std::string(1, '\0'), {0, 0}},
        {"\n", {160, 0}}, // a line feed is a glyph like any other
    };
    for (const Case& c : cases) {
        std::vector<Glyph> g;
        TVec2f end = Layout(Font256(), {10, 10}, c.text, 0, g);
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0].Src, c.src) << int(static_cast<unsigned char>(c.text[0]));
        EXPECT_EQ(end, TVec2f(27, 10)); // no new line either
    }
}

TEST(FontLayout, WrapsGlyphByGlyphAtMaxWidth) {
    std::vector<Glyph> g;
    TVec2f end = Layout(Font256(), {0, 0}, "abcde", 40, g);
    ASSERT_EQ(g.size(), 5u);
    EXPECT_EQ(g[0].Centre, TVec2f(0, 0));
    EXPECT_EQ(g[1].Centre, TVec2f(17, 0));
    EXPECT_EQ(g[2].Centre, TVec2f(0, 16)); // 16 + 34 > 40: wraps before the third
    EXPECT_EQ(g[3].Centre, TVec2f(17, 16));
    EXPECT_EQ(g[4].Centre, TVec2f(0, 32));
    EXPECT_EQ(end, TVec2f(17, 32));

    // Exactly at the limit does not wrap (strict comparison).
    g.clear();
    // The third glyph's offset from the start is 34; adding its 16-wide cell gives 50, equal to
    // maxWidth 50, so it stays on the line at 5 + 34 = 39.
    Layout(Font256(), {5, 5}, "abc", 50, g);
    EXPECT_EQ(g[2].Centre, TVec2f(39, 5));
}

TEST(FontLayout, EmptyTextAndSize) {
    std::vector<Glyph> g;
    EXPECT_EQ(Layout(Font256(), {3, 4}, "", 40, g), TVec2f(3, 4));
    EXPECT_TRUE(g.empty());
    EXPECT_EQ(GetTextSize(nullptr, Font256(), "abc"), TVec2f(51, 16));
    // The 14 bytes, line feed included, each count as one 17-pixel glyph on a single 16-high line.
    EXPECT_EQ(GetTextSize(nullptr, Font256(), "a\nb\xE9 long text"), TVec2f(17 * 14, 16));
    EXPECT_EQ(GetTextSize(nullptr, Font256(), ""), TVec2f(0, 16));
}

TEST(FontLayout, FailedFontStaysInPlace) {
    TGraphFont none; // what a file no format reads gives (spacing 1)
    none.Spacing = 1;
    std::vector<Glyph> g;
    // With a zero cell size, each glyph advances only by the spacing of 1, so three glyphs from x
    // 10 end at 13.
    TVec2f end = Layout(none, {10, 10}, "xyz", 40, g);
    EXPECT_EQ(end, TVec2f(13, 10));
    for (const Glyph& glyph : g)
        EXPECT_EQ(glyph.Src, TVec2i(0, 0));
}

TEST(TextureQuads, SourceRectangleToTextureCoordinates) {
    struct Case {
        TGraphTex tex;
        TVec2i pos, size;
        TTexRect expect;
    } cases[] = {
        {{1, 256, 256}, {16, 0}, {16, 16}, {0.0625f, 0.0f, 0.125f, 0.0625f}},
        {{1, 512, 256}, {128, 128}, {128, 128}, {0.25f, 0.5f, 0.5f, 1.0f}},
        {{0, 0, 0}, {16, 16}, {16, 16}, {0, 0, 0, 0}},         // failed load: no NaN
        {{1, 64, 0}, {16, 16}, {16, 16}, {0.25f, 0, 0.5f, 0}}, // only the empty axis is 0
    };
    // In the second case, 128 / 512 = 0.25 and 128 / 256 = 0.5 give the top-left; (128 + 128) /
    // 512 = 0.5 and 256 / 256 = 1 give the bottom-right.
    for (const Case& c : cases) {
        TTexRect r = TexRectOf(c.tex, c.pos, c.size);
        EXPECT_FLOAT_EQ(r.ULeft, c.expect.ULeft);
        EXPECT_FLOAT_EQ(r.VTop, c.expect.VTop);
        EXPECT_FLOAT_EQ(r.URight, c.expect.URight);
        EXPECT_FLOAT_EQ(r.VBottom, c.expect.VBottom);
    }
}

TEST(TextureQuads, RotatedSquareFollowsDir) {
    // Corners in source order: top-left, top-right, bottom-right, bottom-left.
    TTexQuad q = RotatedSquare({100, 100}, {10, 0});
    // Dir (10, 0) sets the half-size, so each corner lies 10 from the centre on both axes.
    EXPECT_EQ(q.Corner[0], TVec2f(90, 90));
    EXPECT_EQ(q.Corner[1], TVec2f(110, 90));
    EXPECT_EQ(q.Corner[2], TVec2f(110, 110));
    EXPECT_EQ(q.Corner[3], TVec2f(90, 110));
    // A quarter turn: the source's top edge now runs down the right side.
    q = RotatedSquare({100, 100}, {0, 10});
    EXPECT_EQ(q.Corner[0], TVec2f(110, 90));
    EXPECT_EQ(q.Corner[1], TVec2f(110, 110));
    EXPECT_EQ(q.Corner[2], TVec2f(90, 110));
    EXPECT_EQ(q.Corner[3], TVec2f(90, 90));
}

} // namespace
