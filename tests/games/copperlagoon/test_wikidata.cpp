// The wiki page readers: sections, code blocks and link lines, and the fatal
// report for a page that cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dexception.h"
#include "dwikidata.h"
#include "fixtures.h"

namespace {

using Lines = std::vector<std::string>;

// A page's text, the section asked for, and the lines expected after the one already in the list.
struct CodeCase {
    const char* Name;
    const char* Page;
    const char* Section;
    Lines Expected;
};

// A heading is "==", a blank, then the name, matched as a prefix. Text after "{{{" on its line is
// dropped, lines inside a block are taken whole, a block still open ends at the next heading, and
// CR before LF is removed.
const CodeCase kCodeCases[] = {
    {"one block", "== A ==\n{{{\nx\ny\n}}}\n", "A", {"x", "y"}},
    {"lines taken whole",
     "== A\n{{{ ignored\n  two  blanks \n\n}}}\n",
     "A",
     {"  two  blanks ", ""}},
    {"several blocks in turn", "== A\n{{{\n1\n}}}\ntext\n{{{\n2\n}}}\n", "A", {"1", "2"}},
    {"text outside blocks is skipped", "== A\nprose\n{{{\n1\n}}}\nprose\n", "A", {"1"}},
    {"prefix of a longer section name", "== Configuration\n{{{\nc\n}}}\n", "Config", {"c"}},
    {"other sections are skipped",
     "== B\n{{{\nb\n}}}\n== A\n{{{\na\n}}}\n== C\n{{{\nc\n}}}\n",
     "A",
     {"a"}},
    {"a block left open ends with its section",
     "== A\n{{{\nopen\n== B\nnot this\n{{{\nnor this\n}}}\n",
     "A",
     {"open"}},
    {"a recurring section is read each time",
     "== A\n{{{\n1\n}}}\n== B\n== A\n{{{\n2\n}}}\n",
     "A",
     {"1", "2"}},
    {"CR LF line ends", "== A\r\n{{{\r\nx\r\n}}}\r\n", "A", {"x"}},
    {"last line without a line end", "== A\n{{{\nlast", "A", {"last"}},
    {"section without blocks", "== A\nonly prose\n", "A", {}},
    {"missing section", "== B\n{{{\nb\n}}}\n", "A", {}},
    {"headings need their blank", "==A\n{{{\nx\n}}}\n", "A", {}},
};

TEST(WikiCode, Cases) {
    for (const CodeCase& c : kCodeCases) {
        // The reader appends to the list, so the leading "kept" shows that existing lines are left
        // in place.
        Lines lines{"kept"};
        ReadCodeFromText(c.Page, c.Section, lines);
        Lines expected{"kept"};
        expected.insert(expected.end(), c.Expected.begin(), c.Expected.end());
        EXPECT_EQ(lines, expected) << c.Name;
    }
}

// The one list line, with the targets and titles expected from it.
struct LinkCase {
    const char* Name;
    const char* Line;
    Lines Targets, Titles;
};

// The title is the text after the first bar with its last two characters dropped. "b]] " loses "
// ]" and keeps "b]", and "b" is too short, so it gives "". A line without a bar gives no link.
const LinkCase kLinkCases[] = {
    {"target and title", "* [[a|b]]", {"a"}, {"b"}},
    {"a trailing blank keeps one bracket", "* [[a|b]] ", {"a"}, {"b]"}},
    {"split at the first bar", "* [[a|b|c]]", {"a"}, {"b|c"}},
    {"no bar: no link", "* [[a]]", {}, {}},
    {"title shorter than the brackets", "* [[a|b", {"a"}, {""}},
    {"nothing after the bar", "* [[a|", {"a"}, {""}},
    {"empty target", "* [[|Map]]", {""}, {"Map"}},
    {"other bullets are no links", "* a|b", {}, {}},
};

TEST(WikiLinks, Cases) {
    for (const LinkCase& c : kLinkCases) {
        Lines targets, titles;
        // Each line is wrapped in its own section "L", so only the line's own parsing is tested.
        ReadListOfLinksFromText(std::string("== L\n") + c.Line + "\n", "L", targets, titles);
        EXPECT_EQ(targets, c.Targets) << c.Name;
        EXPECT_EQ(titles, c.Titles) << c.Name;
    }
}

TEST(WikiLinks, OnlyTheSectionsLinksInFileOrderCodeBlocksIncluded) {
    Lines targets{"x"}, titles{"y"};
    // Only links under the asked section count, in file order, including those inside code blocks.
    // The link before the heading and the one under "Other" are left out, and the CR after A is
    // removed.
    ReadListOfLinksFromText(
        "* [[out|Before]]\n== List of maps ==\n* [[m/a|A]]\r\n{{{\n* [[m/b|B]]\n"
        "}}}\n* [[m/c|C]]\n== Other\n* [[m/d|D]]\n",
        "List of maps", targets, titles);
    EXPECT_EQ(targets, (Lines{"x", "m/a", "m/b", "m/c"}));
    EXPECT_EQ(titles, (Lines{"y", "A", "B", "C"}));
}

TEST(WikiFiles, CodeAsTextEndsEveryLineWithALineFeed) {
    TPlayDir dir;
    WriteFile("page.wiki", "== Config\r\n{{{\r\n{ a: 1,\r\n  b: 2 }\r\n}}}\r\n");
    // ReadCode ends every block line with a line feed and drops CR. A missing section gives an
    // empty string.
    EXPECT_EQ(ReadCode("page.wiki", "Config"), "{ a: 1,\n  b: 2 }\n");
    EXPECT_EQ(ReadCode("page.wiki", "None"), "");
    Lines titles, targets;
    WriteFile("list.wiki", "== List of maps\n* [[t|One]]\n");
    ReadListOfLinks("list.wiki", "List of maps", targets, titles);
    EXPECT_EQ(titles, Lines{"One"});
}

TEST(WikiFiles, UnreadablePagesAreFatalWithTheirNameAndReason) {
    TPlayDir dir;
    // A directory named like a page, so reading it fails for a reason other than absence.
    std::filesystem::create_directories("data/folder.wiki");
    const struct {
        std::string File, Message;
    } cases[] = {
        {"data/none.wiki", "data/none.wiki: No such file or directory"},
        {"data/folder.wiki", "data/folder.wiki: Is a directory"},
    };
    for (const auto& c : cases) {
        TFatalTrap trap;
        try {
            ReadCode(c.File, "Config");
            ADD_FAILURE() << c.File << " was read";
        } catch (const EFatalError& e) {
            // The message is the path, a colon, and the system's text for the failure.
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
}

} // namespace
