// Computer tanks: headings, the seam-aware comparison, sight, their decisions
// and shots; waves, the countdown and the clock of the one-player match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <vector>

#include "fixtures.h"
#include "match.h"
#include "mob.h"

namespace {

using gk_test::blankTexture;
using gk_test::FixedRandom;
using gk_test::mobAt;
using gk_test::setCell;

// Builds a type 1 tank at rotation 0 to serve as a sight or aim target. Its init also prints a
// "player done" line and the position to standard output.
Tank playerAt(float x, float y) {
    Tank t;
    t.init(blankTexture(), 0, 1, x, y, 0, 0);
    return t;
}

// Both forms must give the same whole degree. It is the angle of the vector with y pointing down,
// so +y is 90. It is truncated toward zero and only then raised by 360 if negative. For example,
// (-100, -1) gives about -179.43, which truncates to -179 and becomes 181. (100, -1) gives -0.57,
// which truncates to 0 and so never wraps to 359.
TEST(GraniteHeadings, WholeDegreesClockwiseFromPlusX) {
    struct Case {
        float dx, dy;
        int want;
    };
    const Case cases[] = {
        {1, 0, 0},       {0, 1, 90}, {-1, 0, 180},  {0, -1, 270},
        {1, -1, 315},    {1, 1, 45}, {-50, 1, 178}, // 178.85 truncated
        {100, -1, 0},                               // -0.57 truncates to 0, not 359
        {-100, -1, 181},                            // -179.4 truncates to -179 -> 181
    };
    for (const Case& c : cases) {
        EXPECT_EQ(headingTo(10, 10, 10 + c.dx, 10 + c.dy), c.want) << c.dx << "," << c.dy;
        EXPECT_EQ(headingOf(c.dx, c.dy), c.want);
    }
}

// The cases pin the rule: a plain difference strictly below t, or one angle above 360 - t while
// the other is below t. So 358.5 and 1.5 with t 2 count as close although they are 3 apart. 358
// and 2 do not count, since 358 is not above 358.
TEST(GraniteHeadings, CloseAcrossTheSeam) {
    struct Case {
        float a, b, t;
        bool want;
    };
    const Case cases[] = {
        {10, 12, 3, true},       {10, 13, 3, false}, {1, 359, 3, true},    {359, 1, 3, true},
        {0, 360, 2, true},       {358, 2, 2, false}, // 358 is not above 360 - 2
        {358.5f, 1.5f, 2, true}, {2, 1, 2, true},    {90, 270, 30, false}, {5, 355, 3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(close(c.a, c.b, c.t), c.want) << c.a << " " << c.b << " " << c.t;
}

// turnToward always enters Turning and picks +1 when counting upward is the shorter way. From 300
// to 10, going up is 70 degrees against 290 down, so it picks +1. A negative target is stored
// normalised, so -90 becomes 270. A target of 0 or 360 is stored as given.
TEST(GraniteMobTurn, ChoosesTheShorterWay) {
    struct Case {
        int rotation, angle, wantDir, wantTarget;
    };
    const Case cases[] = {
        {90, 0, -1, 0},     {270, 0, 1, 0},      {270, 360, 1, 360}, {10, 90, 1, 90},
        {10, 270, -1, 270}, {300, 200, -1, 200}, {300, 10, 1, 10},   {100, -90, 1, 270},
    };
    for (const Case& c : cases) {
        // Position plays no part in turning, so every case uses the same spot.
        Mob m = mobAt(375, 225, c.rotation);
        m.turnToward(c.angle);
        EXPECT_EQ(m.state, Turning);
        EXPECT_EQ(m.turnDir, c.wantDir) << c.rotation << " -> " << c.angle;
        EXPECT_EQ(m.targetAngle, c.wantTarget);
    }
}

// canSee looks only along the mob's own row or column, from curCol/curRow. The player counts as
// being in its nearest cell, with cells 50 wide and centred at 25 + 50 * index. So (80, 370) falls
// in cell (1, 7), the mob's column, although it is off the exact line.
TEST(GraniteMobSight, AlongRowsAndColumnsUntilAWall) {
    Arena arena = gk_test::openArena();
    setCell(arena, 5, 2, '1');
    // Only '1' blocks sight. The row 6 check below looks past this 'x' at column 9.
    setCell(arena, 9, 6, 'x'); // other characters do not block
    Mob m = mobAt(75, 75);     // cell (1, 1)
    // The cell fields are set by hand because canSee reads them rather than x and y.
    m.curCol = 1;
    m.curRow = 1;
    struct Case {
        float x, y;
        bool want;
    };
    const Case cases[] = {
        {675, 75, true},   // same row, open
        {75, 375, true},   // same column, open
        {80, 370, true},   // nearest cell counts, not the exact line
        {125, 125, false}, // diagonal
        {675, 375, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.canSee(arena, playerAt(c.x, c.y)), c.want) << c.x << "," << c.y;

    Mob row2 = mobAt(75, 125);
    row2.curCol = 1;
    row2.curRow = 2;
    // 675 lies in column 13, so the wall at column 5 sits between the two tanks. The target at 225
    // is in column 4, short of the wall.
    EXPECT_FALSE(row2.canSee(arena, playerAt(675, 125))); // wall at (5, 2)
    EXPECT_TRUE(row2.canSee(arena, playerAt(225, 125)));  // in front of it
    Mob row6 = mobAt(75, 325);
    row6.curCol = 1;
    row6.curRow = 6;
    EXPECT_TRUE(row6.canSee(arena, playerAt(675, 325)));
}

// One frame of a computer tank alone with the given players.
struct Scene {
    Arena arena = gk_test::openArena();
    std::vector<Tank> players;
    std::vector<Mob> mobs;
    // Runs one think step for mob i against every player and mob. The bool it returns is what the
    // tests read as a request to fire.
    bool think(size_t i = 0, float dt = 0.01f) {
        return mobs[i].think(dt, arena, players, static_cast<int>(players.size()), mobs,
                             static_cast<int>(mobs.size()));
    }
};

// Same row and heading 0, and rotation 1 is within 3 degrees of it. So think asks to fire and
// keeps Driving. The reload timer is left for the caller to advance.
TEST(GraniteMobThink, AimsAtAVisiblePlayerAndAsksToFire) {
    Scene s;
    s.players.push_back(playerAt(375, 75));
    s.mobs.push_back(mobAt(75, 75, 1)); // facing the player within 3 degrees
    EXPECT_TRUE(s.think());
    EXPECT_EQ(s.mobs[0].state, Driving);
    EXPECT_FLOAT_EQ(s.mobs[0].reloadTimer, 0); // no update this frame

    // A dead player is passed over; the living one behind it in the array is aimed at.
    Scene t;
    t.players.push_back(playerAt(375, 75));
    t.players.push_back(playerAt(75, 375));
    t.players[0].dead = true;
    t.mobs.push_back(mobAt(75, 75, 0));
    EXPECT_FALSE(t.think());
    EXPECT_EQ(t.mobs[0].state, Turning);
    EXPECT_EQ(t.mobs[0].targetAngle, 90);
    EXPECT_EQ(t.mobs[0].turnDir, 1);
}

// fire needs reloadTimer strictly above 3, so exactly 3 does nothing. A shot sends one computer
// bullet (ownerType 0) at speed 75 along rotation 0. It resets the timer and adds one to the
// counter.
TEST(GraniteMobThink, FiresOnlyWhenReloaded) {
    gk_test::BubbleCounter bubbles;
    Mob m = mobAt(75, 75);
    std::vector<Bullet> bullets;
    m.reloadTimer = 3;
    m.fire(blankTexture(), bullets);
    EXPECT_TRUE(bullets.empty());
    m.reloadTimer = 3.01f;
    m.fire(blankTexture(), bullets);
    ASSERT_EQ(bullets.size(), 1u);
    EXPECT_EQ(bullets[0].ownerType, 0);
    EXPECT_FLOAT_EQ(bullets[0].vx, 75);
    EXPECT_FLOAT_EQ(m.reloadTimer, 0);
    EXPECT_EQ(bubbles.count(), 1);
}

// The random value picks the first direction to try, in the order up, right, down, left (0 to 3),
// and the search then wraps round. It skips walls, any character other than floor, and cells that
// another mob, even a dead one, has as its target.
TEST(GraniteMobThink, PicksOnlyFreeFloorNeighbours) {
    struct Case {
        const char* what;
        int randomValue;
        int wantCol, wantRow, wantAngle;
    };
    // Mob at (3, 3): up (3, 2) is a wall, right (4, 3) is 'x', down (3, 4) is
    // floor, left (2, 3) is targeted by another computer tank.
    const Case cases[] = {
        {"start at up: wall skipped, right skipped, down taken", 0, 3, 4, 90},
        {"start at down", 2, 3, 4, 90},
        {"start at left: excluded, then up and right, then down", 3, 3, 4, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixedRandom rnd(c.randomValue);
        Scene s;
        setCell(s.arena, 3, 2, '1');
        setCell(s.arena, 4, 3, 'x');
        // Cell (3, 3) facing 90, so the chosen down neighbour needs no turn.
        s.mobs.push_back(mobAt(175, 175, 90));
        // This mob stands far away, but its target (2, 3) shuts off the left neighbour.
        s.mobs.push_back(mobAt(75, 75));
        s.mobs[1].targetCol = 2;
        s.mobs[1].targetRow = 3;
        s.mobs[1].dead = true; // dead ones still count
        EXPECT_FALSE(s.think());
        EXPECT_EQ(s.mobs[0].targetCol, c.wantCol);
        EXPECT_EQ(s.mobs[0].targetRow, c.wantRow);
        EXPECT_EQ(s.mobs[0].targetAngle, c.wantAngle);
        EXPECT_EQ(s.mobs[0].state, Idle); // already facing that way
        // The step after choosing an already-faced target starts driving along +y.
        s.think();
        EXPECT_EQ(s.mobs[0].state, Driving);
        EXPECT_FLOAT_EQ(s.mobs[0].dirY, 1);
    }
}

// Every neighbour is shut: three walls, plus the right cell where another mob stands. With no free
// cell the mob keeps its own cell as the target and only turns. The 300 further steps prove it
// never moves.
TEST(GraniteMobThink, BoxedInStaysAndOnlyTurns) {
    FixedRandom rnd(1); // start at right
    Scene s;
    setCell(s.arena, 3, 2, '1');
    setCell(s.arena, 3, 4, '1');
    setCell(s.arena, 2, 3, '1');
    s.mobs.push_back(mobAt(175, 175, 180));
    s.mobs.push_back(mobAt(225, 175)); // stands in the right neighbour
    s.think();
    EXPECT_EQ(s.mobs[0].targetCol, 3);
    EXPECT_EQ(s.mobs[0].targetRow, 3);
    EXPECT_EQ(s.mobs[0].state, Turning);
    for (int i = 0; i < 300; ++i)
        s.think();
    EXPECT_FLOAT_EQ(s.mobs[0].x, 175);
    EXPECT_FLOAT_EQ(s.mobs[0].y, 175);
}

// Two 0.1 s steps carry the mob part way toward (4, 3). Once that cell becomes a wall, the next
// step retargets the mob's own cell (3, 3), now behind it. That sets a 180 heading and a turn.
TEST(GraniteMobThink, TurnsBackWhenTheTargetBecomesAWall) {
    Scene s;
    s.mobs.push_back(mobAt(175, 175, 0));
    Mob& m = s.mobs[0];
    m.targetCol = 4;
    m.targetRow = 3;
    m.state = Driving;
    s.think(0, 0.1f);
    s.think(0, 0.1f);
    EXPECT_GT(m.x, 175);
    setCell(s.arena, 4, 3, '1');
    s.think(0, 0.01f);
    EXPECT_EQ(m.targetCol, 3);
    EXPECT_EQ(m.targetRow, 3);
    EXPECT_EQ(m.targetAngle, 180);
    EXPECT_EQ(m.state, Turning);
}

// Seed 1 tries right first, so the mob drives from the centre of (3, 3) to the centre of (4, 3).
// It ends exactly at x 225, not past it. The loop allows up to 4 s of 0.02 s steps.
TEST(GraniteMobThink, DrivesFromCentreToCentre) {
    FixedRandom rnd(1); // prefers right
    Scene s;
    s.mobs.push_back(mobAt(175, 175, 0));
    Mob& m = s.mobs[0];
    for (int i = 0; i < 200 && !(m.x == 225 && m.state == Idle); ++i)
        s.think(0, 0.02f);
    EXPECT_FLOAT_EQ(m.x, 225);
    EXPECT_FLOAT_EQ(m.y, 175);
}

// A whole one-player match run without a window: computer tanks roam, never
// sit on walls, never leave the field, and every number stays finite.
TEST(GraniteMatchRun, ComputerTanksRoamTheFieldSafely) {
    FixedRandom rnd(0);
    std::srand(7);
    // std::rand seeded with 7 becomes the random source, so the wandering varies yet repeats from
    // run to run.
    randomSource = [] { return std::rand(); };
    std::ostringstream sink;
    // Standard output is sent to a string for the match's lifetime, which keeps the "player done"
    // lines off the console.
    auto* saved = std::cout.rdbuf(sink.rdbuf());
    // The level path cannot be opened. The test still expects a playable open field, with the two
    // walls placed next.
    Match match(blankTexture(), blankTexture(), blankTexture(), 1, "/nonexistent/level.txt");
    setCell(match.arena, 5, 3, '1');
    setCell(match.arena, 9, 5, '1');
    std::set<std::pair<int, int>> visited;
    // This is 120 s of play at 0.02 s per frame, with endCheck before update in each frame as in
    // the game loop.
    for (int frame = 0; frame < 6000; ++frame) {
        match.endCheck(0.02f);
        match.update(0.02f);
        for (const Mob& m : match.mobs) {
            ASSERT_TRUE(std::isfinite(m.x) && std::isfinite(m.y));
            // 40 is a tile's half-width 25 plus a tank's radius 15. That is as close as the outer
            // ring lets a tank centre come to the 750 by 450 field's edge.
            ASSERT_GE(m.x, 40);
            ASSERT_LE(m.x, 710);
            ASSERT_GE(m.y, 40);
            ASSERT_LE(m.y, 410);
            Cell c = match.arena.nearestCell(m.x, m.y);
            visited.insert({c.col, c.row});
        }
    }
    std::cout.rdbuf(saved);
    // Over 12 distinct cells proves the mobs roam, and no mob's nearest cell is ever the wall at
    // (5, 3).
    EXPECT_GT(visited.size(), 12u);
    EXPECT_EQ(visited.count({5, 3}), 0u);
}

// Once no mob is alive, endCheck advances waveTimer by its dt. After more than 3 s it respawns all
// four mobs at kSpawnPlaces with their angles and resets the timer to 0.
TEST(GraniteWaves, CountdownThenFourNewTanksAtTheCorners) {
    std::ostringstream sink;
    auto* saved = std::cout.rdbuf(sink.rdbuf());
    Match match(blankTexture(), blankTexture(), blankTexture(), 1, "/nonexistent/level.txt");
    EXPECT_EQ(match.aliveMobs, 4);
    for (Mob& m : match.mobs) {
        m.dead = true;
        // Moving the dead mobs off their spawn points makes the position checks below prove a
        // respawn.
        m.x = m.y = 300;
    }
    match.aliveMobs = 0;
    std::vector<int> shown;
    int frames = 0;
    while (match.aliveMobs == 0 && frames < 100) {
        shown.push_back(waveCountdown(match.waveTimer));
        EXPECT_FALSE(match.endCheck(0.1f));
        ++frames;
    }
    std::cout.rdbuf(saved);
    EXPECT_EQ(match.aliveMobs, 4);
    EXPECT_FLOAT_EQ(match.waveTimer, 0);
    // Counts down 3, 2, 1, 0; the new wave comes on the frame after 3 s.
    EXPECT_EQ(shown.front(), 3);
    EXPECT_EQ(shown.back(), 0);
    EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend()));
    EXPECT_EQ(std::set<int>(shown.begin(), shown.end()), (std::set<int>{0, 1, 2, 3}));
    // Summing 0.1f thirty times can fall just short of 3, so the spawn lands on frame 31 or 32.
    EXPECT_GE(frames, 31);
    EXPECT_LE(frames, 32);
    const SpawnPlace* p = kSpawnPlaces;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(match.mobs[i].dead);
        EXPECT_FLOAT_EQ(match.mobs[i].x, p[i].x);
        EXPECT_FLOAT_EQ(match.mobs[i].y, p[i].y);
        EXPECT_FLOAT_EQ(match.mobs[i].sprite.getRotation(), static_cast<float>(p[i].angle));
    }
    // Standard output must include the "player done" line for (75, 75), with its two spaces
    // between the numbers.
    EXPECT_NE(sink.str().find("player done\n75  75\n"), std::string::npos);
    match.players[0].dead = true;
    // With the only player dead, endCheck ends the one-player match.
    EXPECT_TRUE(match.endCheck(0.1f));
}

TEST(GraniteWaves, KillsCountAndManyPlayersEndWithOneLeft) {
    std::ostringstream sink;
    auto* saved = std::cout.rdbuf(sink.rdbuf());
    Match solo(blankTexture(), blankTexture(), blankTexture(), 1, "/nonexistent/level.txt");
    // A player bullet is placed on mob 2's centre with age 1, past the 0.5 s arming age, so the
    // next update arms it and hits.
    Bullet b(blankTexture(), 1, solo.mobs[2].x, solo.mobs[2].y, 0, 0);
    b.age = 1;
    solo.bullets.push_back(b);
    solo.update(0.01f);
    EXPECT_EQ(solo.kills, 1);
    EXPECT_EQ(solo.aliveMobs, 3);
    EXPECT_TRUE(solo.mobs[2].dead);
    // The bullet is killed on the hit but still gets one more update before it is removed from the
    // vector.
    EXPECT_EQ(solo.bullets.size(), 1u); // moves once more, then goes
    solo.update(0.01f);
    EXPECT_TRUE(solo.bullets.empty());

    // With 3 players no mobs are made, and the third player starts at (75, 375) as type 2. A
    // multi-player match ends only when one player is left.
    Match duel(blankTexture(), blankTexture(), blankTexture(), 3, "/nonexistent/level.txt");
    std::cout.rdbuf(saved);
    EXPECT_TRUE(duel.mobs.empty());
    EXPECT_EQ(duel.players[2].sprite.getPosition(), sf::Vector2f(75, 375));
    EXPECT_EQ(duel.players[1].type, 2);
    EXPECT_FALSE(duel.endCheck(0.1f));
    duel.players[0].dead = true;
    EXPECT_FALSE(duel.endCheck(0.1f));
    duel.players[2].dead = true;
    EXPECT_TRUE(duel.endCheck(0.1f));
}

TEST(GraniteWaves, SameKeyDrivesBothPlayers) {
    std::ostringstream sink;
    auto* saved = std::cout.rdbuf(sink.rdbuf());
    Match duel(blankTexture(), blankTexture(), blankTexture(), 2, "/nonexistent/level.txt");
    std::cout.rdbuf(saved);
    // Both players are bound to A, so one press turns them both. Releasing B, which no player
    // uses, leaves released at 0.
    std::vector<int> keys{sf::Keyboard::A, sf::Keyboard::A};
    sf::Event e{};
    e.type = sf::Event::KeyPressed;
    e.key.code = sf::Keyboard::A;
    duel.handleKeyEvent(e, keys);
    EXPECT_EQ(duel.players[0].state, Turning);
    EXPECT_EQ(duel.players[1].state, Turning);
    e.key.code = sf::Keyboard::B;
    e.type = sf::Event::KeyReleased;
    duel.handleKeyEvent(e, keys);
    EXPECT_EQ(duel.players[0].released, 0);
}

TEST(GraniteWaves, CountdownNumbers) {
    const std::pair<float, int> cases[] = {{0, 3},     {0.39f, 3}, {0.41f, 2}, {1.39f, 2},
                                           {1.41f, 1}, {2.39f, 1}, {2.41f, 0}, {3.0f, 0}};
    for (auto [timer, want] : cases)
        EXPECT_EQ(waveCountdown(timer), want) << timer;
}

// Seconds are truncated, minutes are not wrapped at 60, and each part is padded to two digits but
// may grow past them, as in 100:00.
TEST(GraniteClock, MinutesAndSeconds) {
    struct Case {
        float seconds;
        const char* want;
    };
    const Case cases[] = {{0, "00:00"},    {7.9f, "00:07"}, {59.99f, "00:59"},  {750, "12:30"},
                          {3600, "60:00"}, {3665, "61:05"}, {6000.5f, "100:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(formatClock(c.seconds), c.want) << c.seconds;
}

} // namespace
