// The entity rules on a fake clock: treasures, the leprechaun, gargoyles,
// squeaky alerts, the nearest-target way, both ends of a match, and long
// steps after a stall.
#include <gtest/gtest.h>

#include <random>

#include "rules_fixture.h"

namespace {

TEST_F(Rules, DescriptionsSetFlagsAndDefaults) {
    Global.Manager.Textures = {{"data/tex/sprite.tga", {7, 512, 512}}, {"x.tga", {9, 64, 64}}};
    PEntity e =
        Spawn("{ tags: [ghost, \"activized-sprite\", sprite, maze, exit, 12, stalker] }", {1, 2});
    EXPECT_EQ(e->Flags, ENTITY_GHOST | ENTITY_ACTIVIZED_SPRITE | ENTITY_SPRITE | ENTITY_STALKER);
    EXPECT_EQ(e->Color, 0xFFFFFFFFu);
    EXPECT_EQ(e->Radius, 10);
    EXPECT_EQ(e->NormalSpeed, 256);
    EXPECT_EQ(e->ViewDir, TVec2f(1, 0));
    EXPECT_EQ(e->MoveDir, TVec2f(1, 0));
    EXPECT_EQ(e->LastUpdated, gFakeNow);
    EXPECT_EQ(e->SpriteMain.Tex.Id, 0u);

    PEntity s = Spawn("{ tags: [treasure], color: \"ff000080\", shape: { radius: 3 }, speed: 5,"
                      " sprite_main: { rect: [1, 2] }, sprite_sec: { tex: \"x.tga\" } }",
                      {1, 2});
    EXPECT_EQ(s->Flags, ENTITY_TREASURE);
    EXPECT_EQ(s->Color, 0x800000FFu);
    EXPECT_EQ(s->Radius, 3);
    EXPECT_EQ(s->NormalSpeed, 5);
    EXPECT_EQ(s->SpriteMain.Tex.Id, 7u);
    EXPECT_EQ(s->SpriteMain.Rect, Rect2i(1, 2, 127, 127));
    EXPECT_EQ(s->SpriteSec.Tex.Id, 9u);
    EXPECT_EQ(s->SpriteSec.Rect, Rect2i(0, 0, 127, 127));
    EXPECT_EQ(s->Sprite3.Tex.Id, 0u);
    Global.Manager.Textures.clear();
}

TEST_F(Rules, ATreasureOpensAfterItsTimeAndTheExplorerThenRuns) {
    Grid({"##"});
    PEntity explorer = Spawn(EXPLORER, 0, 0);
    PEntity treasure = Spawn(TREASURE, Centre(0, 0) + TVec2f(60, 0));
    // 30 ms at 256 per second is 7.68, rounded onto the progress: 8 a step.
    for (int i = 1; i <= 124; ++i)
        ASSERT_FALSE(Step());
    EXPECT_EQ(treasure->Progress, 992);
    EXPECT_EQ(treasure->State, 0u);
    Step();
    EXPECT_EQ(treasure->Progress, 1000);
    EXPECT_EQ(treasure->State, 1u);
    EXPECT_EQ(explorer->State, EXPLORER_TREASURE);
    Step(); // no closed treasure left: it runs for the exit in the next update
    EXPECT_EQ(explorer->State, EXPLORER_EXIT);
    EXPECT_EQ(treasure->Progress, 1000);
}

TEST_F(Rules, ReachingTheExitLosesTheMatchAndStopsTheWalk) {
    Grid({"###"});
    PEntity explorer = Spawn(EXPLORER, 0, 0);
    Exit(2, 0);
    PEntity after = Spawn("{ tags: [squeaky] }", 2, 0);
    ASSERT_FALSE(Step());
    EXPECT_EQ(explorer->State, EXPLORER_EXIT) << "no treasures: it runs at once";
    const int steps = StepsToEnd(100);
    ASSERT_GT(steps, 1);
    EXPECT_EQ(Global.MatchEnd, TMatchEnd::ExplorerWin);
    EXPECT_LT((explorer->Pos - Centre(2, 0)).Length(), 80 + 6.0f);
    // The explorer returned at once and nothing after it was updated.
    EXPECT_EQ(explorer->LastUpdated, gFakeNow - 30);
    EXPECT_EQ(after->LastUpdated, gFakeNow - 30);
}

TEST_F(Rules, HuntersAgainstTheExplorer) {
    const struct {
        const char* Name;
        const char* Hunter;
        TVec2f Offset; // from the explorer, which looks along +x
        bool Hunt;
        TMatchEnd End;
        bool HunterDead;
    } cases[] = {
        {"gargoyle within reach",
         "{ tags: [gargoyle] }",
         {50, 0},
         true,
         TMatchEnd::HuntersWin,
         false},
        {"stalker behind it", "{ tags: [stalker] }", {-50, 0}, true, TMatchEnd::HuntersWin, false},
        {"stalker in sight dies", "{ tags: [stalker] }", {50, 0}, true, TMatchEnd::None, true},
        {"gargoyle out of reach", "{ tags: [gargoyle] }", {-100, 0}, true, TMatchEnd::None, false},
        {"no hunt, no kill", "{ tags: [gargoyle] }", {50, 0}, false, TMatchEnd::None, false},
        {"ghost closes in",
         "{ tags: [ghost], speed: 1000 }",
         {0, 100},
         true,
         TMatchEnd::HuntersWin,
         false},
        {"ghost too slow", "{ tags: [ghost], speed: 100 }", {0, 100}, true, TMatchEnd::None, false},
    };
    for (const auto& c : cases) {
        SetUp();
        Grid({"###", "###"});
        Global.HuntActive = c.Hunt;
        PEntity hunter = Spawn(c.Hunter, Centre(1, 0) + c.Offset);
        PEntity explorer = Spawn(EXPLORER, 1, 0);
        EXPECT_EQ(Step(), c.End != TMatchEnd::None) << c.Name;
        EXPECT_EQ(Global.MatchEnd, c.End) << c.Name;
        EXPECT_EQ(hunter->Dead, c.HunterDead) << c.Name;
        // A match that ends stops the walk before the explorer's turn.
        EXPECT_EQ(explorer->LastUpdated == gFakeNow, c.End == TMatchEnd::None) << c.Name;
        TearDown();
    }
}

TEST_F(Rules, ALongStepStopsAWalkerOnItsPointInsideTheMaze) {
    // ###
    //   #   each walks from (1, 0) for what lies at (2, 1): its first point is
    //       the corner, and 2 s at its speed would carry it past the maze's edge.
    const struct {
        const char* Name;
        const char* Walker;
        const char* Target;
    } cases[] = {
        {"explorer", EXPLORER, TREASURE},
        {"stalker", "{ tags: [stalker], speed: 180 }", "{ tags: [explorer], speed: 0 }"},
        {"gargoyle", "{ tags: [gargoyle], speed: 120 }", "{ tags: [explorer], speed: 0 }"},
        {"leprechaun", "{ tags: [leprechaun], speed: 300 }", TREASURE},
    };
    for (const auto& c : cases) {
        SetUp();
        Grid({"###", "  #"});
        Global.HuntActive = true;
        PEntity walker = Spawn(c.Walker, 1, 0);
        Spawn(c.Target, 2, 1);
        gFakeNow += 2000;
        ASSERT_FALSE(UpdateWorld()) << c.Name;
        EXPECT_EQ(walker->Pos, Centre(2, 0)) << c.Name;
        EXPECT_TRUE(GameScene.Maze.IsInside(walker->Pos)) << c.Name;
        EXPECT_EQ(walker->MoveDir, TVec2f(1, 0)) << c.Name;
        // It goes on from there, down to its target.
        ASSERT_FALSE(Step()) << c.Name;
        EXPECT_EQ(walker->Pos.X, Centre(2, 0).X) << c.Name;
        EXPECT_GT(walker->Pos.Y, Centre(2, 0).Y) << c.Name;
        TearDown();
    }
}

TEST_F(Rules, AGhostWhoseLongStepWouldPassTheExplorerReachesIt) {
    Grid({"###", "  #"});
    Global.HuntActive = true;
    PEntity explorer = Spawn("{ tags: [explorer], speed: 0 }", 2, 1);
    PEntity ghost = Spawn("{ tags: [ghost], speed: 400 }", 0, 0);
    gFakeNow += 2000; // 800 on the way, about 286 to go
    EXPECT_TRUE(UpdateWorld());
    EXPECT_EQ(Global.MatchEnd, TMatchEnd::HuntersWin);
    EXPECT_EQ(ghost->Pos, explorer->Pos);
}

TEST_F(Rules, HuntersStandStillOutsideAHunt) {
    Grid({"#####"});
    Spawn(EXPLORER, 4, 0)->ViewDir = {1, 0};
    PEntity stalker = Spawn("{ tags: [stalker] }", 0, 0);
    PEntity ghost = Spawn("{ tags: [ghost] }", 1, 0);
    stalker->Way = {Centre(1, 0)};
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_TRUE(stalker->Way.empty());
    EXPECT_EQ(stalker->Pos, Centre(0, 0));
    EXPECT_EQ(ghost->Pos, Centre(1, 0));
    Global.HuntActive = true;
    Step();
    EXPECT_NE(stalker->Pos, Centre(0, 0));
    EXPECT_NE(ghost->Pos, Centre(1, 0));
}

TEST_F(Rules, TheLeprechaunHidesInATreasureAndOpeningItWins) {
    Grid({"####"});
    Global.HuntActive = true;
    PEntity treasure = Spawn(TREASURE, 0, 0);
    PEntity leprechaun = Spawn("{ tags: [leprechaun] }", Centre(0, 0) + TVec2f(90, 0));
    PEntity explorer = Spawn(EXPLORER, 3, 0); // looking away, along +x
    ASSERT_FALSE(Step());
    EXPECT_TRUE(treasure->LeprInside);
    EXPECT_TRUE(leprechaun->Dead);
    EXPECT_EQ(leprechaun->State, 1u);
    EXPECT_EQ(treasure->State, 0u);
    EXPECT_GT(StepsToEnd(200), 0);
    EXPECT_EQ(Global.MatchEnd, TMatchEnd::HuntersWin);
    EXPECT_EQ(treasure->Progress, 0) << "opening it ends the match";
    EXPECT_LT((explorer->Pos - treasure->Pos).Length(), 70.0f);
}

TEST_F(Rules, ALeprechaunInSightDiesEvenOutsideAHunt) {
    Grid({"####"});
    PEntity treasure = Spawn(TREASURE, 3, 0);
    PEntity explorer = Spawn(EXPLORER, 0, 0);
    PEntity leprechaun = Spawn("{ tags: [leprechaun] }", Centre(3, 0) - TVec2f(90, 0));
    Step();
    EXPECT_TRUE(leprechaun->Dead);
    EXPECT_FALSE(treasure->LeprInside);
    EXPECT_EQ(leprechaun->State, 0u);
    (void)explorer;
}

TEST_F(Rules, ExplorersRouteAroundGargoylesHuntersDoNot) {
    // ###
    // # #   a ring: without the gargoyle both take the left column
    // ###
    Grid({"###", "# #", "###"});
    Global.HuntActive = true;
    PEntity explorer = Spawn(EXPLORER, 0, 0);
    Spawn(TREASURE, 2, 2);
    Spawn("{ tags: [gargoyle], speed: 0 }", 0, 1);
    PEntity stalker = Spawn("{ tags: [stalker], speed: 0 }", 2, 2);
    ASSERT_FALSE(Step());
    EXPECT_EQ(explorer->Way, (TWay{Centre(1, 0), Centre(2, 0), Centre(2, 1), Centre(2, 2)}));
    EXPECT_EQ(stalker->Way, (TWay{Centre(1, 2), Centre(0, 2), Centre(0, 1), Centre(0, 0)}));
    EXPECT_FALSE(ExplorerCanTransit({0, 1}, {0, 0}));
    EXPECT_TRUE(ExplorerCanTransit({0, 0}, {0, 1}));
    EXPECT_TRUE(ExplorerCanTransit({1, 1}, {0, 1})) << "181 away";
}

TEST_F(Rules, AnExplorerUpdateRoutesAsTheGargoyleRuleAsked) {
    // The explorer's update marks the cells near gargoyles once and looks
    // them up; the same search asking the rule cell by cell must agree, with
    // gargoyles anywhere, on cells, between them and off the maze.
    std::mt19937 rnd(41);
    for (int round = 0; round < 60; ++round) {
        World.Done();
        World.Init(&Eng);
        TMaze& maze = GameScene.Maze;
        maze.Init();
        const int cols = 2 + int(rnd() % 9), rows = 2 + int(rnd() % 9);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (rnd() % 5 != 0 || (c == 0 && r == 0))
                    maze.Add({c, r});
        maze.Setup({0, 100}, {128, 128});
        PEntity explorer = Spawn("{ tags: [explorer], speed: 0 }", 0, 0);
        const TMazeCell& far = maze.Cells[rnd() % maze.Cells.size()];
        Spawn(TREASURE, far.Cell.X, far.Cell.Y);
        const int gargoyles = int(rnd() % 6);
        std::uniform_real_distribution<float> x(-300, float(cols * 128 + 300)),
            y(-200, float(rows * 128 + 400));
        for (int i = 0; i < gargoyles; ++i)
            Spawn("{ tags: [gargoyle] }", {x(rnd), y(rnd)});
        TWay expected;
        const bool found =
            maze.FindPath(explorer->Pos, far.A + TVec2f(64, 64), &ExplorerCanTransit, expected);
        ASSERT_FALSE(Step());
        // The walk drops the points it stands on.
        while (!expected.empty() && (expected.front() - explorer->Pos).Length() < 50)
            expected.erase(expected.begin());
        EXPECT_EQ(explorer->Way, expected) << "round " << round;
        EXPECT_EQ(explorer->State, found ? EXPLORER_TREASURE : EXPLORER_EXIT) << "round " << round;
    }
}

TEST_F(Rules, ATreasureBesideAGargoyleIsNeverAimedAt) {
    Grid({"###"});
    PEntity explorer = Spawn(EXPLORER, 0, 0);
    Spawn(TREASURE, 2, 0);
    Spawn("{ tags: [gargoyle] }", Centre(2, 0) + TVec2f(0, 60));
    Step();
    EXPECT_EQ(explorer->State, EXPLORER_EXIT);
}

TEST_F(Rules, NearestWayTieBreaks) {
    const struct {
        const char* Name;
        std::vector<int> Columns; // treasures in spawn order, explorer at column 3
        std::vector<uint32_t> States;
        int32_t Filter;
        int Winner; // index into Columns, -1 for none
    } cases[] = {
        {"equal ways keep the earlier", {6, 0}, {0, 0}, 0, 0},
        {"equal ways keep the earlier, mirrored", {0, 6}, {0, 0}, 0, 0},
        {"a strictly nearer later one wins", {6, 5}, {0, 0}, 0, 1},
        {"a nearer earlier one stays", {4, 0}, {0, 0}, 0, 0},
        // A way of one point weighs nothing, in its cell or beside it.
        {"in its cell or beside it: the earlier", {4, 3}, {0, 0}, 0, 0},
        {"beside it or in its cell: the earlier", {3, 2}, {0, 0}, 0, 0},
        {"two steps weigh more than one", {5, 4}, {0, 0}, 0, 1},
        {"the state filter skips open ones", {4, 0}, {1, 0}, 0, 1},
        {"no filter", {4, 0}, {1, 0}, -1, 0},
        {"a filter below -1 keeps none", {4, 0}, {0, 0}, -2, -1},
        {"none in that state", {4, 0}, {1, 1}, 0, -1},
    };
    for (const auto& c : cases) {
        SetUp();
        Grid({"#######"});
        PEntity self = Spawn(EXPLORER, 3, 0);
        std::vector<PEntity> treasures;
        for (size_t i = 0; i < c.Columns.size(); ++i) {
            treasures.push_back(Spawn(TREASURE, c.Columns[i], 0));
            treasures.back()->State = c.States[i];
            treasures.back()->Dead = i == 0; // dead entities are candidates too
        }
        PEntity found = BuildWayToNearest(*self, ENTITY_TREASURE, &AlwaysCanTransit, c.Filter);
        EXPECT_EQ(found, c.Winner < 0 ? nullptr : treasures[size_t(c.Winner)]) << c.Name;
        if (found)
            EXPECT_EQ(self->Way.back(), found->Pos) << c.Name;
        else
            EXPECT_TRUE(self->Way.empty()) << c.Name;
        TearDown();
    }
}

// The nearest way as the rules give it: a grid scan for every candidate in
// world order, the first of the lightest kept.
PEntity NearestByGridScans(const TEntity& self, uint32_t mask, TCanTransitFunc transit,
                           int32_t stateFilter, TWay& way) {
    way.clear();
    PEntity best = nullptr;
    float bestDist = 0;
    for (PBaseEntity b : World.FRoot->Sub) {
        PEntity e = static_cast<PEntity>(b);
        if ((e->Flags & mask) != mask || (stateFilter != -1 && e->State != uint32_t(stateFilter)))
            continue;
        TWay candidate;
        if (!GridScanPath(GameScene.Maze, self.Pos, e->Pos, transit, candidate))
            continue;
        const float d = WayDist(candidate);
        if (!best || d < bestDist) {
            best = e;
            bestDist = d;
            way = candidate;
        }
    }
    return best;
}

TEST_F(Rules, NearestWaysMatchGridScansAsThingsMove) {
    // Corridor mazes (some with loops) and open ones, placed as the game
    // places them or not (steps of uneven length, so each way is weighed by
    // itself); a seeker, explorers, treasures open and closed, gargoyles on
    // and off the maze. Between the questions one thing moves (often within
    // its cell), so kept waves and ways are handed out again or must be
    // dropped; every answer must be the grid scans' answer.
    std::mt19937 rnd(47);
    int found = 0, corridors = 0;
    for (int round = 0; round < 60; ++round) {
        World.Done();
        World.Init(&Eng);
        TMaze& maze = GameScene.Maze;
        const int cols = 3 + int(rnd() % 20), rows = 3 + int(rnd() % 14);
        std::vector<std::string> text = PerfectMaze(cols, rows, uint32_t(rnd()));
        for (std::string& row : text)
            for (char& c : row)
                if (round % 3 == 0 ? rnd() % 5 != 0 : c == ' ' && round % 3 == 1 && rnd() % 8 == 0)
                    c = '.';
        const bool gameSized = round % 4 != 3;
        BuildMaze(maze, text, gameSized ? TVec2f(0, 100) : TVec2f(-7, 2.5f),
                  gameSized ? TVec2f(128, 128) : TVec2f(3, 1.5f));
        if (maze.Cells.empty())
            continue;
        ASSERT_EQ(maze.EvenSteps(), gameSized);
        const TVec2f size = maze.FCellSize;
        const auto somewhere = [&] {
            if (rnd() % 4 == 0) // anywhere over the grid and a little beyond
                return maze.FPos +
                       TVec2f(float(int(rnd() % uint32_t(cols * 10 + 10)) - 5) / 10 * size.X,
                              float(int(rnd() % uint32_t(rows * 10 + 10)) - 5) / 10 * size.Y);
            const TVec2i c = maze.Cells[rnd() % maze.Cells.size()].Cell;
            return maze.Cell2Point(c) + TVec2f(float(int(rnd() % 7) - 3) * size.X / 8, 0);
        };
        std::vector<PEntity> things;
        PEntity self = Spawn("{ tags: [stalker] }", somewhere());
        things.push_back(self);
        for (int i = 0; i < 2; ++i)
            things.push_back(Spawn(EXPLORER, somewhere()));
        for (int i = 0; i < 5; ++i) {
            things.push_back(Spawn(TREASURE, somewhere()));
            things.back()->State = rnd() % 4 == 0 ? 1 : 0;
        }
        for (int i = 0, n = int(rnd() % 4); i < n; ++i)
            things.push_back(Spawn("{ tags: [gargoyle] }", somewhere()));
        const struct {
            uint32_t Mask;
            TCanTransitFunc Transit;
            int32_t Filter;
        } questions[] = {
            {ENTITY_TREASURE, &ExplorerCanTransit, 0}, // the explorer's
            {ENTITY_TREASURE, &AlwaysCanTransit, 0},   // the leprechaun's
            {ENTITY_EXPLORER, &AlwaysCanTransit, -1},  // a hunter's
        };
        for (int move = 0; move < 25; ++move) {
            PEntity moved = things[rnd() % things.size()];
            moved->Pos = rnd() % 2 ? somewhere() : moved->Pos + TVec2f(size.X / 16, 0);
            for (const auto& q : questions) {
                const std::string at = "round " + std::to_string(round) + " move " +
                                       std::to_string(move) + " mask " + std::to_string(q.Mask);
                TWay expected;
                const PEntity want =
                    NearestByGridScans(*self, q.Mask, q.Transit, q.Filter, expected);
                ASSERT_EQ(BuildWayToNearest(*self, q.Mask, q.Transit, q.Filter), want) << at;
                ASSERT_EQ(self->Way, expected) << at;
                found += want != nullptr;
                corridors += want && round % 3 != 0 && expected.size() > 10;
            }
            // A way to a point, as the wary explorer and a click find it.
            const TVec2f to = somewhere();
            for (TCanTransitFunc transit : {&ExplorerCanTransit, &AlwaysCanTransit}) {
                TWay expected, way{{1, 2}};
                const bool ok = GridScanPath(maze, self->Pos, to, transit, expected);
                ASSERT_EQ(FindWay(self->Pos, to, transit, way), ok) << "round " << round;
                ASSERT_EQ(way, expected) << "round " << round << " move " << move;
            }
        }
    }
    EXPECT_GT(found, 2000);
    EXPECT_GT(corridors, 300);
}

TEST_F(Rules, AStepSearchesTheGridAFewTimesWhateverTheCrewAndNotAgainUntilSomethingMoves) {
    // A maze of corridors with a dozen treasures and a crowd of hunters,
    // during a hunt: a step searches across the grid at most three times (the
    // explorer's way, the hunters' ways to it, the leprechaun's), however
    // many treasures and hunters there are. (The gargoyles stand: one in a
    // corridor would cut the explorer off from every treasure beyond it.)
    TMaze& maze = GameScene.Maze;
    BuildMaze(maze, PerfectMaze(61, 31, 5));
    std::mt19937 rnd(53);
    const auto room = [&](int first) {
        return Centre(2 * (first + int(rnd() % uint32_t(30 - first))) + 1, 2 * int(rnd() % 15) + 1);
    };
    PEntity explorer = Spawn(EXPLORER, 1, 1);
    Exit(1, 1);
    for (int i = 0; i < 12; ++i) // too slow ever to open: the hunt goes on
        Spawn("{ tags: [treasure], speed: 1 }", room(0));
    std::vector<PEntity> gargoyles;
    for (int i = 0; i < 8; ++i)
        Spawn("{ tags: [stalker], speed: 180 }", room(15));
    for (int i = 0; i < 3; ++i)
        gargoyles.push_back(Spawn("{ tags: [gargoyle], speed: 0 }", room(15)));
    Spawn("{ tags: [leprechaun], speed: 300 }", room(15));
    Spawn("{ tags: [ghost], speed: 10 }", room(25));
    for (int i = 0; i < 4; ++i)
        Spawn("{ tags: [squeaky] }", room(0));
    Global.HuntActive = true;
    int steps = 0;
    uint64_t total = 0;
    for (; steps < 400 && Global.MatchEnd == TMatchEnd::None; ++steps) {
        const uint64_t before = maze.Searches();
        Step();
        ASSERT_LE(maze.Searches() - before, 3u) << "step " << steps;
        total += maze.Searches() - before;
    }
    EXPECT_GT(steps, 100);
    EXPECT_GT(total, 10u) << "the ways changed as things moved";
    ASSERT_EQ(Global.MatchEnd, TMatchEnd::None);

    // Everyone stands still: after one step no search runs again.
    for (PBaseEntity b : World.FRoot->Sub)
        static_cast<PEntity>(b)->NormalSpeed = 0;
    Step();
    const uint64_t settled = maze.Searches();
    for (int i = 0; i < 20; ++i)
        Step();
    EXPECT_EQ(maze.Searches(), settled);

    // A gargoyle steps into another cell: the explorer's way (around it)
    // is searched anew, once, and it is the way the rules give.
    PEntity g = gargoyles.front();
    const TVec2i at = maze.Point2Cell(g->Pos);
    for (int d = 0; d < 4; ++d)
        if (const int32_t n = maze.Cells[size_t(maze.CellAt(at))].N[d]; n >= 0) {
            g->Pos = maze.Cell2Point(maze.Cells[size_t(n)].Cell);
            break;
        }
    Step();
    EXPECT_EQ(maze.Searches(), settled + 1);
    TWay expected;
    NearestByGridScans(*explorer, ENTITY_TREASURE, &ExplorerCanTransit, 0, expected);
    while (!expected.empty() && (expected.front() - explorer->Pos).Length() < 50)
        expected.erase(expected.begin());
    EXPECT_EQ(explorer->Way, expected);
}

TEST_F(Rules, ASqueakyEntityAlertsOncePerNewlyRememberedOne) {
    Grid({"#####"});
    PEntity explorer = Spawn(EXPLORER, 0, 0);
    PEntity gargoyle = Spawn("{ tags: [gargoyle] }", 4, 0);
    PEntity squeaky = Spawn("{ tags: [squeaky] }", Centre(4, 0) - TVec2f(0, 40));
    Step();
    EXPECT_EQ(gargoyle->Squeaky, squeaky);
    EXPECT_EQ(explorer->State, EXPLORER_WARY);
    EXPECT_EQ(explorer->WaryPoint, squeaky->Pos);
    EXPECT_EQ(explorer->Progress, 0);
    explorer->State = EXPLORER_EXIT;
    Step();
    EXPECT_EQ(explorer->State, EXPLORER_EXIT) << "the same squeaky entity alerts no more";
    gargoyle->Squeaky = nullptr;
    Step();
    EXPECT_EQ(explorer->State, EXPLORER_WARY);
}

TEST_F(Rules, AWaryExplorerWatchesThePointThenGoesBack) {
    Grid({"#####"});
    PEntity explorer = Spawn(EXPLORER, 0, 0);
    explorer->State = EXPLORER_WARY;
    explorer->WaryPoint = Centre(1, 0);
    explorer->Way = {Centre(4, 0)};
    // It sees the point 128 away: it stands and looks.
    for (int i = 1; i <= 266; ++i)
        Step();
    EXPECT_EQ(explorer->State, EXPLORER_WARY);
    EXPECT_EQ(explorer->Progress, 266 * 30);
    EXPECT_TRUE(explorer->Way.empty());
    EXPECT_EQ(explorer->Pos, Centre(0, 0));
    Step(); // above 8 s while seeing it; no treasure then: the exit
    EXPECT_EQ(explorer->State, EXPLORER_EXIT);
}

TEST_F(Rules, AWaryExplorerGivesUpAfter15Seconds) {
    // The point lies behind a wall: it walks toward it and never sees it.
    Grid({"#  ", "###"});
    PEntity explorer = Spawn("{ tags: [explorer], speed: 0 }", 2, 1);
    explorer->State = EXPLORER_WARY;
    explorer->WaryPoint = Centre(0, 0);
    Step();
    EXPECT_EQ(explorer->Way, (TWay{Centre(1, 1), Centre(0, 1), Centre(0, 0)}));
    for (int i = 2; i <= 500; ++i)
        Step();
    EXPECT_EQ(explorer->State, EXPLORER_WARY);
    EXPECT_EQ(explorer->Progress, 15000);
    Step();
    EXPECT_EQ(explorer->State, EXPLORER_EXIT);
}

} // namespace
