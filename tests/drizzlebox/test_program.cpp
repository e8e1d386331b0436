/*
 * Drives a whole RainProgram through its pass loop with a fake clock, a scripted RecordingConsole
 * and a highscore file in a fresh /tmp folder. The Loop fixture hands the program lambdas that
 * read its own now and rand_ fields and count started games in games. Each test sets those fields
 * and calls pass to move time on, then checks when keys are taken, what is redrawn, and how the
 * title, score screen and game hand over.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "program.h"
#include "recording_console.h"

using namespace drizzlebox;
using drizzlebox::testing::RecordingConsole;
namespace fs = std::filesystem;

namespace {

class Loop : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/drizzlebox-loop-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ps.con = &con;
        ps.rand = [this] { return rand_ ? rand_() : 0; };
        program = std::make_unique<RainProgram>(
            ps, [this] { return now; }, [this] { ++games; });
        program->board = ScoreBoard(dir + "/highscores.txt");
        program->start();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Advances the clock and runs one pass.
    bool pass(uint64_t ms) {
        now += ms;
        return program->pass();
    }
    std::string file() const {
        std::ifstream f(dir + "/highscores.txt", std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    std::string dir;
    RecordingConsole con;
    ProgramState ps;
    std::function<int()> rand_;
    uint64_t now = 1000;
    int games = 0;
    std::unique_ptr<RainProgram> program;
};

TEST_F(Loop, KeysAreTakenOnePerFiftyMilliseconds) {
    con.keys = {'z', 'z', 'z'};
    // Passes are 10 ms apart, so the first key counts at the fifth pass (50 ms), and each later
    // key five passes after that: four passes at 0, then 1, 2 and 3.
    const int selections[] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3};
    for (int want : selections) {
        pass(10);
        EXPECT_EQ(program->title.selection, want);
    }
    EXPECT_TRUE(con.keys.empty());
    // A key found late still waits for the next 50 ms after it.
    pass(500);
    con.keys = {'z'};
    pass(10);
    EXPECT_EQ(program->title.selection, 3);
}

TEST_F(Loop, MarkerFollowsAtTheNextRainStep) {
    pass(200);
    EXPECT_EQ(con.row(6), "        *1 PLAYER");
    con.keys = {'z'};
    pass(50);
    EXPECT_EQ(program->title.selection, 1);
    EXPECT_EQ(con.row(6), "        *1 PLAYER") << "not before the rain moves";
    // At 400 ms, the next 200 ms rain step, the marker moves from row 6 to row 8.
    pass(150);
    EXPECT_EQ(con.row(6), "         1 PLAYER");
    EXPECT_EQ(con.row(8), "        *2 PLAYERS");
}

TEST_F(Loop, HighscoresAndBackRedrawsTheWholeTitle) {
    rand_ = [] { return 2; }; // rain everywhere, once it has reached the bottom
    // kRows rain steps of 200 ms bring the rain down to the last row before any key is sent.
    for (int step = 0; step < kRows; ++step)
        pass(200);
    con.keys = {'z', 'z', 'x'};
    for (int i = 0; i < 3; ++i)
        pass(50);
    EXPECT_EQ(program->mode, kScores);
    EXPECT_EQ(con.row(1), "\tHighscores:");
    EXPECT_EQ(con.row(3), "\tPress any key");

    con.forget();
    con.keys = {'q', 'z'};
    EXPECT_TRUE(pass(50));
    EXPECT_EQ(program->mode, kTitle);
    EXPECT_TRUE(con.cells.empty()) << "the first pass back only clears";
    EXPECT_TRUE(pass(0)) << "the second key is taken at once: the key wait was not reset";
    EXPECT_EQ(program->title.selection, 3);
    // Every title row must equal the title's own 25-character buffer, so the whole title was drawn
    // again, not only the cells that changed.
    for (int r = 0; r < kRows; ++r)
        EXPECT_EQ(con.row(r), std::string(program->title.screen.chars[r], 25)) << r;
}

TEST_F(Loop, ExitEndsTheLoop) {
    // Three z moves reach selection 3, where x ends the program and pass returns false.
    con.keys = {'z', 'z', 'z', 'x'};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pass(50));
    EXPECT_FALSE(pass(50));
}

TEST_F(Loop, GameOverPlaysTheTuneAsksNamesAndSavesTheScore) {
    con.keys = {'z', 'x'};
    pass(50);
    pass(50);
    ASSERT_EQ(program->mode, kGame);
    EXPECT_EQ(program->playerCount, 2);
    EXPECT_EQ(games, 1);
    EXPECT_EQ(con.clears, 1);
    // Both players stand on column 5 with one life each and a drop one row above them: the next
    // 170 ms tick lands it on both and ends the game.
    program->game.players[0].lives = 1;
    program->game.players[1].lives = 1;
    program->game.players[1].column = 5;
    program->game.drops.push_back({5, 12, '|', kGreen});
    con.words = {"ann", "bo"};
    con.forget();
    pass(170);
    EXPECT_EQ(program->mode, kScores);

    // The closing tune is three rounds of four 100 ms notes; the six beeps before it are the two
    // players' three-note hurt sounds.
    std::vector<std::pair<int, int>> tune;
    for (int round = 0; round < 3; ++round)
        for (int f : {300, 1000, 500, 700})
            tune.push_back({f, 100});
    ASSERT_EQ(con.beeps.size(), 6u + 12u);
    EXPECT_EQ(std::vector(con.beeps.begin() + 6, con.beeps.end()), tune);
    // The two names are joined with " and " into one entry; the file starts with the entry count
    // 1, then the score 1 from the single tick played.
    EXPECT_EQ(con.text, "<clear><discard>Player 1 name?\n<read>Player 2 name?\n<read><clear>\n"
                        "\tYour Score:\n\n\t1 ann and bo\n\n\tHighscores:\n\n\t1 ann and bo\n\n"
                        "\tPress any key\n");
    EXPECT_EQ(file(), "1 1 ann and bo\n");

    con.keys = {'a'};
    pass(50);
    EXPECT_EQ(program->mode, kTitle);
}

// Each kind of failure is told once more when the game is over, whatever
// number of games met it.
TEST_F(Loop, ScoresNotSavedAreNotedOnceEachForTheEnd) {
    const std::string target = dir + "/missing/highscores.txt";
    program->board = ScoreBoard(target);
    auto playAGame = [this](const std::string& name) {
        con.keys = {'x'};
        pass(50);
        ASSERT_EQ(program->mode, kGame);
        program->game.players[0].lives = 1;
        program->game.drops.push_back({5, 12, '|', kGreen});
        con.words = {name};
        con.forget();
        pass(170);
        ASSERT_EQ(program->mode, kScores);
        con.keys = {'a'};
        pass(50);
        ASSERT_EQ(program->mode, kTitle);
    };
    const std::string missing = "could not save " + target + ": No such file or directory";
    const std::string folder = "could not save " + target + ": Is a directory";
    playAGame("ann");
    EXPECT_NE(con.text.find("\t1 ann\n\tC" + missing.substr(1) + "\n\n\tHighscores:"),
              std::string::npos)
        << con.text;
    EXPECT_EQ(con.exitNote, "Error: " + missing + "\n");
    playAGame("bo");
    EXPECT_EQ(con.exitNote, "Error: " + missing + "\n");
    // A folder at the path gives a second kind of failure, so exitNote gains one more line, and
    // only once.
    fs::create_directories(target);
    playAGame("cy");
    EXPECT_EQ(con.exitNote, "Error: " + missing + "\nError: " + folder + "\n");
    playAGame("di");
    EXPECT_EQ(con.exitNote, "Error: " + missing + "\nError: " + folder + "\n");
}

TEST_F(Loop, ClosedInputEndsTheProgramCleanly) {
    struct Case {
        const char* what;
        std::deque<int> keys; // taken before the input ends
    };
    const Case cases[] = {
        {"on the title", {}},
        {"on the score screen", {'z', 'z', 'x'}},
        {"in a game", {'x'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigned, not replaced: the program keeps pointing at con, so each case gets clean input
        // without a new console object.
        con = RecordingConsole();
        con.keys = c.keys;
        con.ended = true;
        int passes = 0;
        // Each queued key is taken on a pass that returns true, and the next pass meets the ended
        // input and returns false; the cap of 100 passes stops a loop that never ends.
        while (pass(50) && ++passes < 100) {
        }
        EXPECT_EQ(passes, int(c.keys.size()));
        EXPECT_EQ(file(), "");
        TearDown();
        SetUp();
    }
}

TEST_F(Loop, InputClosedAtTheNamePromptKeepsNoScore) {
    con.keys = {'x'};
    pass(50);
    ASSERT_EQ(program->mode, kGame);
    program->game.players[0].lives = 1;
    program->game.drops.push_back({5, 12, '|', kGreen});
    con.ended = true; // closed at the prompt: no name comes
    // The tick ends the game and the name prompt finds the input ended, so the pass returns false
    // before anything reaches the board or the file.
    EXPECT_FALSE(pass(170));
    EXPECT_EQ(file(), "");
    EXPECT_EQ(program->board.entries.size(), 0u);
}

TEST_F(Loop, ALostPictureIsDrawnAgainWhole) {
    rand_ = [] { return 2; };
    for (int step = 0; step < kRows; ++step)
        pass(200);
    auto title = [this] {
        std::vector<std::string> rows;
        for (int r = 0; r < kRows; ++r)
            rows.push_back(con.row(r));
        return rows;
    };
    const std::vector<std::string> before = title();
    ASSERT_EQ(before[3].substr(8, 10), "MINT OCEAN");
    con.forget();
    // The recorded screen is blanked without setting lost, so the program's own copy still matches
    // what it drew and it writes nothing.
    for (auto& row : con.screen)
        row.assign(80, ' ');
    EXPECT_TRUE(pass(1));
    EXPECT_TRUE(con.cells.empty()) << "nothing changed, nothing is drawn";
    // lost tells the program its picture is gone, so the next pass redraws every row from its own
    // copy.
    con.lost = true;
    EXPECT_TRUE(pass(1));
    EXPECT_EQ(title(), before);

    // The score screen is shown again as it was.
    con.keys = {'z', 'z', 'x'};
    for (int i = 0; i < 3; ++i)
        pass(50);
    ASSERT_EQ(program->mode, kScores);
    con.forget();
    con.lost = true;
    pass(1);
    EXPECT_EQ(con.text, "<clear>\n\tHighscores:\n\n\tPress any key\n");

    // So is the game, floor and status lines included.
    con.keys = {'a', 'z', 'z', 'x'};
    for (int i = 0; i < 4; ++i)
        pass(50);
    ASSERT_EQ(program->mode, kGame);
    pass(1);
    con.forget();
    for (auto& row : con.screen)
        row.assign(80, ' ');
    con.lost = true;
    pass(1);
    EXPECT_EQ(con.row(13), "     H");
    EXPECT_EQ(con.row(14), std::string(26, '-'));
    EXPECT_EQ(con.row(16), "Lives: 3");
}

} // namespace
