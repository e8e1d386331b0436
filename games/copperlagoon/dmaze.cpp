#include "dmaze.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dintersect.h"

void TMaze::Init() {
    Walls.clear();
    Cells.clear();
    FSize = {0, 0};
    FPos = {};
    FCellSize = {};
    FGrid.clear();
}

void TMaze::Done() {
    Walls.clear();
    Walls.shrink_to_fit();
    Cells.clear();
    Cells.shrink_to_fit();
    FGrid.clear();
    FGrid.shrink_to_fit();
    FVisited.clear();
    FVisited.shrink_to_fit();
    FParent.clear();
    FParent.shrink_to_fit();
    FQueue.clear();
    FQueue.shrink_to_fit();
    FSize = {0, 0};
}

void TMaze::Add(const TVec2i& cell) {
    TMazeCell c;
    c.Cell = cell;
    Cells.push_back(c);
    FSize.X = std::max(FSize.X, cell.X + 1);
    FSize.Y = std::max(FSize.Y, cell.Y + 1);
}

void TMaze::Setup(const TVec2f& pos, const TVec2f& cellSize) {
    FPos = pos;
    FCellSize = cellSize;
    ComputeCoords();
    BuildGrid();
    DetectNeighbours();
    BuildWalls();
    OptimizeWalls();
}

void TMaze::ComputeCoords() {
    for (TMazeCell& c : Cells) {
        c.A =
            TVec2f(float(c.Cell.X) * FCellSize.X + FPos.X, float(c.Cell.Y) * FCellSize.Y + FPos.Y);
        c.B = c.A + FCellSize;
    }
}

void TMaze::BuildGrid() {
    FGrid.assign(size_t(FSize.X) * size_t(FSize.Y), -1);
    for (size_t i = 0; i < Cells.size(); ++i)
        FGrid[size_t(Cells[i].Cell.X) * size_t(FSize.Y) + size_t(Cells[i].Cell.Y)] = int32_t(i);
    const size_t n = FGrid.size();
    FVisited.assign(n, 0);
    FParent.assign(n, -1);
    FQueue.clear();
    FQueue.reserve(n);
    FStamp = 0;
}

int32_t TMaze::CellAt(const TVec2i& c) const {
    if (c.X < 0 || c.Y < 0 || c.X >= FSize.X || c.Y >= FSize.Y)
        return -1;
    return FGrid[size_t(c.X) * size_t(FSize.Y) + size_t(c.Y)];
}

void TMaze::DetectNeighbours() {
    static const TVec2i step[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (TMazeCell& c : Cells)
        for (int d = 0; d < 4; ++d)
            c.N[d] = CellAt(c.Cell + step[d]);
}

void TMaze::AddWall(const TVec2f& a, const TVec2f& b) {
    TWall w;
    w.A = a;
    w.B = b;
    w.N = TVec2f(a.Y - b.Y, b.X - a.X);
    w.Pair = 0;
    Walls.push_back(w);
}

void TMaze::BuildWalls() {
    Walls.clear();
    for (const TMazeCell& c : Cells) {
        const TVec2f a = c.A;
        const float w = FCellSize.X, h = FCellSize.Y;
        if (c.N[D_UP] < 0)
            AddWall(a, TVec2f(a.X + w, a.Y));
        if (c.N[D_RIGHT] < 0)
            AddWall(TVec2f(a.X + w, a.Y), c.B);
        if (c.N[D_DOWN] < 0)
            AddWall(c.B, TVec2f(a.X, a.Y + h));
        if (c.N[D_LEFT] < 0)
            AddWall(TVec2f(a.X, a.Y + h), a);
    }
}

namespace {

int32_t TruncToCell(float v) {
    const float t = std::trunc(v);
    // NaN and values beyond the integer range lie outside every grid.
    if (!(t >= -2147483648.0f && t < 2147483648.0f))
        return std::numeric_limits<int32_t>::min();
    return int32_t(t);
}

} // namespace

TVec2i TMaze::Point2Cell(const TVec2f& p) const {
    return {TruncToCell((p.X - FPos.X) / FCellSize.X), TruncToCell((p.Y - FPos.Y) / FCellSize.Y)};
}

TVec2f TMaze::Cell2Point(const TVec2i& c) const {
    return {(float(c.X) + 0.5f) * FCellSize.X + FPos.X, (float(c.Y) + 0.5f) * FCellSize.Y + FPos.Y};
}

bool TMaze::IsInside(const TVec2f& p) const {
    return CellAt(Point2Cell(p)) >= 0;
}

bool TMaze::FindPath(const TVec2f& from, const TVec2f& to, TCanTransitFunc transit, TWay& way) {
    way.clear();
    if (!IsInside(from) || !IsInside(to))
        return false;
    const TVec2i t = Point2Cell(to), f = Point2Cell(from);
    const int32_t rows = FSize.Y;
    const int32_t ti = t.X * rows + t.Y, fi = f.X * rows + f.Y;
    if (++FStamp == 0) { // wrapped: old stamps could match again
        std::fill(FVisited.begin(), FVisited.end(), 0);
        FStamp = 1;
    }
    FQueue.clear();
    FQueue.push_back(ti);
    FVisited[size_t(ti)] = FStamp;
    FParent[size_t(ti)] = -1;
    // One level per pass. Sorting a level by grid position replays the
    // column-major scan of the grid, so parents are the same as there.
    size_t levelBegin = 0;
    while (FVisited[size_t(fi)] != FStamp && levelBegin < FQueue.size()) {
        const size_t levelEnd = FQueue.size();
        std::sort(FQueue.begin() + std::ptrdiff_t(levelBegin),
                  FQueue.begin() + std::ptrdiff_t(levelEnd));
        for (size_t k = levelBegin; k < levelEnd; ++k) {
            const int32_t g = FQueue[k];
            const TMazeCell& cell = Cells[size_t(FGrid[size_t(g)])];
            for (int d = 0; d < 4; ++d) {
                const int32_t n = cell.N[d];
                if (n < 0)
                    continue;
                const TVec2i nc = Cells[size_t(n)].Cell;
                const int32_t ng = nc.X * rows + nc.Y;
                if (FVisited[size_t(ng)] == FStamp || !transit(cell.Cell, nc))
                    continue;
                FVisited[size_t(ng)] = FStamp;
                FParent[size_t(ng)] = g;
                FQueue.push_back(ng);
            }
        }
        levelBegin = levelEnd;
    }
    if (FVisited[size_t(fi)] != FStamp)
        return false;
    for (int32_t g = fi; g != ti;) {
        g = FParent[size_t(g)];
        way.push_back(Cell2Point({g / rows, g % rows}));
    }
    if (way.empty())
        way.push_back(Cell2Point(f));
    return true;
}

bool TMaze::IsVisible(const TVec2f& a, const TVec2f& b) const {
    // A wall whose box misses the sight line's box by more than the
    // intersection test's tolerance at both ends cannot meet it: the exact
    // test is skipped there.
    const double e = 3 * EPS;
    const double minX = std::min(a.X, b.X) - e, maxX = std::max(a.X, b.X) + e;
    const double minY = std::min(a.Y, b.Y) - e, maxY = std::max(a.Y, b.Y) + e;
    const TLine2f sight = Line2f(a, b);
    for (const TWall& w : Walls) {
        if (std::max(w.A.X, w.B.X) < minX || std::min(w.A.X, w.B.X) > maxX ||
            std::max(w.A.Y, w.B.Y) < minY || std::min(w.A.Y, w.B.Y) > maxY)
            continue;
        if (Intersect(sight, Line2f(w.A, w.B), nullptr, 0))
            return false;
    }
    return true;
}

bool AlwaysCanTransit(const TVec2i&, const TVec2i&) {
    return true;
}

float WayDist(const TWay& way) {
    float d = 0;
    for (size_t i = 1; i < way.size(); ++i)
        d += (way[i] - way[i - 1]).Length();
    return d;
}
