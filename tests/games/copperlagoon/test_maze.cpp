// The maze grid: walls, the exact way the search picks among equal ways,
// cells of points, and sight across walls.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "dmaze.h"
#include "fixtures.h"

namespace {

// Centre of cell (c, r) in a maze built with BuildMaze's default placement, origin (0, 100) and
// 128-unit cells: (1, 1) gives (192, 292), matching Cell2Point below.
TVec2f Centre(int c, int r) {
    return {c * 128.0f + 64, r * 128.0f + 164};
}

// A transit rule that refuses only moves out of cell (1, 0); the target cell is ignored.
bool Blocked(const TVec2i& from, const TVec2i&) {
    return !(from.X == 1 && from.Y == 0);
}

// A wall lies on every cell edge with no cell on the other side: two cells side by side share an
// edge, so 4 + 4 - 2 = 6; the ring has 12 outer walls and 4 around its hole, 16.
TEST(Maze, WallCounts) {
    const struct {
        const char* Name;
        std::initializer_list<const char*> Rows;
        size_t Walls;
    } cases[] = {
        {"single cell", {"#"}, 4},
        {"side by side", {"##"}, 6},
        {"one above the other", {"#", "#"}, 6},
        {"3x3 ring", {"###", "# #", "###"}, 16},
        {"full 3x3", {"###", "###", "###"}, 12},
    };
    for (const auto& c : cases) {
        TMaze maze;
        BuildMaze(maze, c.Rows);
        EXPECT_EQ(maze.Walls.size(), c.Walls) << c.Name;
    }
}

TEST(Maze, WallsOfOneCellGoClockwiseWithInwardNormals) {
    TMaze maze;
    BuildMaze(maze, {"#"}, {10, 20}, {4, 2});
    ASSERT_EQ(maze.Walls.size(), 4u);
    // Walls run clockwise from the top-left corner; each normal is as long as its wall, so the
    // 4-wide top wall has (0, 4) and the 2-high right wall (-2, 0).
    const TVec2f a[4] = {{10, 20}, {14, 20}, {14, 22}, {10, 22}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(maze.Walls[i].A, a[i]) << i;
        EXPECT_EQ(maze.Walls[i].B, a[(i + 1) % 4]) << i;
    }
    EXPECT_EQ(maze.Walls[0].N, TVec2f(0, 4));  // top wall: points down, into the cell
    EXPECT_EQ(maze.Walls[1].N, TVec2f(-2, 0)); // right wall: points left
    EXPECT_EQ(maze.Cells[0].B, TVec2f(14, 22));
}

TEST(Maze, FindPathOnTheRingTakesTheFirstParentInColumnOrder) {
    TMaze maze;
    BuildMaze(maze, {"###", "# #", "###"});
    TWay way;
    // Two ways of four steps: the wave from (2,2) reaches (0,0) first through
    // the left column, since (1,2) precedes (2,1) in column-major order.
    ASSERT_TRUE(maze.FindPath(Centre(0, 0), Centre(2, 2), &AlwaysCanTransit, way));
    EXPECT_EQ(way, (TWay{Centre(0, 1), Centre(0, 2), Centre(1, 2), Centre(2, 2)}));
    ASSERT_TRUE(maze.FindPath(Centre(2, 2), Centre(0, 0), &AlwaysCanTransit, way));
    EXPECT_EQ(way, (TWay{Centre(1, 2), Centre(0, 2), Centre(0, 1), Centre(0, 0)}));
    // WayDist sums the gaps between the way's points: four points, three steps of 128; the start
    // cell's centre is not part of the way.
    EXPECT_FLOAT_EQ(WayDist(way), 3 * 128.0f);
    // From a point anywhere in a cell; the way ends at the target cell's centre.
    ASSERT_TRUE(maze.FindPath({5, 105}, {380, 480}, &AlwaysCanTransit, way));
    EXPECT_EQ(way.back(), Centre(2, 2));
}

TEST(Maze, FindPathEdgeCases) {
    TMaze maze;
    BuildMaze(maze, {"## #", "   #"});
    // The way starts non-empty to show each call replaces it. Cells are (0, 0), (1, 0), (3, 0) and
    // (3, 1); (2, 0) is a blank.
    TWay way{{1, 1}};
    EXPECT_TRUE(maze.FindPath({10, 110}, Centre(0, 0), &AlwaysCanTransit, way));
    EXPECT_EQ(way, TWay{Centre(0, 0)}) << "same cell: its centre";
    EXPECT_FALSE(maze.FindPath(Centre(0, 0), Centre(3, 1), &AlwaysCanTransit, way));
    EXPECT_TRUE(way.empty()) << "separate groups";
    way = {{1, 1}};
    EXPECT_FALSE(maze.FindPath(Centre(0, 0), Centre(2, 0), &AlwaysCanTransit, way))
        << "grid position without a cell";
    EXPECT_TRUE(way.empty());
    // Points left of the grid, far beyond it, or not a number find no way.
    EXPECT_FALSE(maze.FindPath(Centre(0, 0), {-200, 150}, &AlwaysCanTransit, way));
    EXPECT_FALSE(maze.FindPath(Centre(0, 0), {1e30f, 150}, &AlwaysCanTransit, way));
    EXPECT_FALSE(maze.FindPath({NAN, 150}, Centre(0, 0), &AlwaysCanTransit, way));
}

TEST(Maze, TransitIsAskedOfTheCellSpreadFrom) {
    TMaze maze;
    BuildMaze(maze, {"###"});
    TWay way;
    // (1,0) cannot be spread from: nothing beyond it is reached from (0,0)...
    EXPECT_FALSE(maze.FindPath(Centre(2, 0), Centre(0, 0), &Blocked, way));
    // ...but it can still be the start, and a target that fails gives no way.
    EXPECT_TRUE(maze.FindPath(Centre(1, 0), Centre(0, 0), &Blocked, way));
    EXPECT_EQ(way, TWay{Centre(0, 0)});
    // The wave begins at the target (1, 0), the one cell that cannot be spread from, so (0, 0) is
    // never reached.
    EXPECT_FALSE(maze.FindPath(Centre(0, 0), Centre(1, 0), &Blocked, way));
    EXPECT_TRUE(maze.FindPath(Centre(1, 0), {200, 110}, &Blocked, way)) << "shared cell";
}

TEST(Maze, RepeatedSearchesGiveTheSameWay) {
    TMaze maze;
    BuildMaze(maze, {"#####", "#   #", "# ###", "#####"});
    TWay first, again;
    ASSERT_TRUE(maze.FindPath(Centre(0, 0), Centre(4, 3), &AlwaysCanTransit, first));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(maze.FindPath(Centre(4, 0), Centre(0, 3), &AlwaysCanTransit, again));
        ASSERT_TRUE(maze.FindPath(Centre(0, 0), Centre(4, 3), &AlwaysCanTransit, again));
        EXPECT_EQ(again, first);
    }
    // Seven points: seven one-cell steps from (0, 0) to (4, 3), whichever way round; the start is
    // not included.
    EXPECT_EQ(first.size(), 7u);
}

TEST(Maze, Point2CellTruncatesTowardZero) {
    TMaze maze;
    BuildMaze(maze, {"##", "##"});
    const struct {
        TVec2f P;
        TVec2i Cell;
        bool Inside;
    } cases[] = {
        {{0, 100}, {0, 0}, true},     {{127.9f, 227.9f}, {0, 0}, true},
        {{128, 228}, {1, 1}, true},   {{-10, 150}, {0, 0}, true},
        {{-127, -27}, {0, 0}, true},  {{-128.5f, 150}, {-1, 0}, false},
        {{256, 150}, {2, 0}, false},  {{100, 99}, {0, 0}, true},
        {{100, -29}, {0, -1}, false},
    };
    // Truncation toward zero folds points just above or left of the grid into row or column 0:
    // (-127, -27) gives -127 / 128 for both axes, so cell (0, 0), and IsInside follows the
    // truncated cell.
    for (const auto& c : cases) {
        EXPECT_EQ(maze.Point2Cell(c.P), c.Cell) << c.P.X << "," << c.P.Y;
        EXPECT_EQ(maze.IsInside(c.P), c.Inside) << c.P.X << "," << c.P.Y;
    }
    EXPECT_EQ(maze.Cell2Point({1, 1}), TVec2f(192, 292));
}

TEST(Maze, IsVisible) {
    TMaze maze;
    // ###
    // # #
    // ###   a ring around a hole: the hole's four walls block sight across it.
    BuildMaze(maze, {"###", "# #", "###"});
    const struct {
        const char* Name;
        TVec2f A, B;
        bool Visible;
    } cases[] = {
        {"along the top row", Centre(0, 0), Centre(2, 0), true},
        {"down the left column", Centre(0, 0), Centre(0, 2), true},
        {"across the hole, row", Centre(0, 1), Centre(2, 1), false},
        {"across the hole, column", Centre(1, 0), Centre(1, 2), false},
        {"diagonal through the hole", Centre(0, 0), Centre(2, 2), false},
        {"diagonal inside a corner", {10, 110}, {120, 220}, true},
        {"out of the maze", Centre(0, 0), {64, 0}, false},
        {"a point", Centre(1, 0), Centre(1, 0), true},
        {"touching a wall's end", {128, 228}, {0, 100}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maze.IsVisible(c.A, c.B), c.Visible) << c.Name;
    // A maze with no cells has no walls, so any two points see each other.
    TMaze empty;
    empty.Init();
    EXPECT_TRUE(empty.IsVisible({0, 0}, {1000, 1000}));
}

} // namespace
