/*
 * Tests RainGame on its own: ticks that move drops, spawn rows and change stages, and the hits,
 * pools, lives and shields they settle. The tests also check which cells each change writes to the
 * console. The Game fixture feeds ps.rand from the script deque, so place can lay out the numbers
 * spawnRow consumes. addDrop puts a drop into both the drop list and the screen copy. Results are
 * read from that screen copy and from the cells and beeps RecordingConsole records.
 */
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "rain_game.h"
#include "recording_console.h"

using namespace drizzlebox;
using drizzlebox::testing::Cell;
using drizzlebox::testing::RecordingConsole;

namespace {

class Game : public ::testing::Test {
protected:
    Game() {
        ps.con = &con;
        ps.rand = [this] {
            if (script.empty())
                return 0; // drops then fall from the left edge, away from the players
            int v = script.front();
            script.pop_front();
            return v;
        };
    }

    // Random numbers that make spawnRow put a drop of kind value r in each given column.
    void place(const std::map<int, int>& columns, int dropsPerRow) {
        // spawnRow is fed one number per column, plus one kind value after each chosen column,
        // which a 0 selects. So place({{5, 500}}, 1) queues 27 numbers.
        int remaining = dropsPerRow;
        for (int j = 0; j < kBoardWidth; ++j) {
            auto it = columns.find(j);
            if (it != columns.end()) {
                script.push_back(0);
                script.push_back(it->second);
                --remaining;
            } else {
                script.push_back(25 - j); // never below the remaining count
            }
        }
        // At column 25 the skip value is 0, which passes over only once no drops remain, so the
        // map must hold exactly dropsPerRow columns.
        ASSERT_EQ(remaining, 0);
    }

    void addDrop(RainGame& g, int column, int row, char glyph) {
        uint16_t attr = glyph == '+' ? kRed : glyph == 'T' ? kCyan : kGreen;
        g.drops.push_back({column, row, glyph, attr});
        g.screen.set(column, row, glyph, attr);
    }

    // Feeding exactly tickMs runs one tick, whatever the current stage sets tickMs to, since a
    // call never runs more than one.
    int step(RainGame& g) { return g.tick(g.tickMs); }

    char at(const RainGame& g, int x, int y) const { return g.screen.chars[y][x]; }

    RecordingConsole con;
    std::deque<int> script;
    ProgramState ps;
};

// Expected console cells for a string written left to right from (x, y) in one attribute.
std::vector<Cell> textCells(int x, int y, std::string_view s, uint16_t attr) {
    std::vector<Cell> out;
    for (char c : s)
        out.push_back({x++, y, attr, c});
    return out;
}

TEST_F(Game, FirstRedrawWritesOnlyTheCellsWithContent) {
    RainGame g(ps, 2);
    EXPECT_EQ(g.tick(0), -1);

    std::vector<Cell> want;
    auto add = [&](std::vector<Cell> v) { want.insert(want.end(), v.begin(), v.end()); };
    // Empty cells are not written, but each of the 18 rows still ends with a newline at column 26,
    // just past the board.
    for (int r = 0; r < 13; ++r)
        want.push_back({26, r, 15, '\n'});
    // Player 1 starts at column 5 as 'H', player 2 at 21 as 'X'.
    want.push_back({5, 13, 14, 'H'});
    want.push_back({21, 13, 14, 'X'});
    want.push_back({26, 13, 15, '\n'});
    add(textCells(0, 14, "--------------------------", 2));
    want.push_back({26, 14, 15, '\n'});
    add(textCells(0, 15, "Player 1:", 15));
    add(textCells(12, 15, "Player 2:", 15));
    want.push_back({26, 15, 15, '\n'});
    add(textCells(0, 16, "Lives: 3", 15));
    add(textCells(12, 16, "Lives: 3", 15));
    want.push_back({26, 16, 15, '\n'});
    add(textCells(0, 17, "Shield:  ", 15));
    add(textCells(12, 17, "Shield:  ", 15));
    want.push_back({26, 17, 15, '\n'});
    EXPECT_EQ(con.cells, want);

    // Parking asks for column -1, which the console refuses: the cursor stays put.
    EXPECT_EQ(con.x, 0);
    EXPECT_EQ(con.y, 18);

    con.forget();
    EXPECT_EQ(g.tick(1), -1);
    EXPECT_TRUE(con.cells.empty()) << "nothing changed, nothing written";
}

TEST_F(Game, FallingDropRewritesExactlyTwoCells) {
    RainGame g(ps, 1);
    addDrop(g, 10, 3, '|');
    g.tick(0);
    con.forget();

    step(g);
    std::vector<Cell> want = {{10, 3, 15, ' '}, {10, 4, 10, '|'}};
    EXPECT_EQ(con.cells, want) << "an emptied cell goes out as a blank";
}

TEST_F(Game, StagesTakeOverOnSchedule) {
    struct Case {
        int tick;
        int stage; // -1: the starting values
    };
    // Score rises by one per tick. The first stage takes over at 100, then one every 200 up to
    // 1800, and the last stays in force after that.
    const Case cases[] = {{99, -1},  {100, 0},  {199, 0},  {200, 1},  {399, 1},  {400, 2},
                          {599, 2},  {600, 3},  {799, 3},  {800, 4},  {999, 4},  {1000, 5},
                          {1199, 5}, {1200, 6}, {1399, 6}, {1400, 7}, {1599, 7}, {1600, 8},
                          {1799, 8}, {1800, 9}, {2500, 9}};
    RainGame g(ps, 1);
    g.players[0].lives = 9;
    int played = 0;
    for (const Case& c : cases) {
        while (played < c.tick) {
            ASSERT_EQ(step(g), -1) << "tick " << played;
            ++played;
        }
        // The starting values hold until score 100.
        RainStage want = c.stage < 0 ? RainStage{0, 1, 4, 50, 0, 55, 170} : kStages[c.stage];
        SCOPED_TRACE(c.tick);
        EXPECT_EQ(g.score, c.tick);
        EXPECT_EQ(g.dropsPerRow, want.dropsPerRow);
        EXPECT_EQ(g.rowsPerSpawn, want.rowsPerSpawn);
        EXPECT_EQ(g.plusBelow, want.plusBelow);
        EXPECT_EQ(g.bigShare, want.bigShare);
        EXPECT_EQ(g.shieldBelow, want.shieldBelow);
        EXPECT_EQ(g.tickMs, want.tickMs);
    }
    EXPECT_TRUE(g.stages.empty());
    EXPECT_EQ(kStages[9].tickMs, 100);
    EXPECT_EQ(kStages[2].dropsPerRow, 2);
}

TEST_F(Game, OneTickPerCallAndTheRemainderCarries) {
    RainGame g(ps, 1);
    EXPECT_EQ(g.tick(169), -1);
    EXPECT_EQ(g.score, 0);
    // 1169 ms pile up but only one tick runs, carrying 999; the next call runs another tick from
    // that alone, leaving 169 + 1000 - 340 = 829.
    g.tick(1000);
    EXPECT_EQ(g.score, 1);
    g.tick(0);
    EXPECT_EQ(g.score, 2);
    EXPECT_DOUBLE_EQ(ps.tickAccumulator, 169 + 1000 - 2 * 170);
}

TEST_F(Game, FirstRowShowsAfterFourTicksAndLandsThirteenLater) {
    RainGame g(ps, 1);
    // Ticks one to three spawn nothing: the first row waits for the fourth tick.
    for (int t = 1; t <= 3; ++t)
        step(g);
    EXPECT_TRUE(g.drops.empty());
    place({{5, 500}}, 1);
    step(g);
    ASSERT_EQ(g.drops.size(), 1u);
    EXPECT_EQ(at(g, 5, 0), '|');
    EXPECT_EQ(g.screen.attrs[0][5], kGreen);
    EXPECT_TRUE(script.empty()) << "one draw per column and one per drop";
    // Twelve more ticks take the drop from row 0 to row 12, just above the players; the
    // seventeenth lands it on player 1 at column 5.
    for (int t = 5; t <= 16; ++t)
        step(g);
    EXPECT_EQ(at(g, 5, 12), '|');
    EXPECT_EQ(g.players[0].lives, 3);
    step(g);
    EXPECT_EQ(g.players[0].lives, 2);
    EXPECT_EQ(at(g, 5, 13), 'H') << "a drop never shows on the players' row";
}

TEST_F(Game, SpawnPicksDistinctColumnsAndKinds) {
    struct Case {
        int plusBelow, shieldBelow, bigShare, r;
        char glyph;
        uint16_t attr;
    };
    // Each case puts a drop of kind r between plain drops at columns 0 and 25. The pairs bracket
    // each threshold: 49 and 50 at plusBelow 50, 54 and 55 at shieldBelow 55, and 979 and 980 at
    // bigShare 20.
    const Case cases[] = {
        {50, 55, 0, 0, '+', 12},    {50, 55, 0, 49, '+', 12},   {50, 55, 0, 50, 'T', 11},
        {50, 55, 0, 54, 'T', 11},   {50, 55, 0, 55, '|', 10},   {50, 55, 0, 999, '|', 10},
        {25, 30, 20, 980, 'O', 10}, {25, 30, 20, 979, '|', 10}, {0, 0, 30, 0, '|', 10},
        {0, 0, 30, 1970, 'O', 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        RainGame g(ps, 1);
        g.plusBelow = c.plusBelow;
        g.shieldBelow = c.shieldBelow;
        g.bigShare = c.bigShare;
        g.dropsPerRow = 3;
        // r % 24 + 1 keeps the middle column within 1..24, clear of the outer two; drops come in
        // column order, so it is drops[1].
        place({{0, 500}, {c.r % 24 + 1, c.r}, {25, 500}}, 3);
        g.spawnRow();
        EXPECT_TRUE(script.empty());
        ASSERT_EQ(g.drops.size(), 3u);
        const RainDrop& d = g.drops[1];
        EXPECT_EQ(d.column, c.r % 24 + 1);
        EXPECT_EQ(d.row, 0);
        EXPECT_EQ(d.glyph, c.glyph);
        EXPECT_EQ(d.attr, c.attr);
        EXPECT_EQ(at(g, d.column, 0), c.glyph);
        EXPECT_EQ(g.screen.attrs[0][d.column], c.attr);
    }
}

TEST_F(Game, SpawnPlacesExactlyTheRowCountWithRealRandomNumbers) {
    // A fixed seed keeps the run repeatable with numbers that place has not shaped.
    std::srand(12345);
    ps.rand = [] { return std::rand(); };
    for (int perRow = 1; perRow <= 4; ++perRow) {
        for (int round = 0; round < 50; ++round) {
            RainGame g(ps, 1);
            g.dropsPerRow = perRow;
            g.spawnRow();
            ASSERT_EQ(int(g.drops.size()), perRow);
            for (size_t i = 1; i < g.drops.size(); ++i)
                EXPECT_LT(g.drops[i - 1].column, g.drops[i].column);
        }
    }
}

TEST_F(Game, DropEffects) {
    using Beeps = std::vector<std::pair<int, int>>;
    const Beeps hurt = {{500, 20}, {400, 20}, {300, 20}};
    const Beeps life = {{1000, 20}, {1100, 20}, {1200, 20}};
    const Beeps shield = {{1000, 20}, {800, 20}, {1000, 20}};
    struct Case {
        char glyph;
        int lives, shield;
        int wantLives;
        std::string wantShieldCells;
        Beeps wantBeeps;
    };
    // Lives show at (7,16) and the shield's two digits at (7,17). A hit with no shield costs a
    // life and shows 09, while a shield of 5 takes it and ticks down to 04. '+' adds a life up to
    // 9. 'T' sets the shield afresh, so 0 and 30 both read 49. A shield of 1 runs out and its
    // cells empty to zero bytes, while one never set shows blanks.
    const Case cases[] = {
        {'|', 3, 0, 2, "09", hurt},   {'|', 3, 5, 3, "04", {}},
        {'O', 3, 0, 2, "09", hurt},   {'O', 3, 5, 3, "04", {}},
        {'+', 3, 0, 4, "  ", life},   {'+', 9, 0, 9, "  ", life},
        {'+', 3, 5, 4, "04", life},   {'+', 3, 1, 4, std::string(2, '\0'), life},
        {'T', 3, 0, 3, "49", shield}, {'T', 3, 30, 3, "49", shield},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.glyph) + " lives " + std::to_string(c.lives) + " shield " +
                     std::to_string(c.shield));
        con.forget();
        ps.spawnCounter = 0; // no new row this tick
        RainGame g(ps, 1);
        g.players[0].lives = c.lives;
        g.players[0].shield = c.shield;
        addDrop(g, 5, 12, c.glyph);
        addDrop(g, 9, 12, c.glyph); // beside the player: only its pool matters
        step(g);
        EXPECT_EQ(g.players[0].lives, c.wantLives);
        EXPECT_EQ(at(g, 7, 16), char('0' + c.wantLives));
        EXPECT_EQ(std::string(&g.screen.chars[17][7], 2), c.wantShieldCells);
        EXPECT_EQ(con.beeps, c.wantBeeps);
        EXPECT_TRUE(g.drops.empty());
        // Only an 'O' leaves a pool, of 49 ticks, in its own column, wherever it lands.
        EXPECT_EQ(g.pools[5], c.glyph == 'O' ? 49 : 0);
        EXPECT_EQ(g.pools[9], c.glyph == 'O' ? 49 : 0);
        EXPECT_EQ(at(g, 5, 13), 'H');
    }
}

TEST_F(Game, PoolShowsFortyNineTicks) {
    RainGame g(ps, 1);
    addDrop(g, 10, 12, 'O');
    // The 'O' lands on the first tick; its pool shows '~' on the floor row for 49 ticks, and the
    // '-' floor comes back on the 50th.
    for (int t = 1; t <= 49; ++t) {
        step(g);
        ASSERT_EQ(at(g, 10, 14), '~') << "tick " << t;
        ASSERT_EQ(g.screen.attrs[14][10], kGreen);
    }
    step(g);
    EXPECT_EQ(at(g, 10, 14), '-');
    EXPECT_EQ(g.screen.attrs[14][10], kDarkGreen);
    EXPECT_EQ(g.pools[10], 0);
    EXPECT_EQ(g.players[0].lives, 3) << "the pool formed away from the player";
}

TEST_F(Game, MovesAreWrittenAtOnce) {
    RainGame g(ps, 1);
    g.tick(0);
    con.forget();
    g.handleKey('z');
    std::vector<Cell> want = {{5, 13, 15, ' '}, {4, 13, 14, 'H'}};
    EXPECT_EQ(con.cells, want);
    EXPECT_EQ(g.players[0].column, 4);
    con.forget();
    g.tick(0);
    EXPECT_TRUE(con.cells.empty()) << "the move is already in the shadow";

    for (int i = 0; i < 10; ++i)
        g.handleKey('z');
    EXPECT_EQ(g.players[0].column, 0);
    // ',' and '.' move player 2, and uppercase or other keys move no one, so player 1 stays at the
    // left edge.
    for (int k : {',', '.', 'Z', 'X', 'q'})
        g.handleKey(k);
    EXPECT_EQ(g.players[0].column, 0);
    for (int i = 0; i < 30; ++i)
        g.handleKey('x');
    EXPECT_EQ(g.players[0].column, 25);
}

TEST_F(Game, MovingIntoAPoolCosts) {
    struct Case {
        int shield;
        int from, key;
        int wantLives;
    };
    // The pool is at column 10. Stepping in from either side costs a life and sets hit, and a
    // shield of 4 takes that cost. Stepping out of the pool is free.
    const Case cases[] = {{0, 9, 'x', 2}, {0, 11, 'z', 2}, {4, 9, 'x', 3}, {0, 10, 'x', 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        con.forget();
        RainGame g(ps, 1);
        g.pools[10] = 20;
        g.players[0].column = c.from;
        g.players[0].shield = c.shield;
        g.handleKey(c.key);
        EXPECT_EQ(g.players[0].lives, c.wantLives);
        EXPECT_EQ(g.players[0].hit, c.wantLives == 2);
        if (c.wantLives == 2) {
            std::vector<std::pair<int, int>> beeps = {{300, 20}, {400, 20}};
            EXPECT_EQ(con.beeps, beeps);
            step(g);
            // The hit becomes a 9-tick shield on the next tick, as a drop hit does.
            EXPECT_EQ(g.players[0].shield, 9);
        }
    }
}

TEST_F(Game, LivesNeverShowBelowZero) {
    RainGame g(ps, 1);
    g.players[0].lives = 1;
    g.pools[6] = 10;
    g.handleKey('x');
    EXPECT_EQ(g.players[0].lives, 0);
    g.handleKey('z');
    EXPECT_EQ(g.players[0].column, 6) << "no lives, no moves";
    addDrop(g, 6, 12, '|');
    // A drop on a player with no lives left keeps the count at 0, and the tick no longer returns
    // -1.
    EXPECT_EQ(step(g), 1);
    EXPECT_EQ(g.players[0].lives, 0);
    EXPECT_EQ(at(g, 7, 16), '0');
}

TEST_F(Game, TwoPlayersShareACellAndAreHitTogether) {
    RainGame g(ps, 2);
    g.tick(0);
    g.players[0].column = 8;
    g.screen.setBoth(5, 13, 0, kBlankAttr);
    g.screen.setBoth(8, 13, 'H', kYellow);
    g.players[1].column = 9;
    g.screen.setBoth(21, 13, 0, kBlankAttr);
    g.screen.setBoth(9, 13, 'X', kYellow);
    con.forget();
    g.handleKey(',');
    // Two players on one cell show as 'W'.
    std::vector<Cell> want = {{9, 13, 15, ' '}, {8, 13, 14, 'W'}};
    EXPECT_EQ(con.cells, want);
    con.forget();
    g.handleKey('.');
    // Leaving the shared cell blanks it, then both glyphs are drawn again.
    want = {{8, 13, 15, ' '}, {8, 13, 14, 'H'}, {9, 13, 14, 'X'}};
    EXPECT_EQ(con.cells, want) << "the one further left first";
    g.handleKey(',');

    addDrop(g, 8, 12, '|');
    step(g);
    EXPECT_EQ(g.players[0].lives, 2);
    EXPECT_EQ(g.players[1].lives, 2);
    EXPECT_EQ(at(g, 7, 16), '2');
    EXPECT_EQ(at(g, 19, 16), '2');
    // Player 2's status starts at column 12, so its lives digit is at 19 and its shield at 19 and
    // 20.
    EXPECT_EQ(std::string(&g.screen.chars[17][19], 2), "09");
    EXPECT_EQ(con.beeps.size(), 6u);
}

TEST_F(Game, GameEndsWithTheLastPlayer) {
    RainGame g(ps, 2);
    g.players[0].lives = 1;
    g.players[1].lives = 1;
    addDrop(g, 5, 12, '|');
    EXPECT_EQ(step(g), -1);
    // A dead player's column becomes -1, and its keys move nothing after that.
    EXPECT_EQ(g.players[0].column, -1);
    EXPECT_EQ(at(g, 5, 13), 0) << "the dead player's glyph goes";
    EXPECT_EQ(at(g, 21, 13), 'X');
    g.handleKey('z');
    EXPECT_EQ(g.players[0].column, -1);
    g.handleKey(',');
    EXPECT_EQ(g.players[1].column, 20) << "the other keeps playing";
    addDrop(g, 20, 12, '|');
    EXPECT_EQ(step(g), 2);
}

TEST_F(Game, SurvivorOnASharedCellStaysVisible) {
    RainGame g(ps, 2);
    g.players[0].column = g.players[1].column = 8;
    g.players[0].lives = 1;
    g.screen.set(8, 13, 'W', kYellow);
    addDrop(g, 8, 12, '|');
    EXPECT_EQ(step(g), -1);
    EXPECT_EQ(at(g, 8, 13), 'X');
    EXPECT_EQ(g.screen.attrs[13][8], kYellow);
}

TEST_F(Game, ReplacingAGameKeepsProgramWideCounters) {
    RainGame g(ps, 1);
    // spawnCounter lives in ProgramState, so these two ticks count toward the new game's first
    // row.
    step(g);
    step(g);
    g = RainGame(ps, 2);
    EXPECT_EQ(ps.spawnCounter, 2);
    EXPECT_EQ(g.players.size(), 2u);
    EXPECT_EQ(g.score, 0);
    step(g);
    step(g);
    EXPECT_FALSE(g.drops.empty()) << "the row comes two ticks into the second game";
}

} // namespace
