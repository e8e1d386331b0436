// Text fields: auto-size metrics, alignment, Cyrillic text and fonts.
#include <gtest/gtest.h>

#include <stdexcept>

#include "display/bitmapdata.h"
#include "display/text.h"

using namespace display;

namespace {

class DisplayText : public ::testing::Test {
protected:
    void SetUp() override {
        Font::clearRegistry();
        font = Font::fromFile(DEJAVU_TTF);
        Font::registerFont(font);
    }
    void TearDown() override { Font::clearRegistry(); }

    std::shared_ptr<TextField> field(const std::string& text, double size = 72,
                                     TextFieldAutoSize a = TextFieldAutoSize::LEFT) {
        auto f = std::make_shared<TextField>();
        f->setTextFormat(TextFormat(font->fontName, size, 0x121212));
        f->setAutoSize(a);
        f->setText(text);
        return f;
    }

    // Leftmost and rightmost columns holding dark pixels in rows [y0, y1).
    static std::pair<int, int> inkColumns(const TextField& f, int y0, int y1) {
        BitmapData bd(int(f.width()) + 1, int(f.height()) + 1, false, 0xFFFFFFFF);
        bd.draw(f);
        int lo = -1, hi = -1;
        for (int x = 0; x < bd.width(); ++x)
            for (int y = y0; y < y1 && y < bd.height(); ++y)
                if ((bd.getPixel(x, y) & 0xFF) < 128) {
                    if (lo < 0)
                        lo = x;
                    hi = x;
                }
        return {lo, hi};
    }

    std::shared_ptr<Font> font;
};

TEST_F(DisplayText, FontNameIsTheFamilyInTheFile) {
    EXPECT_EQ(font->fontName, "DejaVu Sans");
    EXPECT_EQ(Font::find("DejaVu Sans"), font);
    EXPECT_EQ(Font::find("No Such Face"), font); // falls back to a registered face
    EXPECT_THROW(Font::fromFile("/nonexistent/font.ttf"), std::runtime_error);
}

TEST_F(DisplayText, AutoSizeAddsTheGutterToTheTextMetrics) {
    auto one = field("Выход");
    EXPECT_GT(one->textWidth(), 100);
    EXPECT_DOUBLE_EQ(one->width(), one->textWidth() + 4);
    EXPECT_DOUBLE_EQ(one->height(), one->textHeight() + 4);
    // The line height of DejaVu Sans is a little over 1.16 em.
    EXPECT_NEAR(one->textHeight() / 72, 1.164, 0.01);

    auto two = field("Выход\nВыход");
    EXPECT_EQ(two->numLines(), 2);
    EXPECT_DOUBLE_EQ(two->textHeight(), 2 * one->textHeight());
    EXPECT_DOUBLE_EQ(two->textWidth(), one->textWidth());

    // Unhinted metrics: the width follows the size exactly.
    auto half = field("Выход", 36);
    EXPECT_NEAR(half->textWidth() * 2, one->textWidth(), 1e-6);

    // Without auto-size the box keeps its size.
    auto fixed = field("Выход", 72, TextFieldAutoSize::NONE);
    EXPECT_EQ(fixed->width(), 100);
    EXPECT_EQ(fixed->height(), 100);

    auto empty = field("");
    EXPECT_EQ(empty->textWidth(), 0);
    EXPECT_EQ(empty->width(), 4);
    EXPECT_NEAR(empty->height(), one->height(), 1e-9);
}

TEST_F(DisplayText, AutoSizeSidesAndAlignment) {
    auto centre = field("a", 40, TextFieldAutoSize::CENTER);
    centre->setX(100);
    double mid = centre->x() + centre->width() / 2;
    centre->setText("a much longer text");
    EXPECT_NEAR(centre->x() + centre->width() / 2, mid, 1e-9);
    auto right = field("a", 40, TextFieldAutoSize::RIGHT);
    right->setX(100);
    double edge = right->x() + right->width();
    right->setText("longer");
    EXPECT_NEAR(right->x() + right->width(), edge, 1e-9);

    // Lines centred inside the field: the short line's ink starts further right
    // and the two lines share a middle.
    auto f = field("Нажмите\nлюбимую клавишу", 40);
    TextFormat align;
    align.align = TextFormatAlign::CENTER;
    f->setTextFormat(align);
    double lineH = f->textHeight() / 2;
    auto [l1, r1] = inkColumns(*f, 2, int(2 + lineH));
    auto [l2, r2] = inkColumns(*f, int(2 + lineH), int(2 + 2 * lineH));
    EXPECT_GT(l1, l2 + 20);
    EXPECT_NEAR((l1 + r1) / 2.0, (l2 + r2) / 2.0, 3);
}

// A field keeps its lines from one layout to the next (a counter changes its
// text every frame): what it shows must match a field laid out afresh.
TEST_F(DisplayText, ChangedTextLooksLikeAFreshField) {
    auto reused = field("Нажмите\nлюбимую клавишу\nчтобы начать", 40);
    for (const char* text : {"0.000 km", "Выход\nНовая игра", "", "a\r\nb\n", "12.345 km", "1"}) {
        SCOPED_TRACE(text);
        reused->setText(text);
        auto fresh = field(text, 40);
        EXPECT_EQ(reused->numLines(), fresh->numLines());
        EXPECT_EQ(reused->textWidth(), fresh->textWidth());
        EXPECT_EQ(reused->textHeight(), fresh->textHeight());
        ASSERT_EQ(reused->width(), fresh->width());
        ASSERT_EQ(reused->height(), fresh->height());
        BitmapData a(int(fresh->width()) + 1, int(fresh->height()) + 1, false, 0xFFFFFFFF);
        BitmapData b(int(fresh->width()) + 1, int(fresh->height()) + 1, false, 0xFFFFFFFF);
        a.draw(*reused);
        b.draw(*fresh);
        int differ = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differ += a.getPixel32(x, y) != b.getPixel32(x, y);
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(DisplayText, ColourChangesTheInk) {
    auto f = field("Новая игра", 72);
    f->setTextColor(0xFE0000);
    EXPECT_EQ(f->textColor(), 0xFE0000u);
    BitmapData bd(int(f->width()) + 1, int(f->height()) + 1, false, 0xFFFFFFFF);
    bd.draw(*f);
    int exact = 0;
    for (int y = 0; y < bd.height(); ++y)
        for (int x = 0; x < bd.width(); ++x)
            if (bd.getPixel(x, y) == 0xFE0000)
                ++exact;
    EXPECT_GT(exact, 200); // stems are several pixels wide at this size
    EXPECT_EQ(bd.getPixel(0, 0), 0xFFFFFFu);
}

} // namespace
