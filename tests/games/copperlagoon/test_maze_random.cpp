// The maze's fast paths against the plain rules on random mazes: the search
// and the waves against one scan of the whole grid per level, sight against
// every wall, and the cells the maze drawing keeps against their boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dintersect.h"
#include "dmaze.h"
#include "fixtures.h"

namespace {

bool EveryWallVisible(const TMaze& maze, const TVec2f& a, const TVec2f& b) {
    for (const TWall& w : maze.Walls)
        if (Intersect(Line2f(a, b), Line2f(w.A, w.B), nullptr, 0))
            return false;
    return true;
}

// Transit tests that depend on both cells or on the cell spread from only
// (as the explorer's does), drawn from a seed.
uint32_t gSeed = 0;
uint32_t Hash(const TVec2i& a, const TVec2i& b) {
    uint32_t h = gSeed ^ (uint32_t(a.X) * 73856093u) ^ (uint32_t(a.Y) * 19349663u) ^
                 (uint32_t(b.X) * 83492791u) ^ (uint32_t(b.Y) * 2654435761u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}
bool PairTransit(const TVec2i& from, const TVec2i& to) {
    return Hash(from, to) % 5 != 0;
}
bool FromTransit(const TVec2i& from, const TVec2i&) {
    return Hash(from, from) % 7 != 0;
}

struct TRandomMaze {
    TMaze Maze;
    TVec2f Pos, Size;
    int32_t Cols = 0, Rows = 0;
};

// Random cells over up to 24 x 24 positions, sometimes one added twice.
void Build(std::mt19937& rnd, TRandomMaze& m, bool duplicates) {
    std::uniform_int_distribution<int> side(1, 24);
    const double density = std::uniform_real_distribution<double>(0.3, 1.0)(rnd);
    m.Cols = side(rnd);
    m.Rows = side(rnd);
    const bool gameSized = rnd() % 2 == 0;
    m.Pos = gameSized ? TVec2f(0, 100) : TVec2f(float(int(rnd() % 50)) - 25, float(rnd() % 40) / 4);
    m.Size = gameSized ? TVec2f(128, 128) : TVec2f(float(1 + rnd() % 12), float(1 + rnd() % 9) / 2);
    m.Maze.Init();
    for (int32_t r = 0; r < m.Rows; ++r)
        for (int32_t c = 0; c < m.Cols; ++c)
            if (std::bernoulli_distribution(density)(rnd)) {
                m.Maze.Add({c, r});
                if (duplicates && rnd() % 40 == 0)
                    m.Maze.Add({c, r});
            }
    m.Maze.Setup(m.Pos, m.Size);
}

// Mostly cell centres, some points anywhere over the grid and beyond it,
// some on the lines between cells.
TVec2f Point(std::mt19937& rnd, const TRandomMaze& m) {
    const TMaze& maze = m.Maze;
    switch (rnd() % 4) {
    case 0:
    case 1:
        if (!maze.Cells.empty())
            return maze.Cell2Point(maze.Cells[rnd() % maze.Cells.size()].Cell);
        [[fallthrough]];
    case 2: {
        std::uniform_real_distribution<float> u(-1.5f, float(m.Cols) + 1.5f),
            v(-1.5f, float(m.Rows) + 1.5f);
        return {m.Pos.X + u(rnd) * m.Size.X, m.Pos.Y + v(rnd) * m.Size.Y};
    }
    default:
        return {m.Pos.X + float(int(rnd() % uint32_t(m.Cols + 1))) * m.Size.X,
                m.Pos.Y + float(int(rnd() % uint32_t(2 * m.Rows + 1))) * m.Size.Y / 2};
    }
}

TEST(MazeRandom, SearchFindsTheWayOfTheGridScan) {
    std::mt19937 rnd(29);
    const TCanTransitFunc transits[] = {&AlwaysCanTransit, &PairTransit, &FromTransit};
    int found = 0, longest = 0;
    for (int round = 0; round < 400; ++round) {
        TRandomMaze m;
        Build(rnd, m, true);
        gSeed = uint32_t(rnd());
        for (int k = 0; k < 12; ++k) {
            const TVec2f from = Point(rnd, m), to = Point(rnd, m);
            for (TCanTransitFunc transit : transits) {
                TWay expected, way{{1, 2}};
                const bool ok = GridScanPath(m.Maze, from, to, transit, expected);
                // Twice: the second search must not see what the first left.
                for (int again = 0; again < 2; ++again) {
                    ASSERT_EQ(m.Maze.FindPath(from, to, transit, way), ok)
                        << "round " << round << " pair " << k;
                    ASSERT_EQ(way, expected) << "round " << round << " pair " << k;
                }
                found += ok;
                longest = std::max(longest, int(expected.size()));
            }
        }
    }
    // The mazes gave plenty of ways, long ones among them.
    EXPECT_GT(found, 3000);
    EXPECT_GT(longest, 40);
}

// A maze of corridors over up to 35 x 35 positions (one way between any two
// cells), or with a few more passages knocked through (loops, so ways of
// equal length compete), placed as the game places its mazes or otherwise.
void BuildCorridors(std::mt19937& rnd, TRandomMaze& m, bool loops) {
    std::uniform_int_distribution<int> side(3, 35);
    m.Cols = side(rnd);
    m.Rows = side(rnd);
    std::vector<std::string> rows = PerfectMaze(m.Cols, m.Rows, uint32_t(rnd()));
    if (loops)
        for (int32_t y = 1; y + 1 < m.Rows; ++y)
            for (int32_t x = 1; x + 1 < m.Cols; ++x)
                if ((x + y) % 2 == 1 && rnd() % 6 == 0)
                    rows[size_t(y)][size_t(x)] = '.';
    const bool gameSized = rnd() % 2 == 0;
    m.Pos = gameSized ? TVec2f(0, 100) : TVec2f(float(int(rnd() % 50)) - 25, 3.5f);
    m.Size = gameSized ? TVec2f(128, 128) : TVec2f(float(1 + rnd() % 12), 0.5f);
    BuildMaze(m.Maze, rows, m.Pos, m.Size);
}

// The explorer's kind of transit test: from a blocked cell nothing spreads.
std::vector<uint8_t> gBlocked; // by grid position
int32_t gRows = 0;
bool BlockedTransit(const TVec2i& from, const TVec2i&) {
    return !gBlocked[size_t(from.X) * size_t(gRows) + size_t(from.Y)];
}

TEST(MazeRandom, WavesGiveTheWaysOfTheGridScan) {
    // From a few roots with nothing blocked, some cells blocked, and the
    // root blocked too: each wave must give, for targets all over the maze
    // (the root itself and its neighbours among them), the steps and the
    // way from the root that the grid scan gives, and with nothing blocked
    // also the way to the root. The three waves of a root are asked in turn
    // and each way twice, so kept waves and ways are handed out again.
    std::mt19937 rnd(43);
    int found = 0, longest = 0, corridors = 0;
    for (int round = 0; round < 150; ++round) {
        TRandomMaze m;
        if (round % 3 == 0)
            Build(rnd, m, round % 2 == 0);
        else
            BuildCorridors(rnd, m, round % 3 == 2);
        TMaze& maze = m.Maze;
        if (maze.Cells.empty())
            continue;
        gRows = maze.FSize.Y;
        const auto grid = [](const TVec2i& c) { return c.X * gRows + c.Y; };
        const auto cell = [&] { return maze.Cells[rnd() % maze.Cells.size()].Cell; };
        for (int k = 0; k < 3; ++k) {
            const TVec2i root = cell();
            std::vector<int32_t> blocked[3];
            std::vector<uint8_t> marks[3];
            for (int b = 0; b < 3; ++b) {
                marks[b].assign(maze.FGrid.size(), 0);
                for (int32_t g = 0; g < int32_t(maze.FGrid.size()); ++g)
                    if ((b > 0 && rnd() % 6 == 0) || (b == 2 && g == grid(root))) {
                        marks[b][size_t(g)] = 1;
                        blocked[b].push_back(g);
                    }
            }
            for (int t = 0; t < 8; ++t) {
                TVec2i target = cell();
                if (t == 0)
                    target = root;
                else if (t < 3 && maze.Cells[size_t(maze.CellAt(root))].N[t] >= 0)
                    target = maze.Cells[size_t(maze.Cells[size_t(maze.CellAt(root))].N[t])].Cell;
                const TVec2f from = maze.Cell2Point(root), to = maze.Cell2Point(target);
                for (int b = 0; b < 3; ++b) {
                    const std::string at = "round " + std::to_string(round) + ", root " +
                                           std::to_string(k) + ", target " + std::to_string(t) +
                                           ", blocking " + std::to_string(b);
                    gBlocked = marks[b];
                    const TCanTransitFunc transit = b == 0 ? &AlwaysCanTransit : &BlockedTransit;
                    TWay expected, back;
                    const bool ok = GridScanPath(maze, from, to, transit, expected);
                    TMazeWave& wave = maze.Wave(grid(root), blocked[b]);
                    ASSERT_EQ(wave.Steps(grid(target)),
                              ok ? (target == root ? 0 : int64_t(expected.size())) : -1)
                        << at;
                    for (int again = 0; again < 2; ++again) {
                        TWay way{{1, 2}};
                        ASSERT_EQ(maze.WayFromRoot(wave, grid(target), way), ok) << at;
                        ASSERT_EQ(way, expected) << at;
                        if (b == 0) {
                            const bool okBack =
                                GridScanPath(maze, to, from, &AlwaysCanTransit, back);
                            ASSERT_EQ(maze.WayToRoot(wave, grid(target), way), okBack) << at;
                            ASSERT_EQ(way, back) << at;
                        }
                    }
                    found += ok;
                    longest = std::max(longest, int(expected.size()));
                    corridors += ok && round % 3 != 0 && expected.size() > 20;
                }
            }
        }
    }
    // Plenty of ways, long ones through corridors among them.
    EXPECT_GT(found, 2000);
    EXPECT_GT(corridors, 400);
    EXPECT_GT(longest, 100);
}

TEST(MazeRandom, SightMatchesATestOfEveryWall) {
    std::mt19937 rnd(31);
    int blocked = 0, clear = 0;
    for (int round = 0; round < 300; ++round) {
        TRandomMaze m;
        Build(rnd, m, round % 3 == 0);
        if (round % 5 == 0) // walls added by hand, after the maze's own
            m.Maze.AddWall(Point(rnd, m), Point(rnd, m));
        for (int k = 0; k < 60; ++k) {
            const TVec2f a = Point(rnd, m), b = Point(rnd, m);
            const bool visible = EveryWallVisible(m.Maze, a, b);
            ASSERT_EQ(m.Maze.IsVisible(a, b), visible)
                << "round " << round << ": " << a.X << "," << a.Y << " to " << b.X << "," << b.Y;
            (visible ? clear : blocked) += 1;
        }
    }
    EXPECT_GT(blocked, 3000);
    EXPECT_GT(clear, 2000);
}

TEST(MazeRandom, CellsNearARectangleHoldEveryCellItMeets) {
    std::mt19937 rnd(37);
    for (int round = 0; round < 300; ++round) {
        TRandomMaze m;
        Build(rnd, m, round % 4 == 0);
        const TMaze& maze = m.Maze;
        // Cells that share a position keep every cell in.
        std::set<std::pair<int32_t, int32_t>> positions;
        for (const TMazeCell& c : maze.Cells)
            positions.insert({c.Cell.X, c.Cell.Y});
        const bool duplicates = positions.size() != maze.Cells.size();
        for (int k = 0; k < 20; ++k) {
            const TVec2f p = Point(rnd, m), q = Point(rnd, m);
            const TVec2f lo(std::min(p.X, q.X), std::min(p.Y, q.Y));
            const TVec2f hi(std::max(p.X, q.X), std::max(p.Y, q.Y));
            std::vector<int32_t> cells{-7};
            maze.CellsNear(lo, hi, cells);
            ASSERT_EQ(cells.front(), -7) << "appended";
            cells.erase(cells.begin());
            ASSERT_TRUE(std::is_sorted(cells.begin(), cells.end())) << round;
            const std::set<int32_t> got(cells.begin(), cells.end());
            ASSERT_EQ(got.size(), cells.size()) << round;
            for (size_t i = 0; i < maze.Cells.size(); ++i) {
                const TMazeCell& c = maze.Cells[i];
                const bool meets = c.A.X <= hi.X && c.B.X >= lo.X && c.A.Y <= hi.Y && c.B.Y >= lo.Y;
                if (meets || duplicates) {
                    ASSERT_TRUE(got.count(int32_t(i))) << "round " << round << " cell " << i;
                }
                // Kept cells lie within two cells of the rectangle.
                if (got.count(int32_t(i)) && !duplicates) {
                    ASSERT_LE(c.A.X, hi.X + 2 * m.Size.X);
                    ASSERT_GE(c.B.X, lo.X - 2 * m.Size.X);
                }
            }
        }
        std::vector<int32_t> all;
        maze.CellsNear({NAN, 0}, {1, 1}, all);
        ASSERT_EQ(all.size(), maze.Cells.size()) << "not finite: every cell";
        // Each cell's walls are its own: together, in order, every wall.
        size_t next = 0;
        for (size_t i = 0; i < maze.Cells.size(); ++i) {
            size_t first, last;
            maze.WallsOf(int32_t(i), first, last);
            ASSERT_EQ(first, next);
            ASSERT_LE(last - first, 4u);
            next = last;
        }
        ASSERT_EQ(next, maze.Walls.size());
        ASSERT_EQ(maze.LooseWalls(), maze.Walls.size());
    }
}

} // namespace
