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

// How many waves a maze keeps for reuse (TMaze::Wave), and how many of the
// ways last taken from them.
constexpr size_t MAZE_WAVES = 4;
constexpr size_t MAZE_KEPT_WAYS = 12;

// The largest grid (columns x rows) a maze may span, 1024 x 512 or 724 x 724
// or so. Set from the hard case, a maze of corridors where every way is long:
// there, on one core, a step of play with a whole crew takes a small part of
// the 30 ms step, new searches across the whole grid included.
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

// Breadth-first steps from one root cell (a grid position) to every cell it
// reaches. The root always spreads; any other cell is entered only when it
// is not blocked. That is the search from the root with a transit test that
// asks only about the cell spread from (as the explorer's does), so one wave
// gives the way from the root to every cell; with nothing blocked the test
// is symmetric, and the wave also gives the way from every cell to the root.
// TMaze keeps a few and hands them out (TMaze::Wave).
struct TMazeWave {
    // Set by TMaze::Wave.
    int32_t Root = -1;
    std::vector<int32_t> Blocked; // sorted grid positions that may not spread

    // Steps from the root to grid position g, -1 where the wave did not reach.
    int64_t Steps(int32_t g) const;

private:
    friend struct TMaze;
    uint64_t FMaze = 0; // the set-up of the maze it spread over; 0: none
    uint64_t FUsed = 0;
    // One word per grid position (dmaze.cpp tells its bits), so the search
    // reads one place per cell.
    std::vector<uint32_t> FCells;
    uint64_t FSpread = 0; // which spread of the maze's it holds
};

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

    // The grid position (column * rows + row) of the cell a point lies in,
    // or -1 when IsInside would say no.
    int32_t GridAt(const TVec2f& p) const;
    // Whether waves serve this maze: it is set up, and its grid is small
    // enough for their steps (far larger than the game takes).
    bool WavesServe() const;
    // The wave from grid position root in which the grid positions of
    // blocked (sorted) may not spread. The maze keeps the last few: while
    // neither the maze, nor the root, nor the list changed, the same wave is
    // handed out again without a search. Valid until the next call.
    TMazeWave& Wave(int32_t root, const std::vector<int32_t>& blocked);
    // The way FindPath gives from the wave's root to grid position target,
    // with the transit test that blocks what the wave blocks. Walks only the
    // cells on shortest ways between the two.
    bool WayFromRoot(TMazeWave& wave, int32_t target, TWay& way);
    // The way FindPath gives from grid position start to the wave's root,
    // for a wave with nothing blocked. Walks only the way's own cells.
    bool WayToRoot(TMazeWave& wave, int32_t start, TWay& way);
    // Every step between neighbouring centres has the same length and any
    // sum of them is exact: a way's WayDist then follows from its number of
    // points alone.
    bool EvenSteps() const { return FEvenSteps; }
    // Searches across the grid so far (FindPath and new waves).
    uint64_t Searches() const { return FSearches; }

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

    // Waves: a few kept (FWaves), each from its own set-up (FSetup counts
    // them across all mazes; 0: none). The ways last taken from them are
    // kept too (FKept): a seeker that stays in its cell gets its way again
    // without a walk.
    struct TKeptWay {
        uint64_t Spread = 0; // of the wave; 0: a free slot
        int32_t Cell = -1;   // the other end
        bool ToRoot = false;
        uint64_t Used = 0;
        TWay Way;
    };
    bool KeptWay(TMazeWave& wave, int32_t cell, bool toRoot, TWay& way);
    void Spread(TMazeWave& wave);
    bool WayFrom(TMazeWave& wave, int32_t target, TWay& way);
    bool WayTo(const TMazeWave& wave, int32_t start, TWay& way) const;
    void ResetWaves(bool release);
    std::vector<TMazeWave> FWaves;
    uint64_t FSetup = 0;
    uint64_t FWaveClock = 0, FSpreads = 0;
    std::vector<TKeptWay> FKept;
    uint64_t FKeptClock = 0;
    bool FEvenSteps = false;
    uint64_t FSearches = 0;
};

using PMaze = TMaze*;

bool AlwaysCanTransit(const TVec2i& from, const TVec2i& to);
// The sum of the distances between consecutive points (0 below two points).
float WayDist(const TWay& way);
