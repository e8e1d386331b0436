// The maze grid: cells (the non-blank characters of a map's maze block) become
// floor rectangles in work-area units, walls along every side without a
// neighbouring cell, a breadth-first path search between two points and a
// line-of-sight test against the walls.
#pragma once

#include <cstdint>
#include <vector>

#include "dvector2f.h"
#include "dvector2i.h"

constexpr int32_t D_UP = 0;
constexpr int32_t D_RIGHT = 1;
constexpr int32_t D_DOWN = 2;
constexpr int32_t D_LEFT = 3;

// The largest grid (columns x rows) a maze may span, 724 x 724 or so: a
// search across all of it takes a fraction of the 30 ms step on one core.
constexpr int64_t MAZE_MAX_GRID = int64_t(1) << 19;

struct TMazeCell {
    TVec2i Cell;                     // column, row
    int32_t N[4] = {-1, -1, -1, -1}; // neighbours (indices into Cells) by direction
    TVec2f A;                        // top-left corner
    TVec2f B;                        // bottom-right corner
};

struct TWall {
    TVec2f A, B;
    TVec2f N; // (A.y - B.y, B.x - A.x), not normalised: points into the cell
    int32_t Pair = 0;
};

// The points of a path; the first is the next goal.
using TWay = std::vector<TVec2f>;
// Whether a path may go between two neighbouring cells (from, to: column, row).
using TCanTransitFunc = bool (*)(const TVec2i& from, const TVec2i& to);

struct TMaze {
    std::vector<TWall> Walls;
    std::vector<TMazeCell> Cells; // in the order added
    TVec2i FSize;                 // columns and rows: 1 + the largest added
    TVec2f FPos;                  // top-left corner of cell (0, 0)
    TVec2f FCellSize;
    std::vector<int32_t> FGrid; // [column * rows + row]: index into Cells, or -1

    void Init();
    void Done();
    void Add(const TVec2i& cell);
    // Places the grid and builds coordinates, grid, neighbours and walls.
    void Setup(const TVec2f& pos, const TVec2f& cellSize);
    void AddWall(const TVec2f& a, const TVec2f& b);

    // Truncated toward zero, so up to one cell left of or above FPos is column
    // or row 0. Points beyond the integer range give INT32_MIN.
    TVec2i Point2Cell(const TVec2f& p) const;
    // The centre of a cell.
    TVec2f Cell2Point(const TVec2i& c) const;
    bool IsInside(const TVec2f& p) const;
    // Grid index of a cell, or -1 outside the grid or where there is none.
    int32_t CellAt(const TVec2i& c) const;

    // Breadth-first from the target cell toward the start cell. The way lists
    // the centres of the cells after the start cell, ending with the target
    // cell's centre (one point, the cell's centre, when both share a cell).
    // Each cell's parent is the first cell of the previous level, in
    // column-major order, that reaches it; transit is asked about the cell
    // spread from and its neighbour, up, right, down, left.
    bool FindPath(const TVec2f& from, const TVec2f& to, TCanTransitFunc transit, TWay& way);
    // False when the segment a-b crosses a wall.
    bool IsVisible(const TVec2f& a, const TVec2f& b) const;

    // Appends, in the order added, every cell whose box comes within one cell
    // of the rectangle lo..hi, and maybe a few more; every cell when the
    // rectangle is not finite or two cells share a grid position.
    void CellsNear(const TVec2f& lo, const TVec2f& hi, std::vector<int32_t>& cells) const;
    // The walls BuildWalls made for a cell: Walls[first] up to Walls[last - 1].
    void WallsOf(int32_t cell, size_t& first, size_t& last) const;
    // Walls from this index on were added after BuildWalls, by no cell.
    size_t LooseWalls() const { return FWallStart.empty() ? 0 : size_t(FWallStart.back()); }

    void ComputeCoords();
    void BuildGrid();
    void DetectNeighbours();
    void BuildWalls();
    void OptimizeWalls() {}

private:
    // The grid columns and rows (clamped to the grid) of the positions that
    // come within margin cells of the box lo..hi: 1, or 0 when none; -1 when
    // the box in grid units is not finite (nothing can be left out then).
    int GridSpan(const TVec2f& lo, const TVec2f& hi, double margin, TVec2i& first,
                 TVec2i& last) const;

    // FWallStart[i] is the first wall of cell i, FWallStart[cells] the end of
    // the walls BuildWalls made. FDistinct: no two cells share a grid
    // position, so FGrid names every cell.
    std::vector<int32_t> FWallStart;
    bool FDistinct = true;

    // The search works on grid positions (column-major, as FGrid): FLinks
    // holds a bit per direction (1 << D_UP ...) that has a neighbouring cell.
    // A search numbers its levels from FNextBase on, above every value an
    // earlier search left in FLevel, so no search has to clear it. FQueue
    // holds the positions in the order reached. All are sized by Setup, so a
    // search allocates nothing.
    std::vector<uint8_t> FLinks;
    std::vector<uint32_t> FLevel;
    std::vector<int32_t> FQueue;
    uint32_t FNextBase = 1;
};

using PMaze = TMaze*;

bool AlwaysCanTransit(const TVec2i& from, const TVec2i& to);
// The sum of the distances between consecutive points (0 below two points).
float WayDist(const TWay& way);
