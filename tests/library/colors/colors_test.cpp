#include <gtest/gtest.h>

#include "dcolors.h"

namespace {

TEST(Colors, PackedBytesAreRedGreenBlueAlphaInMemory) {
    const uint32_t c = RGBA(0x12, 0x34, 0x56, 0x78);
    EXPECT_EQ(c, 0x78563412u);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&c);
    EXPECT_EQ(bytes[0], 0x12); // GL reads RGBA unsigned bytes in this order
    EXPECT_EQ(bytes[3], 0x78);
    EXPECT_EQ(GetRed(c), 0x12);
    EXPECT_EQ(GetGreen(c), 0x34);
    EXPECT_EQ(GetBlue(c), 0x56);
    EXPECT_EQ(GetAlpha(c), 0x78);
}

TEST(Colors, StrToColor) {
    struct Case {
        const char* text;
        uint32_t color;
    };
    const Case cases[] = {
        {"000000ff", RGBA(0, 0, 0, 255)},     // opaque black
        {"12", RGBA(0x12, 0xFF, 0xFF, 0xFF)}, // missing digits are "f"
        {"", RGBA(255, 255, 255, 255)},       // opaque white
        {"ff0000", RGBA(255, 0, 0, 255)},     // opaque red
        {"8c0045ff", RGBA(0x8C, 0x00, 0x45, 0xFF)},
        {"FFFFFFFF", RGBA(255, 255, 255, 255)},
        {"aBcDeF01", RGBA(0xAB, 0xCD, 0xEF, 0x01)},       // either case
        {"0000000", RGBA(0, 0, 0, 0x0F)},                 // a lone high digit
        {"11223344556677", RGBA(0x11, 0x22, 0x33, 0x44)}, // the rest is ignored
        // Not a digit: the character's own code, truncated to a byte.
        {"g0000000", RGBA(uint8_t('g' * 16), 0, 0, 0)},
        {"0z000000", RGBA('z', 0, 0, 0)},
        {"\xff\xff"
         "000000",
         RGBA(uint8_t(255 * 16 + 255), 0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToColor(c.text), c.color) << '"' << c.text << '"';
}

} // namespace
