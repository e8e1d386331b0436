// Path search on a 64 x 64 maze of long corridors, one step of the world with
// 200 entities in a hunt on a game-sized maze, and one step on the largest
// open maze the game accepts while the explorer searches all of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "copperlagoon.h"
#include "dstreammem.h"
#include "fixtures.h"

namespace {

int32_t gNow = 0;
int32_t Now() {
    return gNow;
}

// A serpentine: full even rows joined by one cell at alternating ends, so the
// way from the first cell to the last runs through all 2080 cells.
void Serpentine(TMaze& maze) {
    maze.Init();
    for (int r = 0; r < 64; ++r) {
        if (r % 2 == 0) {
            for (int c = 0; c < 64; ++c)
                maze.Add({c, r});
        } else {
            maze.Add({(r / 2) % 2 == 0 ? 63 : 0, r});
        }
    }
    maze.Setup({0, 100}, {128, 128});
}

void BM_FindPath64x64(benchmark::State& state) {
    TMaze maze;
    Serpentine(maze);
    const TVec2f from = maze.Cell2Point({0, 0}), to = maze.Cell2Point({63, 62});
    TWay way;
    for (auto _ : state) {
        const bool found = maze.FindPath(from, to, &AlwaysCanTransit, way);
        benchmark::DoNotOptimize(found);
    }
    state.counters["way"] = double(way.size());
}
BENCHMARK(BM_FindPath64x64)->Unit(benchmark::kMicrosecond);

// The game's configuration made from a text; its letters.
PJson Letters(std::string config) {
    Global.Config.Init();
    ParseJson(TData(TStreamMem::Create(config.data(), int64_t(config.size()), false), true),
              Global.Config, false);
    return Global.Config.Get("letters", EmptyJson());
}

PEntity Spawn(const PJson& letters, const char* letter, TVec2f pos) {
    PEntity e = World.Spawn<TEntity>();
    e->Pos = pos;
    e->InitFromJson(letters->Get(letter, EmptyJson()));
    return e;
}

// A world of the explorer on the maze's first cell, with its door there.
PEntity StartWorld(TMaze& maze, const PJson& letters) {
    World.Init(&Eng);
    PEntity explorer = Spawn(letters, "E", maze.Cell2Point({0, 0}));
    PEntity exitMarker = World.Spawn<TEntity>();
    exitMarker->Pos = explorer->Pos;
    exitMarker->Flags = ENTITY_EXIT;
    return explorer;
}

// The game's work area holds 5 x 9 cells: a maze of that size with loops.
struct TSaved {
    PEntity E;
    TVec2f Pos, ViewDir, MoveDir;
    TWay Way;
    uint32_t State;
    int32_t Progress;
    bool LeprInside, Dead;
    PEntity Squeaky;
};

void BM_WorldStep200(benchmark::State& state) {
    SetTimerSource(&Now);
    gNow = 100000;
    TMaze& maze = GameScene.Maze;
    // The game's work area holds 5 x 9 cells: a maze of that size with loops.
    BuildMaze(maze,
              {".....", ". . .", ".....", "..  .", ".....", ". ...", ".....", ".  ..", "....."});
    const PJson letters = Letters("{ letters: {"
                                  " E: { tags: [explorer], speed: 200 },"
                                  " T: { tags: [treasure], speed: 256 },"
                                  " S: { tags: [stalker], speed: 180 },"
                                  " G: { tags: [gargoyle], speed: 120 },"
                                  " H: { tags: [ghost], speed: 400 },"
                                  " L: { tags: [leprechaun], speed: 300 },"
                                  " Q: { tags: [squeaky] } } }");
    // Kinds and counts: 1 explorer and its exit, 10 treasures, 10 leprechauns,
    // 80 stalkers, 60 ghosts, 32 squeaky boards and 6 gargoyles, these on cell
    // centres (a cell beside a gargoyle stays open to the explorer).
    const TVec2i gargoyles[] = {{0, 8}, {2, 8}, {4, 8}, {0, 6}, {2, 6}, {4, 6}};
    const struct {
        const char* Letter;
        int Count;
    } kinds[] = {{"T", 10}, {"L", 10}, {"S", 80}, {"H", 60}, {"Q", 32}};
    std::vector<TVec2i> cells;
    for (const TMazeCell& c : maze.Cells)
        if (c.Cell.Y >= 3 && std::find(std::begin(gargoyles), std::end(gargoyles), c.Cell) ==
                                 std::end(gargoyles)) // away from the explorer
            cells.push_back(c.Cell);
    StartWorld(maze, letters);
    size_t next = 0;
    for (const auto& k : kinds) {
        for (int i = 0; i < k.Count; ++i) {
            const TVec2f jitter(float(int(next * 37 % 61) - 30), float(int(next * 53 % 61) - 30));
            Spawn(letters, k.Letter, maze.Cell2Point(cells[next++ % cells.size()]) + jitter);
        }
    }
    for (const TVec2i& g : gargoyles)
        Spawn(letters, "G", maze.Cell2Point(g));
    Global.HuntActive = true;
    Global.KillDistance = 80;

    std::vector<TSaved> saved;
    for (PBaseEntity b : World.FRoot->Sub) {
        PEntity e = static_cast<PEntity>(b);
        saved.push_back({e, e->Pos, e->ViewDir, e->MoveDir, e->Way, e->State, e->Progress,
                         e->LeprInside, e->Dead, e->Squeaky});
    }
    int ended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const TSaved& s : saved) {
            TEntity& e = *s.E;
            e.Pos = s.Pos;
            e.ViewDir = s.ViewDir;
            e.MoveDir = s.MoveDir;
            e.Way = s.Way;
            e.State = s.State;
            e.Progress = s.Progress;
            e.LeprInside = s.LeprInside;
            e.Dead = s.Dead;
            e.Squeaky = s.Squeaky;
            e.LastUpdated = gNow;
        }
        Global.MatchEnd = TMatchEnd::None;
        gNow += 30;
        state.ResumeTiming();
        ended += UpdateWorld() ? 1 : 0;
    }
    state.counters["entities"] = double(World.FRoot->Sub.size());
    state.counters["ended"] = double(ended);
    World.Done();
    maze.Done();
    Global.Config.Done();
    SetTimerSource(nullptr);
}
BENCHMARK(BM_WorldStep200)->Unit(benchmark::kMicrosecond);

// The largest square the maze guard lets through, every position a floor
// cell: the explorer stands in one corner with its door, the only treasure
// lies in the opposite one, and a gargoyle waits halfway. Each step the
// explorer's way to the treasure is searched across the whole grid.
void BM_WorldStepAtGuard(benchmark::State& state) {
    const int32_t side = int32_t(std::sqrt(double(MAZE_MAX_GRID)));
    SetTimerSource(&Now);
    gNow = 100000;
    TMaze& maze = GameScene.Maze;
    maze.Init();
    for (int32_t c = 0; c < side; ++c)
        for (int32_t r = 0; r < side; ++r)
            maze.Add({c, r});
    maze.Setup({0, 100}, {128, 128});
    const PJson letters =
        Letters("{ letters: { E: { tags: [explorer], speed: 200 },"
                " T: { tags: [treasure], speed: 256 }, G: { tags: [gargoyle] } } }");
    PEntity explorer = StartWorld(maze, letters);
    Spawn(letters, "T", maze.Cell2Point({side - 1, side - 1}));
    Spawn(letters, "G", maze.Cell2Point({side / 2, side / 2}));
    Global.HuntActive = false;
    Global.KillDistance = 80;
    const TVec2f start = explorer->Pos;
    size_t way = 0;
    for (auto _ : state) {
        state.PauseTiming();
        explorer->Pos = start;
        explorer->State = EXPLORER_TREASURE;
        explorer->Way.clear();
        for (PBaseEntity b : World.FRoot->Sub)
            static_cast<PEntity>(b)->LastUpdated = gNow;
        Global.MatchEnd = TMatchEnd::None;
        gNow += 30;
        state.ResumeTiming();
        if (UpdateWorld())
            state.SkipWithError("the match ended");
        way = explorer->Way.size();
    }
    state.counters["side"] = double(side);
    state.counters["way"] = double(way);
    World.Done();
    maze.Done();
    Global.Config.Done();
    SetTimerSource(nullptr);
}
BENCHMARK(BM_WorldStepAtGuard)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) {
                            return *std::min_element(v.begin(), v.end());
                        })
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
