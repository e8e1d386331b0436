// Path search on a 64 x 64 maze of long corridors, one step of the world with
// 200 entities in a hunt on a game-sized maze, one step on the largest open
// maze the game accepts while the explorer searches all of it, searches
// across the largest mazes, and steps of a whole crew on the largest maze of
// corridors and open floor, in a hunt and outside.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <utility>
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

// The largest maze the guard lets through, placed as the game places it: a
// perfect maze of corridors twice as wide as high, or an open floor (a
// square, every position a cell). Its columns and rows.
std::pair<int32_t, int32_t> GuardMaze(TMaze& maze, bool open, uint32_t seed) {
    const int32_t rows = int32_t(std::sqrt(double(open ? MAZE_MAX_GRID : MAZE_MAX_GRID / 2)));
    const int32_t cols = int32_t(MAZE_MAX_GRID / rows);
    BuildMaze(maze, open ? std::vector<std::string>(size_t(rows), std::string(size_t(cols), '.'))
                         : PerfectMaze(cols, rows, seed));
    return {cols, rows};
}

// The kinds of the shipped maps, at their speeds.
constexpr const char* CREW = "{ letters: {"
                             " E: { tags: [explorer], speed: 200 },"
                             " T: { tags: [treasure], speed: 256 },"
                             " S: { tags: [stalker], speed: 180 },"
                             " G: { tags: [gargoyle], speed: 120 },"
                             " H: { tags: [ghost], speed: 400 },"
                             " L: { tags: [leprechaun], speed: 300 },"
                             " Q: { tags: [squeaky] } } }";

// One search across the largest maze (of corridors or open), from its
// top-left cell: a new wave over every cell, and (way:1) a fresh way from
// there to the far corner taken from it.
void BM_WaveAtGuard(benchmark::State& state) {
    const bool open = state.range(0) != 0;
    TMaze maze;
    const auto [cols, rows] = GuardMaze(maze, open, 1);
    const int32_t corner = maze.GridAt(maze.Cell2Point({open ? 0 : 1, open ? 0 : 1}));
    const int32_t far = maze.GridAt(maze.Cell2Point({cols - 1, rows - 1}));
    std::vector<int32_t> blocked;
    TWay way;
    int64_t steps = 0;
    int32_t round = 0;
    for (auto _ : state) {
        // A position beyond the grid, blocking nothing: a new wave each time.
        blocked.assign(1, cols * rows + ++round);
        TMazeWave& wave = maze.Wave(corner, blocked);
        steps = wave.Steps(far);
        if (state.range(1) != 0)
            maze.WayFromRoot(wave, far, way);
    }
    state.counters["steps"] = double(steps);
    maze.Done();
}
BENCHMARK(BM_WaveAtGuard)
    ->ArgNames({"open", "way"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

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
    const PJson letters = Letters(CREW);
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
// cell: the explorer starts in the top row (each step from another cell, so
// nothing searched before serves), the only treasure lies in the opposite
// corner, and a gargoyle waits halfway. Each step the explorer's way to the
// treasure is searched across the whole grid.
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
    size_t way = 0;
    int32_t column = 0;
    for (auto _ : state) {
        state.PauseTiming();
        explorer->Pos = maze.Cell2Point({column++ % side, 0});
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

// The largest maze (of corridors or open) with the crew of the shipped maps.
// The explorer and its door stand in the
// top-left corner; 5 treasures lie anywhere; 3 stalkers, 2 gargoyles, 2
// ghosts and the leprechaun in the far half; 3 squeaky boards anywhere. The
// world plays on from step to step, outside a hunt or in one; each step is
// timed on its own, and its median and longest are reported.
void BM_CrewStepAtGuard(benchmark::State& state) {
    const bool open = state.range(0) != 0, hunt = state.range(1) != 0;
    static uint32_t seed = 0; // another maze for every repetition
    SetTimerSource(&Now);
    gNow = 100000;
    TMaze& maze = GameScene.Maze;
    const auto [cols, rows] = GuardMaze(maze, open, ++seed);
    const PJson letters = Letters(CREW);
    std::mt19937 rnd(seed);
    // A room of the perfect maze (odd column and row), any cell of the floor.
    const auto room = [&](int32_t firstColumn) {
        const int32_t x = firstColumn + int32_t(rnd() % uint32_t(cols - firstColumn));
        const int32_t y = int32_t(rnd() % uint32_t(rows));
        return maze.Cell2Point(open ? TVec2i(x, y) : TVec2i(x | 1, y | 1));
    };
    PEntity explorer = StartWorld(maze, letters);
    explorer->Pos = maze.Cell2Point({1, 1});
    static_cast<PEntity>(World.FRoot->Sub.back())->Pos = explorer->Pos; // its door
    const struct {
        const char* Letter;
        int Count;
        bool Far;
    } crew[] = {{"T", 5, false}, {"S", 3, true}, {"G", 2, true},
                {"H", 2, true},  {"L", 1, true}, {"Q", 3, false}};
    for (const auto& k : crew)
        for (int i = 0; i < k.Count; ++i)
            Spawn(letters, k.Letter, room(k.Far ? cols / 2 : 0));
    Global.HuntActive = hunt;
    Global.KillDistance = 80;
    Global.MatchEnd = TMatchEnd::None;

    std::vector<double> steps;
    steps.reserve(size_t(state.max_iterations));
    const uint64_t searches = maze.Searches();
    for (auto _ : state) {
        gNow += 30;
        const auto start = std::chrono::steady_clock::now();
        const bool ended = UpdateWorld();
        steps.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (ended) {
            state.SkipWithError("the match ended");
            break;
        }
    }
    if (!steps.empty()) {
        std::sort(steps.begin(), steps.end());
        state.counters["median_ms"] = steps[steps.size() / 2];
        state.counters["longest_ms"] = steps.back();
    }
    state.counters["cells"] = double(maze.Cells.size());
    state.counters["searches"] = double(maze.Searches() - searches);
    World.Done();
    maze.Done();
    Global.Config.Done();
    Global.HuntActive = false;
    SetTimerSource(nullptr);
}
BENCHMARK(BM_CrewStepAtGuard)
    ->ArgNames({"open", "hunt"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600)
    ->Repetitions(10)
    ->ComputeStatistics("max",
                        [](const std::vector<double>& v) {
                            return *std::max_element(v.begin(), v.end());
                        })
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
