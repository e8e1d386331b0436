#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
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

    std::string file() const { return file(path); }
    static std::string file(const std::string& at) {
        std::ifstream f(at, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // The folder's entries with their kinds, links not followed.
    std::vector<std::string> listing() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            out.push_back(e.path().string() + " " + std::to_string(int(e.symlink_status().type())));
        std::sort(out.begin(), out.end());
        return out;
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

// Another copy of the game in the same folder may have saved since this one
// loaded the table: the new score joins the table the file holds now.
TEST_F(Scores, ASaveJoinsTheTableAsTheFileHoldsItNow) {
    const std::string five = "5 9 a\n8 b\n7 c\n6 d\n5 e\n";
    struct Case {
        const char* what;
        std::string atStart;               // the file when the game started
        std::optional<std::string> atSave; // when the score is saved (nothing: removed)
        ScoreEntry add;
        std::string want;
    };
    const Case cases[] = {
        {"another copy saved first, the same score",
         "",
         "1 145 ann\n",
         {145, "bob"},
         "2 145 ann\n145 bob\n"},
        {"another copy's better score",
         "1 5 x\n",
         "2 9 ann\n5 x\n",
         {7, "bob"},
         "3 9 ann\n7 bob\n5 x\n"},
        {"the table filled meanwhile, the score too low", "1 3 old\n", five, {4, "z"}, five},
        {"the table filled meanwhile, the score ranks",
         "1 3 old\n",
         five,
         {6, "z"},
         "5 9 a\n8 b\n7 c\n6 d\n6 z\n"},
        {"the file removed meanwhile", "2 9 x\n7 y\n", std::nullopt, {5, "z"}, "1 5 z\n"},
        {"a hand-edited file of seven",
         "",
         "7 9 a\n8 b\n7 c\n6 d\n5 e\n4 f\n3 g\n",
         {1, "z"},
         five},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path);
        if (!c.atStart.empty())
            writeFile(c.atStart);
        ScoreBoard b(path);
        b.load();
        fs::remove(path);
        if (c.atSave)
            writeFile(*c.atSave);
        b.insert(con, c.add.score, c.add.name);
        EXPECT_EQ(file(), c.want);
        EXPECT_EQ(b.entries, ScoreBoard::parse(c.want)) << "the table shown is the one saved";
        EXPECT_EQ(b.saveFailure, "");
    }
}

// Two copies save at once: the second waits until the first has put its table
// in place, then reads it, so both scores are kept.
TEST_F(Scores, TwoCopiesSavingAtOnceKeepBothScores) {
    ScoreBoard first(path), second(path);
    first.load();
    second.load(); // both started on the empty table
    static int go[2], waiting[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(waiting), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(go[1]);
        ::close(waiting[0]);
        char c;
        if (::read(go[0], &c, 1) != 1)
            ::_exit(2);
        updateFileLockBusy = [] { (void)!::write(waiting[1], "w", 1); };
        updateFileLockWaitMs = -1;
        RecordingConsole own;
        second.insert(own, 145, "bob");
        ::_exit(second.saveFailure.empty() ? 0 : 1);
    }
    ::close(go[0]);
    ::close(waiting[1]);
    // The first copy's table is written and synced, not yet in place: the
    // second saves now, and waits for the lock (or, were there none, ends).
    replaceFileBeforeRename = [] {
        replaceFileBeforeRename = nullptr;
        (void)!::write(go[1], "g", 1);
        char c;
        (void)!::read(waiting[0], &c, 1);
    };
    first.insert(con, 145, "ann");
    ::close(go[1]); // a second copy never told to save ends now
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(waiting[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(file(), "2 145 ann\n145 bob\n");
}

// Runs when a test ends: seams back as they were.
struct Restore {
    std::function<void()> undo;
    ~Restore() { undo(); }
};

TEST_F(Scores, AScoreThatIsNotSavedIsToldOnTheScoreScreen) {
    struct Case {
        const char* what;
        std::string file; // in dir
        std::function<void(const std::string& path)> trouble;
        std::string reason;
        std::string table; // the rows shown
    };
    int held = -1;
    const Case cases[] = {
        {"a missing folder", "missing/highscores.txt", [](const std::string&) {},
         "No such file or directory", "\t145 ann\n\n"},
        {"a FIFO in its place", "highscores.txt",
         [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "not a regular file", "\t145 ann\n\n"},
        {"a folder in its place", "highscores.txt",
         [](const std::string& p) { fs::create_directory(p); }, "Is a directory", "\t145 ann\n\n"},
        {"a full disk", "highscores.txt",
         [](const std::string& p) {
             std::ofstream(p, std::ios::binary) << "1 200 old\n";
             safe_write::Calls().write = [](int, const void*, size_t) -> ssize_t {
                 errno = ENOSPC;
                 return -1;
             };
         },
         "No space left on device", "\t200 old\n\n\t145 ann\n\n"},
        // Read again all the same: the table shows what the file would hold.
        {"another program holding the lock", "highscores.txt",
         [&](const std::string& p) {
             std::ofstream(p, std::ios::binary) << "1 200 old\n";
             held = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             ASSERT_EQ(::flock(held, LOCK_EX), 0);
             updateFileLockWaitMs = 0;
         },
         "another program keeps it locked", "\t200 old\n\n\t145 ann\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto write = safe_write::Calls().write;
        const int wait = updateFileLockWaitMs;
        Restore restore{[&] {
            safe_write::Calls().write = write;
            updateFileLockWaitMs = wait;
            if (held >= 0)
                ::close(held);
            held = -1;
            fs::remove_all(dir);
            fs::create_directory(dir);
        }};
        const std::string target = dir + "/" + c.file;
        ScoreBoard b(target);
        b.load();
        c.trouble(target);
        const auto before = listing();
        const std::string bytes = fs::is_regular_file(target) ? file(target) : "";

        con.forget();
        b.insert(con, 145, "ann");
        const std::string failure = "could not save " + target + ": " + c.reason;
        EXPECT_EQ(b.saveFailure, failure);
        EXPECT_EQ(con.text, "<clear>\n\tYour Score:\n\n\t145 ann\n\tC" + failure.substr(1) +
                                "\n\n\tHighscores:\n\n" + c.table + "\tPress any key\n");
        EXPECT_EQ(listing(), before) << "nothing made, nothing replaced";
        if (!bytes.empty()) {
            EXPECT_EQ(file(target), bytes);
        }

        // Only the screen after that save tells it.
        con.forget();
        b.show(con, -1, "");
        EXPECT_EQ(con.text.find("save"), std::string::npos);
    }

    // It belongs to that save: the next one that goes through says nothing.
    // The score not saved is not in the file either, so it leaves the table.
    ScoreBoard b(dir + "/missing/highscores.txt");
    b.insert(con, 145, "ann");
    ASSERT_NE(b.saveFailure, "");
    fs::create_directory(dir + "/missing");
    con.forget();
    b.insert(con, 7, "bo");
    EXPECT_EQ(b.saveFailure, "");
    EXPECT_EQ(con.text, "<clear>\n\tYour Score:\n\n\t7 bo\n\n\tHighscores:\n\n\t7 bo\n\n"
                        "\tPress any key\n");
}

} // namespace
