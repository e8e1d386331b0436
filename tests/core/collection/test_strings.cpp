// Hex conversion and placeholder substitution.
#include <gtest/gtest.h>

#include <string>

#include "dstrhex.h"
#include "dstrings.h"

namespace {

// Digits is a minimum padded with zeros, never a cut. 74565 needs five digits although two are
// asked, zero with 0 digits gives an empty string, and a negative width pads nothing.
TEST(UIntToHex, WidthIsAMinimumNotACut) {
    struct Case {
        uint32_t value;
        int32_t digits;
        const char* want;
    };
    const Case cases[] = {
        {255, 4, "00FF"},
        {74565, 2, "12345"},
        {0, 0, ""},
        {0, 1, "0"},
        {0, 3, "000"},
        {10, 0, "A"},
        {0xFFFFFFFFu, 0, "FFFFFFFF"},
        {0xDEADBEEFu, 10, "00DEADBEEF"},
        {1, -5, "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UIntToHex(c.value, c.digits), c.want) << c.value << " " << c.digits;
    // ToHex of 0 is empty, matching UIntToHex(0, 0).
    EXPECT_EQ(ToHex(0), "");
    EXPECT_EQ(ToHex(0xAB), "AB");
}

TEST(ToStr, Booleans) {
    EXPECT_EQ(ToStr(true), "true");
    EXPECT_EQ(ToStr(false), "false");
}

TEST(Substitute, FirstOccurrenceOnly) {
    std::string out = "stale";
    // Only the first match is replaced and out is overwritten. The result says whether a
    // replacement happened, and with no match or an empty pattern out becomes the text unchanged.
    EXPECT_TRUE(Substitute("a-$x-$x", "$x", "1", out));
    EXPECT_EQ(out, "a-1-$x");
    EXPECT_FALSE(Substitute("abc", "$x", "1", out));
    EXPECT_EQ(out, "abc");
    EXPECT_FALSE(Substitute("abc", "", "1", out));
    EXPECT_EQ(out, "abc");
}

TEST(SubstituteAll, EveryOccurrenceAndInsertedTextIsNotSearched) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* want;
    };
    // The scan moves on past each inserted replacement. So "aaa" with pattern "aa" gives "ba", and
    // a replacement that holds the pattern is never expanded again.
    const Case cases[] = {
        {"$mapaname", "$mapaname", "maps/a.json", "maps/a.json"},
        {"$mapaname.launched", "$mapaname", "m.json", "m.json.launched"},
        {"--in=$mapaname --out=$mapaname.bak", "$mapaname", "m", "--in=m --out=m.bak"},
        {"$mapaname$mapaname", "$mapaname", "x", "xx"},
        // A map name that itself holds the placeholder is inserted once.
        {"$mapaname", "$mapaname", "odd$mapaname.json", "odd$mapaname.json"},
        {"a $mapaname b", "$mapaname", "$mapaname$mapaname", "a $mapaname$mapaname b"},
        {"no placeholder", "$mapaname", "x", "no placeholder"},
        {"aaa", "aa", "b", "ba"},
        {"", "$mapaname", "x", ""},
        {"keep", "", "x", "keep"},
        {"$mapaname", "$mapaname", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubstituteAll(c.text, c.pattern, c.replacement), c.want) << c.text;
}

} // namespace
