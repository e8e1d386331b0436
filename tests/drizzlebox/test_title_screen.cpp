/*
 * Tests TitleScreen by giving it a ProgramState whose console records every cell written and whose
 * rand reads a scripted queue. The tests advance time with tick, poke rain and selection directly,
 * and call layout and redraw by hand. They then compare the character grid and the recorded cells.
 * The fixture must be set up before a TitleScreen is built from ps, since the screen uses its
 * console and rand.
 */
#include <gtest/gtest.h>

#include <deque>

#include "recording_console.h"
#include "title_screen.h"

using namespace drizzlebox;
using drizzlebox::testing::Cell;
using drizzlebox::testing::RecordingConsole;

namespace {

class Title : public ::testing::Test {
protected:
    Title() {
        ps.con = &con;
        // Once the script runs out, rand returns 0, and 0 % 4 is never 2, so no column starts
        // rain.
        ps.rand = [this] {
            if (script.empty())
                return 0; // no rain
            int v = script.front();
            script.pop_front();
            return v;
        };
    }
    // Renders one grid row as text with empty cells shown as '.', so blanks and missing cells can
    // be told apart in the expected strings.
    std::string row(const TitleScreen& t, int r) {
        std::string s;
        for (int c = 0; c < kCols; ++c)
            s += t.screen.chars[r][c] ? t.screen.chars[r][c] : '.';
        return s;
    }

    RecordingConsole con;
    std::deque<int> script;
    ProgramState ps;
};

TEST_F(Title, PictureComesWithTheFirstRainStep) {
    TitleScreen t(ps);
    // A zero-time first tick writes only one newline cell per row, with no picture yet.
    t.tick(0);
    ASSERT_EQ(con.cells.size(), size_t(kRows));
    for (const Cell& c : con.cells)
        EXPECT_EQ(c.c, '\n');
    con.forget();

    // The 199 ms stays in the accumulator, so no rain step runs and nothing is written; the next
    // tick(1) makes 200 ms, runs one step and resets the accumulator to 0.
    t.tick(199);
    EXPECT_TRUE(con.cells.empty());
    // Column j rains when rand() % 4 == 2.
    for (int j = 0; j < kRainColumns; ++j)
        script.push_back(j == 0 || j == 24 || j == 12 ? 6 : 5);
    // Scripted values are 6 for columns 0, 12 and 24 (6 % 4 == 2) and 5 for the rest (5 % 4 == 1),
    // so exactly those three bits are set in rain[0].
    t.tick(1);
    EXPECT_TRUE(script.empty());
    EXPECT_EQ(t.rain[0], (1u << 0) | (1u << 12) | (1u << 24));
    EXPECT_EQ(ps.rainAccumulator, 0);

    EXPECT_EQ(row(t, 0), "|...........|...........|.\n");
    EXPECT_EQ(row(t, 3), "........MINT OCEAN........\n");
    EXPECT_EQ(row(t, 6), "........*1 PLAYER.........\n");
    EXPECT_EQ(row(t, 8), ".........2 PLAYERS........\n");
    EXPECT_EQ(row(t, 10), ".........HIGHSCORES.......\n");
    EXPECT_EQ(row(t, 12), ".........EXIT.............\n");
    EXPECT_EQ(t.screen.attrs[0][0], kGreen);
    EXPECT_EQ(t.screen.attrs[3][8], kYellow);
    EXPECT_EQ(t.screen.attrs[3][12], kYellow) << "the blank between the words";
    EXPECT_EQ(t.screen.attrs[6][8], kRed);
    EXPECT_EQ(t.screen.attrs[6][9], kWhite);
    EXPECT_EQ(con.row(0), "|           |           |");
    EXPECT_EQ(con.row(6), "        *1 PLAYER");

    // The next step moves the rain down and discards what is left of the time.
    t.tick(450);
    EXPECT_EQ(ps.rainAccumulator, 0);
    EXPECT_EQ(t.rain[1], (1u << 0) | (1u << 12) | (1u << 24));
    EXPECT_EQ(t.rain[0], 0u);
    EXPECT_EQ(con.row(0), "");
    EXPECT_EQ(con.row(1), "|           |           |");
}

TEST_F(Title, MarkerMoveRewritesTheWordsAroundIt) {
    TitleScreen t(ps);
    t.tick(200);
    t.rain[8] = (1u << 6) | (1u << 7) | (1u << 18) | (1u << 19);
    t.rain[6] = 1u << 20;
    t.layout();
    t.redraw();
    con.forget();

    t.selection = 1;
    t.redrawNeeded = true;
    t.tick(0); // a key alone only asks for a redraw: the marker waits for the rain
    EXPECT_TRUE(con.cells.empty());
    t.layout();
    t.redraw();

    // Recorded cells are {column, row, attribute, char}. The blank at row 6, column 8 clears the
    // old marker. Row 6's bar at column 20 is not written because it lies outside the run being
    // rewritten, while row 8's bars at 6, 7, 18 and 19 are written with it.
    std::vector<Cell> want = {{8, 6, 15, ' '}};
    for (int c = 9; c < 17; ++c)
        want.push_back({c, 6, 15, "1 PLAYER"[c - 9]});
    want.push_back({6, 8, 10, '|'});
    want.push_back({7, 8, 10, '|'});
    want.push_back({8, 8, 12, '*'});
    for (int c = 9; c < 18; ++c)
        want.push_back({c, 8, 15, "2 PLAYERS"[c - 9]});
    want.push_back({18, 8, 10, '|'});
    want.push_back({19, 8, 10, '|'});
    EXPECT_EQ(con.cells, want);
}

TEST_F(Title, EveryChangedCellRewritesItsRun) {
    TitleScreen t(ps);
    t.tick(200);
    con.forget();
    // Two changes in one stretch: each one writes the whole stretch.
    t.rain[0] = (1u << 3) | (1u << 4);
    t.layout();
    t.redraw();
    std::vector<Cell> run = {{3, 0, 10, '|'}, {4, 0, 10, '|'}};
    std::vector<Cell> want = run;
    want.insert(want.end(), run.begin(), run.end());
    EXPECT_EQ(con.cells, want);

    // A cell that empties in the middle is written with the stretch after it.
    con.forget();
    t.rain[0] = (1u << 3) | (1u << 5) | (1u << 6);
    t.layout();
    t.redraw();
    want = {{3, 0, 10, '|'}, {4, 0, 15, ' '}, {5, 0, 10, '|'}, {6, 0, 10, '|'}, // cell 4
            {5, 0, 10, '|'}, {6, 0, 10, '|'},                                   // cell 5
            {5, 0, 10, '|'}, {6, 0, 10, '|'}};                                  // cell 6
    EXPECT_EQ(con.cells, want);
}

} // namespace
