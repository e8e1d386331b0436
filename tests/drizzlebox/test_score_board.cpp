#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "recording_console.h"
#include "safe_file.h"
#include "score_board.h"
#include "support/replace_table.h"

using namespace drizzlebox;
using drizzlebox::testing::RecordingConsole;
namespace fs = std::filesystem;

namespace {

class Scores : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/drizzlebox-scores-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/highscores.txt";
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string file() const {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    void writeFile(const std::string& s) const { std::ofstream(path, std::ios::binary) << s; }
    std::vector<std::string> names(const ScoreBoard& b) {
        std::vector<std::string> out;
        for (const ScoreEntry& e : b.entries)
            out.push_back(std::to_string(e.score) + ":" + e.name);
        return out;
    }

    std::string dir, path;
    RecordingConsole con;
};

TEST_F(Scores, MissingFileGivesAnEmptyTableAndTheFirstGameWritesOne) {
    ScoreBoard b(path);
    b.load();
    EXPECT_TRUE(b.entries.empty());
    b.insert(con, 145, "ann");
    EXPECT_EQ(file(), "1 145 ann\n");
    EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "highscores.txt")
        << "no temporary file left behind";
}

TEST_F(Scores, InsertRanksTiesBelowAndKeepsFive) {
    ScoreBoard b(path);
    b.insert(con, 50, "a");
    b.insert(con, 30, "c");
    b.insert(con, 40, "b");
    b.insert(con, 40, "tie");
    EXPECT_EQ(names(b), (std::vector<std::string>{"50:a", "40:b", "40:tie", "30:c"}));
    EXPECT_EQ(file(), "4 50 a\n40 b\n40 tie\n30 c\n");

    b.insert(con, 30, "last");
    EXPECT_EQ(b.entries.size(), 5u);
    b.insert(con, 29, "low");
    EXPECT_EQ(names(b), (std::vector<std::string>{"50:a", "40:b", "40:tie", "30:c", "30:last"}));
    EXPECT_EQ(file(), "5 50 a\n40 b\n40 tie\n30 c\n30 last\n");
    EXPECT_NE(con.text.find("\tYour Score:\n\n\t29 low\n"), std::string::npos)
        << "a score too low for the table is still shown";

    b.insert(con, 60, "top");
    EXPECT_EQ(names(b), (std::vector<std::string>{"60:top", "50:a", "40:b", "40:tie", "30:c"}));
    EXPECT_EQ(file(), "5 60 top\n50 a\n40 b\n40 tie\n30 c\n");
}

TEST_F(Scores, NamesWithBlanksRoundTrip) {
    ScoreBoard b(path);
    b.insert(con, 7, "ann and bo");
    b.insert(con, 9, "x");
    EXPECT_EQ(file(), "2 9 x\n7 ann and bo\n");
    ScoreBoard again(path);
    again.load();
    EXPECT_EQ(again.entries, b.entries);
}

TEST_F(Scores, ReadsHandEditedFilesWithoutSpilling) {
    const std::string longName(300, 'n');
    struct Case {
        std::string text;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"", {}},
        {"junk", {}},
        {"0 ", {}},
        {"2 5 a\n3 b\n9 c\n", {"5:a", "3:b"}},
        {"9 5 a\n3 b\n", {"5:a", "3:b"}},            // count larger than the entries
        {"-1 5 a\n3 b\n4 c", {"5:a", "3:b", "4:c"}}, // negative count: to the end
        {"99999999999999999999999 5 a\n", {"5:a"}},
        {"2 5 " + longName + "\n3 b\n", {"5:" + longName.substr(0, 255), "3:b"}},
        {"1 5 " + std::string(255, 'm') + "\n", {"5:" + std::string(255, 'm')}},
        {"3 5 a\nx\n4 c\n", {"5:a"}}, // a line without a score ends the table
        {"2 -4 neg\n99999999999 big\n", {"-4:neg"}},
        {"2 5\n6 b\n", {"5:", "6:b"}},            // an empty name does not take the next line
        {"2 5 a\r\n3 b c\r\n", {"5:a", "3:b c"}}, // CR LF line ends
        {"1 5 a\rb\n", {"5:a\rb"}},               // a CR inside a name stays
        // Trailing CRs go wherever the line ends: a name ending in one would be
        // written with a CR LF end and read back shorter.
        {"2 5 \r\n6 b\r", {"5:", "6:b"}},
        {"-1 5 `\r\r\n", {"5:`"}},
        // ... and at the 255-character cut too.
        {"1 5 " + std::string(254, 'm') + "\r\rx\n", {"5:" + std::string(254, 'm')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        writeFile(c.text);
        ScoreBoard b(path);
        b.load();
        EXPECT_EQ(names(b), c.want);
    }
}

TEST_F(Scores, ScreenText) {
    ScoreBoard b(path);
    b.entries = {{50, "a b"}, {40, "e\x1b[2Jvil\a"}};
    b.show(con, -1, "");
    EXPECT_EQ(con.clears, 1);
    EXPECT_EQ(con.attr, 14);
    EXPECT_EQ(con.text,
              "<clear>\n\tHighscores:\n\n\t50 a b\n\n\t40 e?[2Jvil?\n\n\tPress any key\n");
    for (const auto& cell : con.cells)
        EXPECT_EQ(cell.attr, 14);

    con.forget();
    b.show(con, 3, "bo");
    EXPECT_EQ(con.text, "<clear>\n\tYour Score:\n\n\t3 bo\n\n\tHighscores:\n\n\t50 a b\n\n\t40 "
                        "e?[2Jvil?\n\n\tPress any key\n");
}

TEST(ScoreFile, ReplacedSafely) {
    replace_table::Writer w;
    w.write = [](const std::string& path, const std::string& bytes) {
        return replaceFile(path, bytes);
    };
    w.dieWhileWriting = [](const std::string& path, const std::string& bytes) {
        replaceFileBeforeRename = [] { raise(SIGTERM); };
        replaceFile(path, bytes);
        _exit(98); // the held-back signal ends the process when the write is done
    };
    replace_table::RunAll(w);
}

TEST(ScoreFile, KilledWhileSavingLeavesAWholeFileAndTheNextSaveNoTemporary) {
    replace_table::Writer w;
    w.write = [](const std::string& path, const std::string& bytes) {
        return replaceFile(path, bytes);
    };
    replace_table::RunKills(w);
}

TEST_F(Scores, UnwritableFolderKeepsTheTableOnScreen) {
    ScoreBoard b(dir + "/missing/highscores.txt");
    b.insert(con, 5, "ann");
    EXPECT_FALSE(b.save());
    EXPECT_EQ(b.entries.size(), 1u);
    EXPECT_NE(con.text.find("\t5 ann\n\n\tPress any key"), std::string::npos);
}

} // namespace
