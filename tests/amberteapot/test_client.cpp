// The client toolbox: the reference list, files, the XML reader's quirks,
// .nfa fonts and the value helpers.
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "Texts.h"
#include "fixtures.h"

namespace amber::test {
namespace {

// Counts its own destructions in a shared int, so tests can tell whether rqArray deleted the items
// it held.
struct Counted : TObject {
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
};

using AmberClient = GameTest;

// ---------------------------------------------------------------------------
// rqArray

TEST_F(AmberClient, ArrayGrowsAndShrinksByStepAndKeepsOrder) {
    int deaths = 0;
    rqArray list;
    Counted a(&deaths), b(&deaths), c(&deaths);
    EXPECT_EQ(list.Add(&a), 0);
    EXPECT_EQ(list.Add(&b), 1);
    EXPECT_EQ(list.Add(&c), 2);
    // Capacity follows the count here: 3 after three adds, 2 after one delete.
    EXPECT_EQ(list.Capacity(), 3u);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Capacity(), 2u);
    EXPECT_EQ(list.GetItem(0), &b);
    EXPECT_EQ(list.IndexOf(&c), 1);
    list.Remove(&c);
    EXPECT_EQ(list.IndexOf(&c), -1);
    // In-range operations log nothing.
    EXPECT_EQ(engine().log.size(), 0u);
    // Clear(false) leaves the items alive (they are on the stack here); Clear(true) at the end of
    // the next test deletes them.
    list.Clear(false);
    EXPECT_EQ(deaths, 0);
}

TEST_F(AmberClient, ArrayOutOfBoundsIsLoggedAndChangesNothing) {
    int deaths = 0;
    rqArray list;
    // Heap item, freed by the Clear(true) below, which brings deaths to 1.
    list.Add(new Counted(&deaths));
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    Counted absent(&deaths);
    // Every bad call, a Remove of an item not in the list included, must log exactly the
    // out-of-bounds line and leave the single item in place.
    const Case cases[] = {
        {"GetItem(-1)", [&] { EXPECT_EQ(list.GetItem(-1), nullptr); }},
        {"GetItem(count)", [&] { EXPECT_EQ(list.GetItem(1), nullptr); }},
        {"Delete(count)", [&] { list.Delete(1); }},
        {"Remove(absent)", [&] { list.Remove(&absent); }},
    };
    for (const Case& c : cases) {
        // Cleared per case so the expectation sees only that call's line.
        engine().log.clear();
        c.call();
        EXPECT_EQ(engine().log, std::vector<std::string>{"-- Array > Index out of bounds!"})
            << c.what;
        EXPECT_EQ(list.Count(), 1) << c.what;
    }
    list.Clear(true);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(list.Count(), 0);
}

// ---------------------------------------------------------------------------
// Files

TEST_F(AmberClient, DiskFileOpensThroughBackslashPathAndReads) {
    const std::string name = WriteFile("data.bin", "abcdef");
    rqFile f;
    f.owner = "XML";
    // WriteFile returns a backslash path, yet mode 1 must still open the real file for reading.
    ASSERT_TRUE(FileOpenDisk(f, name.c_str(), 1));
    EXPECT_EQ(f.size, 6);
    char buf[8] = {};
    EXPECT_EQ(FileRead(f, buf, 4), 4u);
    EXPECT_STREQ(buf, "abcd");
    // 4 of the 6 bytes are already read, so asking for 8 returns the remaining 2.
    EXPECT_EQ(FileRead(f, buf, 8), 2u);
    FileClose(f);
    // A closed record has handle -1.
    EXPECT_EQ(f.handle, -1);
}

TEST_F(AmberClient, FileFailuresLogWithTheOwnerTagAndResetTheRecord) {
    std::filesystem::create_directories(dir_ / "folder");
    const std::string missing = Path("missing.xml"), folder = Path("folder"),
                      fifo = Path("fifo.xml"), devNull = Path("null.xml");
    // Neither is opened: a FIFO would hold the game until someone wrote to
    // it, and neither may be written over.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/null", devNull);
    struct Case {
        std::string owner, name;
        uint8_t mode;
        const char* line; // nullptr: nothing logged
    };
    // '%' in a line stands for the file name, substituted below. An empty owner logs nothing. A
    // directory, a FIFO or a link to a character device is refused in every mode tried, with
    // "Error of Opening File" rather than "File not Found".
    const Case cases[] = {
        {"XML", missing, 1, "-- XML > File not Found: \"%\""},
        {"Font", folder, 1, "-- Font > Error of Opening File: \"%\""},
        {"", missing, 1, nullptr},
        {"XML", fifo, 1, "-- XML > Error of Opening File: \"%\""},
        {"XML", fifo, 0, "-- XML > Error of Opening File: \"%\""},
        {"XML", fifo, 2, "-- XML > Error of Opening File: \"%\""},
        {"XML", devNull, 1, "-- XML > Error of Opening File: \"%\""},
        {"XML", devNull, 0, "-- XML > Error of Opening File: \"%\""},
    };
    for (const Case& c : cases) {
        engine().log.clear();
        rqFile f;
        f.owner = c.owner;
        // Preset so the test can see that a failed open resets size to 0.
        f.size = 99;
        EXPECT_FALSE(FileOpenDisk(f, c.name.c_str(), c.mode)) << c.name;
        EXPECT_EQ(f.size, 0);
        EXPECT_EQ(f.handle, -1);
        EXPECT_EQ(f.owner, c.owner);
        if (!c.line) {
            EXPECT_TRUE(engine().log.empty());
            continue;
        }
        std::string expected = c.line;
        expected.replace(expected.find('%'), 1, c.name);
        EXPECT_EQ(engine().log, std::vector<std::string>{expected});
    }
    // The FIFO and the link must survive: opening for writing must not have replaced them.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_character_file(devNull));
}

TEST_F(AmberClient, ArchiveEntryReadsStopAtItsEndAndCloseReleasesIt) {
    engine().pack["fonts/a.nfa"] = "12345";
    rqFile f;
    f.owner = "Font";
    ASSERT_TRUE(FileOpen(f, "game.mpx", "fonts/a.nfa"));
    char buf[8] = {};
    EXPECT_EQ(FileRead(f, buf, 3), 3u);
    // Reads are capped at the entry's end: 3 bytes, then the remaining 2 of 5.
    EXPECT_EQ(FileRead(f, buf, 8), 2u);
    EXPECT_EQ(std::string(buf, 2), "45");
    FileClose(f);
    // Closing an archive entry calls rqPackReset once.
    EXPECT_EQ(engine().packResets, 1);

    EXPECT_FALSE(FileOpen(f, "game.mpx", "none.nfa"));
    // A missing entry logs both the archive and the entry name under the owner tag.
    EXPECT_EQ(engine().log,
              std::vector<std::string>{
                  "-- Font > Cannot Read the File from Package: game.mpx - \"none.nfa\""});
}

// ---------------------------------------------------------------------------
// XML

// tag[name=value,...]{text}(children)
std::string Dump(const rqXMLNode& n) {
    // An empty tag with no attributes, text or children gives "", which the tests read as "nothing
    // kept".
    std::string s = n.tag;
    if (n.attribCount) {
        s += "[";
        for (size_t i = 0; i < n.attribs.size(); ++i)
            s += (i ? "," : "") + n.attribs[i].name + "=" + n.attribs[i].value;
        s += "]";
    }
    if (!n.text.empty())
        s += "{" + n.text + "}";
    if (n.childCount) {
        s += "(";
        for (size_t i = 0; i < n.childCount; ++i)
            s += (i ? " " : "") + Dump(*n.GetChildById(i));
        s += ")";
    }
    return s;
}

TEST_F(AmberClient, XmlReaderQuirks) {
    struct Case {
        const char* what;
        const char* text;
        const char* tree;
    };
    const Case cases[] = {
        {"declaration before the root", "<?xml version=\"1.0\"?>\n<root><a/></root>", "root(a)"},
        {"comment before the root", "<!-- hi --><root/>", "root"},
        {"self-closing with one attribute", "<frame number=\"3\"/>", "frame[number=3]"},
        {"values trimmed of blanks", "<a b=\" 12 \r\n\"/>", "a[b=12]"},
        {"attributes across lines", "<a b=\"1\"\r\n   c=\"2\"/>", "a[b=1,c=2]"},
        {"closing names not compared", "<a><b></c>x</a>", "a{x}(b)"},
        {"text around children joined", "<a> x <b/> y </a>", "a{x  y}(b)"},
        {"entities left alone", "<a>&amp;</a>", "a{&amp;}"},
        {"single quotes are no quotes", "<a b='1' c=\"2\"/>", "a[b=2]"},
        {"blanks before a closing slash", "<a>t< \n/a>", "a{t}"},
        {"unterminated document", "<a><b>text", "a(b{text})"},
        {"nothing to read", "no markup", ""},
    };
    for (const Case& c : cases) {
        rqXMLParser xml;
        xml.Parse(c.text, 0);
        EXPECT_EQ(Dump(xml), c.tree) << c.what;
    }
}

TEST_F(AmberClient, XmlParseReportsWhatItConsumed) {
    rqXMLNode node;
    // The count is measured from the start offset: the element ends 12 characters in, so 12 - 2 =
    // 10 is returned and "tail" is not read.
    EXPECT_EQ(node.Parse("  <a x=\"1\"/>tail", 2), 10);
    // Only the first root element is read: "<b><c/></b>" is 11 characters, and "<d/>" is left.
    EXPECT_EQ(node.Parse("<b><c/></b><d/>", 0), 11);
}

TEST_F(AmberClient, XmlIntegerAttributes) {
    rqXMLParser xml;
    // The value is trimmed and must be a whole decimal int32: trailing letters, overflow, a '$'
    // prefix, an empty value and a missing name all give 0.
    xml.Parse("<a n=\" 12 \" neg=\"-7\" bad=\"12a\" big=\"99999999999\" hex=\"$10\" e=\"\"/>", 0);
    EXPECT_EQ(xml.GetAttribByNameInt("n"), 12);
    EXPECT_EQ(xml.GetAttribByNameInt("neg"), -7);
    for (const char* zero : {"bad", "big", "hex", "e", "missing"})
        EXPECT_EQ(xml.GetAttribByNameInt(zero), 0) << zero;
    // Attribute names are compared case-sensitively, so "N" does not find "n".
    EXPECT_EQ(xml.GetAttribByName("N"), "");
}

// Levels of <a> around an empty <b/>.
std::string Nested(int levels) {
    // Gives 3 * levels + 4 + 4 * levels characters; Nested(255) holds 256 elements in all.
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    text += "<b/>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

TEST_F(AmberClient, XmlNestingDeeperThanTheCapIsRefused) {
    // 256 levels in all are read whole.
    rqXMLParser xml;
    xml.Parse(Nested(255), 0);
    int depth = 0;
    const rqXMLNode* n = &xml;
    for (; n->childCount; n = n->GetChildById(0))
        ++depth;
    // The depth counts links from the root <a> down to <b>.
    EXPECT_EQ(depth, 255);
    EXPECT_EQ(n->tag, "b");

    // One more, and the document is refused: nothing of it is kept, and the
    // reading stops at the element past the cap, however much follows (here
    // the 9 MB of 3,000,000 levels).
    std::string hostile;
    hostile.reserve(9000000);
    for (int i = 0; i < 3000000; ++i)
        hostile += "<a>";
    for (const std::string& text : {Nested(256), hostile}) {
        rqXMLParser deep;
        // "<r x=\"1\">t" is 10 characters; with <r> as level 1, 255 <a> tags reach level 256.
        // Reading stops just before the next <a>, so 10 + 255 * 3 is consumed.
        EXPECT_EQ(deep.Parse("<r x=\"1\">t" + text, 0), 10 + 255 * 3);
        EXPECT_EQ(Dump(deep), "");
        // Alone, 256 <a> tags fit the cap and the element after them is refused, so 256 * 3 is
        // consumed.
        EXPECT_EQ(deep.Parse(text, 0), 256 * 3);
        EXPECT_EQ(Dump(deep), "");
    }

    const std::string name = WriteFile("deep.xml", "<sprites>" + Nested(300) + "</sprites>");
    rqXMLParser file;
    // A null archive name reads from disk; the failure logs only the depth line, with no "Parsing
    // Completed".
    EXPECT_FALSE(file.LoadFromFile(nullptr, name.c_str()));
    EXPECT_EQ(Dump(file), "");
    EXPECT_EQ(engine().log, std::vector<std::string>{
                                "-- XML > Elements Nested Deeper than 256: \"" + name + "\""});
}

TEST_F(AmberClient, XmlLimitsHoldForHostileDocuments) {
    std::string many = "<a";
    for (int i = 0; i < 300; ++i)
        many += " k" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    rqXMLParser wide;
    wide.Parse(many + "/>", 0);
    // Only the first 255 attributes are kept (k0 to k254); the rest are dropped without failing
    // the parse.
    EXPECT_EQ(wide.attribCount, 255);
    EXPECT_EQ(wide.attribs.size(), 255u);
    EXPECT_EQ(wide.GetAttribByNameInt("k254"), 254);
}

TEST_F(AmberClient, XmlLoadFromFileLogsTheParse) {
    const std::string name = WriteFile("s.xml", "<sprites><sprite name=\"x\"/></sprites>");
    rqXMLParser xml;
    ASSERT_TRUE(xml.LoadFromFile(nullptr, name.c_str()));
    EXPECT_EQ(Dump(xml), "sprites(sprite[name=x])");
    // Success logs one level-1 line naming the file.
    EXPECT_EQ(engine().log,
              std::vector<std::string>{"- XML > Parsing Completed: \"" + name + "\""});

    rqXMLParser none;
    EXPECT_FALSE(none.LoadFromFile(nullptr, "data\\none.xml"));
    EXPECT_EQ(engine().log.back(), "-- XML > File not Found: \"data\\none.xml\"");
}

// ---------------------------------------------------------------------------
// Fonts

// A font file: first code, glyph widths, line height.
std::string Nfa(uint8_t first, std::vector<uint8_t> widths, uint8_t lineHeight) {
    // Layout: glyph count, first code, last code and line height, then 20 bytes per glyph (four
    // floats in host byte order, the width, three zero bytes). A whole file is therefore 4 + 20 *
    // count bytes, the same rule the .nfa fuzzer checks.
    std::string s;
    s += char(widths.size());
    s += char(first);
    s += char(first + widths.size() - 1);
    s += char(lineHeight);
    for (uint8_t w : widths) {
        const float uv[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        s.append(reinterpret_cast<const char*>(uv), sizeof uv);
        s += char(w);
        s.append(3, '\0');
    }
    return s;
}

TEST_F(AmberClient, FontLoadsHeaderGlyphsAndSettings) {
    // Three glyphs for the codes 32 to 34.
    const std::string name = WriteFile("f.nfa", Nfa(32, {4, 9, 7}, 20));
    rqFont font;
    ASSERT_TRUE(FontLoad(font, nullptr, name.c_str(), -2, 6));
    EXPECT_EQ(font.count, 3);
    EXPECT_EQ(font.first, 32);
    EXPECT_EQ(font.last, 34);
    EXPECT_EQ(font.lineHeight, 20);
    EXPECT_EQ(font.glyphs[1].width, 9);
    EXPECT_FLOAT_EQ(font.glyphs[2].uRight, 0.75f);
    EXPECT_EQ(font.spacing, -2);
    EXPECT_EQ(font.spaceExtra, 6);
    // Half of the line height 20.
    EXPECT_EQ(FontHalfLineHeight(font), 10);
    EXPECT_EQ(engine().log, std::vector<std::string>{"- Font > Load Successful: \"" + name + "\""});
}

TEST_F(AmberClient, ShortFontFilesAreFailedLoads) {
    const std::string whole = Nfa(32, {4, 9}, 20);
    // Empty, a 3-byte header, a header with no glyphs, and one byte short of whole: each must fail
    // with "Wrong File Format" and leave no glyphs.
    for (size_t size : {size_t(0), size_t(3), size_t(4), whole.size() - 1}) {
        engine().log.clear();
        const std::string name = WriteFile("short.nfa", whole.substr(0, size));
        rqFont font;
        EXPECT_FALSE(FontLoad(font, nullptr, name.c_str(), 0, 0)) << size;
        EXPECT_EQ(font.count, 0) << size;
        EXPECT_TRUE(font.glyphs.empty()) << size;
        EXPECT_EQ(engine().log,
                  std::vector<std::string>{"-- Font > Wrong File Format: \"" + name + "\""})
            << size;
    }
}

TEST_F(AmberClient, TextWidthAddsSpacingBetweenDrawableCharacters) {
    rqFontData data;
    const std::string bytes = Nfa(32, {4, 9, 7}, 20); // ' ', '!', '"'
    // FontParse reads from memory; the result is copied into the font's data part, and the spacing
    // values are set apart from it.
    ASSERT_TRUE(FontParse(data, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    rqFont font;
    static_cast<rqFontData&>(font) = data;
    font.spacing = -2;
    font.spaceExtra = 6;
    struct Case {
        const char* text;
        uint16_t width;
    };
    const Case cases[] = {
        {" ", 4}, // the space glyph alone: nothing trails
        {"!", 9},
        {"!\"", 9 - 2 + 7},
        {"! ", 9 - 2 + 4},     // a trailing space loses its spacing and extra
        {" !", 4 - 2 + 6 + 9}, // a leading one keeps them
        {"A!B", 9},            // codes outside the font neither draw nor move
        {"!\r!", 9 - 2 + 9},   // line breaks are not taken into account
        {"", 0},
        {"AB", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontTextWidth(font, c.text), c.width) << c.text;
    // 16-bit arithmetic: a negative total wraps
    font.spacing = -20;
    // 9 - 20 + 9 = -2 comes back as 65534.
    EXPECT_EQ(FontTextWidth(font, "!!"), uint16_t(9 - 20 + 9));
    font.spacing = -30;
    EXPECT_EQ(FontTextWidth(font, "!!\"!"), uint16_t(9 - 30 + 9 - 30 + 7 - 30 + 9));
}

TEST_F(AmberClient, BakedFontsCoverEveryText) {
    // The fonts the build bakes for the game.
    const std::string folder = std::string(AMBERTEAPOT_STAGE) + "/data/font/";
    rqFont fonts[2];
    ASSERT_TRUE(FontLoad(fonts[0], nullptr, (folder + "default.nfa").c_str(), -5, 15));
    ASSERT_TRUE(FontLoad(fonts[1], nullptr, (folder + "large.nfa").c_str(), 0, 20));
    for (const rqFont& font : fonts)
        for (const char* text : {texts::Roofs, texts::Play, texts::SoundsOn, texts::SoundsOff,
                                 texts::MusicOn, texts::MusicOff, texts::Exit, texts::GameOver,
                                 texts::Distance, texts::Again, texts::Menu, "0123456789."})
            for (const unsigned char c : std::string(text)) {
                // Each character of every game text, digits and point included, must exist in both
                // fonts, and every one but the space must have a positive width.
                ASSERT_TRUE(FontHasChar(font, c)) << int(c);
                if (c != ' ') {
                    EXPECT_GT(font.glyphs[c - font.first].width, 0) << int(c);
                }
            }
    // the default font's space is all space extra
    EXPECT_EQ(FontTextWidth(fonts[0], " "), 0);
    rqFont digits;
    ASSERT_TRUE(FontLoad(digits, nullptr, (folder + "digits.nfa").c_str(), 0, 20));
    // The digits font is only checked for '0' to '9'.
    for (char c = '0'; c <= '9'; ++c)
        EXPECT_GT(digits.glyphs[c - digits.first].width, 0);
}

// ---------------------------------------------------------------------------
// Values

TEST_F(AmberClient, RandomRangesAreHalfOpenWhateverTheOrder) {
    // Equal bounds give that value; the upper bound is excluded whatever the order, so (4, 5) and
    // (5, 4) both give 4.
    EXPECT_EQ(RandomInt(5, 5), 5);
    EXPECT_EQ(RandomInt(4, 5), 4);
    EXPECT_EQ(RandomInt(5, 4), 4);
    bool seen[20] = {};
    // Over 5000 draws, every value from 3 to 19 must appear and 20 never; RandomFloat must keep to
    // the closed range, even with its bounds swapped.
    for (int i = 0; i < 5000; ++i) {
        const int32_t v = RandomInt(20, 3);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 20);
        seen[v] = true;
        const float f = RandomFloat(0.8f, 0.4f);
        ASSERT_GE(f, 0.4f);
        ASSERT_LE(f, 0.8f);
    }
    for (int v = 3; v < 20; ++v)
        EXPECT_TRUE(seen[v]) << v;
    EXPECT_GE(RandomInt(INT32_MIN, INT32_MAX), INT32_MIN); // no overflow on the widest span
}

TEST_F(AmberClient, ValueHelpers) {
    // NameHash ignores ASCII case; for "ab" the first character weighs 119 and the second 120.
    EXPECT_EQ(NameHash("Digits"), NameHash("digits"));
    EXPECT_EQ(NameHash("ab"), 'a' * 119 + 'b' * 120);
    // Only ASCII letters are lowered; the byte 0xC0 passes through unchanged.
    EXPECT_EQ(LowerAscii("DiGiTs \xC0"), "digits \xC0");
    const TRGBA white = ColorToRGBA(-1);
    EXPECT_EQ(white.r + white.g + white.b + white.a, 4 * 255);
    // The colour reads as 0xAARRGGBB: 0x80FF2010 gives a 0x80, r 0xFF, g 0x20, b 0x10; -1 gives
    // 255 in all four.
    const TRGBA c = ColorToRGBA(int32_t(0x80FF2010));
    EXPECT_EQ(c.r, 0xFF);
    EXPECT_EQ(c.g, 0x20);
    EXPECT_EQ(c.b, 0x10);
    EXPECT_EQ(c.a, 0x80);
    // Only characters in the set are stripped, and only from the chosen side; a string made only
    // of set characters becomes "".
    EXPECT_EQ(TrimSet("\r\n x \n", TrimLeft, "\r\n "), "x \n");
    EXPECT_EQ(TrimSet("\r\n x \n", TrimRight, "\r\n "), "\r\n x");
    EXPECT_EQ(TrimSet(" \n ", TrimBoth, "\n "), "");
    // Rounded to the given number of decimals, and padded with zeros.
    EXPECT_EQ(FloatToText(21.4199, 2), "21.42");
    EXPECT_EQ(FloatToText(3, 2), "3.00");
    EXPECT_TRUE(PointInRect({0, 0, 10, 10}, {5, 5}));
    // For the rectangle {0, 0, 10, 10}, points with x = 0 or y = 10 count as outside.
    EXPECT_FALSE(PointInRect({0, 0, 10, 10}, {0, 5}));
    EXPECT_FALSE(PointInRect({0, 0, 10, 10}, {5, 10}));
}

} // namespace
} // namespace amber::test
