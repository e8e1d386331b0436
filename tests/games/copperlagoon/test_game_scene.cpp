// The game scene's parts that need no window: a map page becomes a maze and
// entities by the configuration's letters, the hunt key and its bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dexception.h"
#include "rules_fixture.h"

namespace {

// Replaces the global configuration with the parsed JSON text. The old tree is emptied first, so
// keys from an earlier case never survive, and a local copy is parsed so the memory stream gets a
// non-const buffer that lives until parsing ends.
void SetConfig(const std::string& text) {
    Global.Config.Done();
    std::string copy = text;
    ParseJson(TData(TStreamMem::Create(copy.data(), int64_t(copy.size()), false), true),
              Global.Config, false);
}

// Lists the world root's children in world order, cast to PEntity; the map tests index into this
// list, so its order is the order the load created them in.
std::vector<PEntity> Entities() {
    std::vector<PEntity> all;
    for (PBaseEntity b : World.FRoot->Sub)
        all.push_back(static_cast<PEntity>(b));
    return all;
}

// Loads map pages through the real scene: Load puts the maze text inside triple braces under a
// MAZE heading and calls DoLoad; TearDown unloads the scene and empties the configuration before
// the base teardown, so no maze, entity or setting reaches the next test.
class MapLoad : public Rules {
protected:
    void TearDown() override {
        GameScene.DoUnload();
        Global.Config.Done();
        Rules::TearDown();
    }
    // Each maze row must end in a newline, since the text goes straight before the closing braces.
    void Load(const std::string& maze) {
        WriteFile("data/maps/m.wiki", "== MAZE\n{{{\n" + maze + "}}}\n");
        Global.MapName = "m";
        GameScene.DoLoad();
    }
    TPlayDir FDir;
};

TEST_F(MapLoad, LettersPlaceEntitiesInDocumentOrder) {
    SetConfig("{ letters: { T: { tags: [treasure] }, E: { tags: [explorer], speed: 9 },"
              " XY: { tags: [ghost] } } }");
    // Row 0 holds an unknown letter (plain floor) and a blank (no cell).
    Load("E.X T\nT.E\n");
    TMaze& maze = GameScene.Maze;
    // Row 0 "E.X T" gives cells at columns 0, 1, 2 and 4, and row 1 "T.E" at 0, 1 and 2: seven
    // cells, with the longer row setting the width of 5.
    EXPECT_EQ(maze.Cells.size(), 7u);
    EXPECT_EQ(maze.FSize, TVec2i(5, 2));
    EXPECT_EQ(maze.CellAt({3, 0}), -1);
    EXPECT_EQ(maze.FPos, TVec2f(0, 100));
    EXPECT_EQ(maze.FCellSize, TVec2f(128, 128));

    // Seven entities: the maze entity, two treasures, two explorers and one exit per explorer; the
    // two-letter key XY places nothing, since X alone is read as floor.
    const std::vector<PEntity> e = Entities();
    ASSERT_EQ(e.size(), 7u);
    EXPECT_EQ(e[0]->Flags, ENTITY_MAZE);
    EXPECT_EQ(e[0]->Maze, &maze);
    // T entries first (rows top to bottom, columns left to right), then E
    // entries, each explorer followed by its exit marker.
    const struct {
        uint32_t Flags;
        TVec2i Cell;
    } expected[] = {{ENTITY_TREASURE, {4, 0}}, {ENTITY_TREASURE, {0, 1}}, {ENTITY_EXPLORER, {0, 0}},
                    {ENTITY_EXIT, {0, 0}},     {ENTITY_EXPLORER, {2, 1}}, {ENTITY_EXIT, {2, 1}}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(e[i + 1]->Flags, expected[i].Flags) << i;
        EXPECT_EQ(e[i + 1]->Pos, maze.Cell2Point(expected[i].Cell)) << i;
    }
    EXPECT_EQ(e[3]->NormalSpeed, 9);
    EXPECT_EQ(GameScene.Explorer, e[5]) << "the later explorer";
    EXPECT_EQ(Global.KillDistance, 80);
    EXPECT_FALSE(Global.HuntActive);
}

TEST_F(MapLoad, WithoutAnExplorerOneStandsAtColumnThreeOfTheTopRow) {
    SetConfig("{ hunt_start_delay: 5 }");
    Load("....\n");
    const std::vector<PEntity> e = Entities();
    // With no explorer letter the load adds one and no exit marker, at the centre of cell (3, 0):
    // 3 * 128 + 64 = 448 across and 100 + 64 = 164 down.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(GameScene.Explorer, e[1]);
    EXPECT_EQ(e[1]->Flags, ENTITY_EXPLORER | ENTITY_SPRITE);
    EXPECT_EQ(e[1]->Pos, TVec2f(3 * 128 + 64, 164));
}

TEST_F(MapLoad, AnOverlongRowIsKeptWhole) {
    SetConfig("{}");
    Load(std::string(40, '.') + "\n");
    EXPECT_EQ(GameScene.Maze.FSize, TVec2i(40, 1));
    // Forty cells in one row: 40 top walls, 40 bottom walls and one at each end, 82.
    EXPECT_EQ(GameScene.Maze.Walls.size(), 82u);
}

TEST_F(MapLoad, MissingOrHugeMapsAreFatal) {
    SetConfig("{}");
    std::string spread;
    // 511 rows of one cell each; with a first row they make 512 rows, the grid's height limit.
    for (size_t r = 1; r < 512; ++r)
        spread += ".\n";
    const struct {
        std::string Page, Message;
    } cases[] = {
        {"", "data/maps/m.wiki: No such file or directory"},
        {"== MAZE\n{{{\n" + std::string(3000, '.') + "\n" + std::string(2000, '\n') + ".\n}}}\n",
         "data/maps/m.wiki: the maze spans 3000 x 2002 cells, more than the game handles"},
        // One column more than the largest grid, 1024 x 512.
        {"== MAZE\n{{{\n" + std::string(1025, '.') + "\n" + spread + "}}}\n",
         "data/maps/m.wiki: the maze spans 1025 x 512 cells, more than the game handles"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove("data/maps/m.wiki");
        if (!c.Page.empty())
            WriteFile("data/maps/m.wiki", c.Page);
        Global.MapName = "m";
        // With the trap in place the test expects the fatal error as a thrown EFatalError, whose
        // message names the page and the grid size; the page file is removed first so the empty
        // case finds no file.
        TFatalTrap trap;
        try {
            GameScene.DoLoad();
            ADD_FAILURE() << "loaded";
        } catch (const EFatalError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    // The largest grid itself loads.
    static_assert(MAZE_MAX_GRID == 1024 * 512);
    Load(std::string(1024, '.') + "\n" + spread);
    EXPECT_EQ(GameScene.Maze.FSize, TVec2i(1024, 512));
    // The full first row gives 1024 cells and each of the 511 spread rows one more.
    EXPECT_EQ(GameScene.Maze.Cells.size(), 1024u + 511u);
}

struct HuntCase {
    const char* Name;
    const char* Config;
    // Each step: SPACE held?, then the expected HuntActive, HuntSwitching.
    std::vector<std::tuple<bool, bool, bool>> Steps;
};

// Each call adds 30 ms to now before it runs, starting from 5000; with a start delay of 100 the
// second press starts switching at 5120, is still switching at 5210 (90 ms in), and turns the hunt
// on at 5240 (120 ms in).
TEST(Hunt, KeyRule) {
    const HuntCase cases[] = {
        {"no delays: on the second step of holding, off on the second of release",
         "{}",
         {{true, false, true},
          {true, true, false},
          {true, true, false},
          {false, true, true},
          {false, false, false}}},
        {"a tap within the start delay starts nothing",
         "{ hunt_start_delay: 100 }",
         {{true, false, true},
          {true, false, true},
          {false, false, false},
          {true, false, true},
          {true, false, true},
          {true, false, true},
          {true, false, true},
          {true, true, false}}},
        {"pressing again during the finish wait keeps the hunt",
         "{ hunt_finish_delay: 60 }",
         {{true, false, true},
          {true, true, false},
          {false, true, true},
          {false, true, true},
          {true, true, false},
          {false, true, true},
          {false, true, true},
          {false, true, true},
          {false, false, false}}},
    };
    for (const HuntCase& c : cases) {
        SetConfig(c.Config);
        // Reset so no case inherits the hunt state of the one before.
        Global.HuntActive = Global.HuntSwitching = false;
        Global.HuntSwitchStarted = 0;
        int32_t now = 5000;
        int step = 0;
        for (const auto& [space, active, switching] : c.Steps) {
            HuntKeyStep(space, now += 30);
            ++step;
            EXPECT_EQ(Global.HuntActive, active) << c.Name << ", step " << step;
            EXPECT_EQ(Global.HuntSwitching, switching) << c.Name << ", step " << step;
        }
    }
    Global.Config.Done();
}

TEST(Hunt, BarFraction) {
    const struct {
        const char* Config;
        bool Active, Switching;
        int32_t Elapsed;
        float Fraction;
    } cases[] = {
        {"{}", false, false, 0, 0},
        {"{}", true, false, 0, 1},
        {"{}", false, true, 10, 1}, // no start delay: full while starting
        {"{}", true, true, 10, 0},  // no finish delay: empty while finishing
        {"{ hunt_start_delay: 200 }", false, true, 50, 0.25f},
        {"{ hunt_start_delay: 200 }", false, true, 300, 1},
        {"{ hunt_finish_delay: 200 }", true, true, 50, 0.75f},
        {"{ hunt_finish_delay: 200 }", true, true, 300, 0},
        {"{ hunt_start_delay: -5 }", false, true, 10, 1},
    };
    for (const auto& c : cases) {
        SetConfig(c.Config);
        Global.HuntActive = c.Active;
        Global.HuntSwitching = c.Switching;
        // Starting at 1000 makes each call see Elapsed ms: with a start delay of 200, 50 ms gives
        // 50 / 200 = 0.25; with a finish delay of 200, the bar shows 1 - 0.25 = 0.75.
        Global.HuntSwitchStarted = 1000;
        EXPECT_FLOAT_EQ(HuntBarFraction(1000 + c.Elapsed), c.Fraction)
            << c.Config << " " << c.Active << c.Switching << " " << c.Elapsed;
    }
    // A plain TEST has no fixture teardown, so the globals are reset here.
    Global.Config.Done();
    Global.HuntActive = Global.HuntSwitching = false;
}

} // namespace
