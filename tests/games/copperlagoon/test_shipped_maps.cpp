// The maps the game ships, played on the fake clock with the shipped
// configuration: each can be lost (the explorer left alone runs away) and won
// (a hunt at the right moment), and a stall never keeps it from ending.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "rules_fixture.h"

namespace {

namespace fs = std::filesystem;

struct TRun {
    TMatchEnd End = TMatchEnd::None;
    int Steps = 0;       // steps until the end
    bool OnFloor = true; // every walker stood inside the maze after every step
};

constexpr uint32_t WALKERS = ENTITY_EXPLORER | ENTITY_STALKER | ENTITY_GARGOYLE | ENTITY_LEPRECHAUN;

class ShippedMaps : public Rules {
protected:
    void SetUp() override {
        Rules::SetUp();
        fs::create_directories("data/maps");
        fs::copy_file(fs::path(COPPERLAGOON_DATA) / "data.wiki", "data/data.wiki");
        fs::copy_file(fs::path(COPPERLAGOON_DATA) / "sync" / "data.wiki", "list.wiki");
        Global.Config.Done();
        std::string config = ReadCode("data/data.wiki", "Config");
        ASSERT_TRUE(
            ParseJson(TData(TStreamMem::Create(config.data(), int64_t(config.size()), false), true),
                      Global.Config, false));
        // The sprites are never drawn here: no texture is read.
        Global.Manager.Textures = {{"data/tex/sprite.tga", {1, 512, 512}}};
    }
    void TearDown() override {
        GameScene.DoUnload();
        Global.Config.Done();
        Global.Manager.Textures.clear();
        Rules::TearDown();
    }

    // Plays a map page from its first step: SPACE is held in the steps of
    // the spans given (first, last), until the match ends or limit steps.
    // Steps are 30 ms, but the one numbered stall comes 2 s after the one
    // before, as the first update after the game was stopped for that long.
    TRun Play(const std::string& page, const std::vector<std::pair<int, int>>& space,
              int limit = 20000, int stall = 0) {
        WriteFile("data/maps/m.wiki", page);
        GameScene.DoUnload();
        Global.MapName = "m";
        GameScene.DoLoad();
        TRun run;
        for (int step = 1; step <= limit; ++step) {
            bool held = false;
            for (const auto& [first, last] : space)
                held = held || (first <= step && step <= last);
            gFakeNow += step == stall ? 2000 : 30;
            HuntKeyStep(held, gFakeNow);
            if (UpdateWorld()) {
                run.End = Global.MatchEnd;
                run.Steps = step;
                return run;
            }
            const TMaze& maze = GameScene.Maze;
            for (PBaseEntity b : World.FRoot->Sub) {
                const TEntity& e = *static_cast<PEntity>(b);
                // A cell's rectangle; the grid lookup alone would also take
                // what lies up to a cell left of or above the maze.
                const bool onFloor =
                    e.Pos.X >= maze.FPos.X && e.Pos.Y >= maze.FPos.Y && maze.IsInside(e.Pos);
                if ((e.Flags & WALKERS) && !e.Dead && !onFloor)
                    run.OnFloor = false;
            }
        }
        return run;
    }
    static std::string Shipped(const std::string& map) {
        return ReadFile((fs::path(COPPERLAGOON_DATA) / "maps" / (map + ".wiki")).string());
    }

    TPlayDir FDir;
};

TEST_F(ShippedMaps, EachIsWonAndLost) {
    const struct {
        const char* Map;
        std::vector<std::pair<int, int>> Space; // steps with SPACE held
        TMatchEnd End;
    } cases[] = {
        {"Gatehouse", {}, TMatchEnd::ExplorerWin},
        {"Gatehouse", {{1, 20000}}, TMatchEnd::HuntersWin}, // the ghost
        {"Copper Mine", {}, TMatchEnd::ExplorerWin},
        {"Copper Mine", {{1, 20000}}, TMatchEnd::HuntersWin},
        {"Open Door", {}, TMatchEnd::ExplorerWin},
        // A second in, the stalker comes from behind while the explorer
        // takes the treasure; three seconds in, it comes into view and dies.
        {"Open Door", {{34, 20000}}, TMatchEnd::HuntersWin},
        {"Open Door", {{100, 20000}}, TMatchEnd::ExplorerWin},
    };
    for (const auto& c : cases) {
        const TRun run = Play(Shipped(c.Map), c.Space);
        EXPECT_EQ(run.End, c.End) << c.Map << ", SPACE spans " << c.Space.size();
    }

    // Every map of the list is among them, and there are at least three.
    TDynArrayOfString targets, maps;
    ReadListOfLinks("list.wiki", "List of maps", targets, maps);
    EXPECT_GE(maps.size(), 3u);
    for (const std::string& map : maps) {
        bool won = false, lost = false;
        for (const auto& c : cases)
            if (map == c.Map)
                (c.End == TMatchEnd::HuntersWin ? won : lost) = true;
        EXPECT_TRUE(won && lost) << map;
    }
}

TEST_F(ShippedMaps, LeftAloneEachEndsByItselfWhenEverTheGameStalls) {
    // One stall of 2 s at every moment of the match (in steps of 90 ms):
    // the walkers stay on the floor and the explorer still runs away.
    TDynArrayOfString targets, maps;
    ReadListOfLinks("list.wiki", "List of maps", targets, maps);
    ASSERT_GE(maps.size(), 3u);
    for (const std::string& map : maps) {
        const std::string page = Shipped(map);
        const int steps = Play(page, {}).Steps;
        ASSERT_GT(steps, 0) << map;
        for (int stall = 1; stall <= steps; stall += 3) {
            const TRun run = Play(page, {}, 20000, stall);
            EXPECT_EQ(run.End, TMatchEnd::ExplorerWin) << map << ", stall at step " << stall;
            EXPECT_TRUE(run.OnFloor) << map << ", stall at step " << stall;
        }
    }
}

} // namespace
