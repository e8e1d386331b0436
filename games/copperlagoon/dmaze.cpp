#include "dmaze.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dintersect.h"

void TMaze::Init() {
    Walls.clear();
    FWallStart.clear();
    FDistinct = true;
    Cells.clear();
    FSize = {0, 0};
    FPos = {};
    FCellSize = {};
    FGrid.clear();
}

void TMaze::Done() {
    Walls.clear();
    Walls.shrink_to_fit();
    FWallStart.clear();
    FWallStart.shrink_to_fit();
    FDistinct = true;
    Cells.clear();
    Cells.shrink_to_fit();
    FGrid.clear();
    FGrid.shrink_to_fit();
    FLinks.clear();
    FLinks.shrink_to_fit();
    FLevel.clear();
    FLevel.shrink_to_fit();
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
    FDistinct = true;
    for (size_t i = 0; i < Cells.size(); ++i) {
        int32_t& g = FGrid[size_t(Cells[i].Cell.X) * size_t(FSize.Y) + size_t(Cells[i].Cell.Y)];
        if (g >= 0)
            FDistinct = false;
        g = int32_t(i);
    }
    FLinks.assign(FGrid.size(), 0);
    FLevel.assign(FGrid.size(), 0);
    FQueue.assign(FGrid.size(), 0);
    FNextBase = 1;
}

int32_t TMaze::CellAt(const TVec2i& c) const {
    if (c.X < 0 || c.Y < 0 || c.X >= FSize.X || c.Y >= FSize.Y)
        return -1;
    return FGrid[size_t(c.X) * size_t(FSize.Y) + size_t(c.Y)];
}

void TMaze::DetectNeighbours() {
    static const TVec2i step[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (TMazeCell& c : Cells) {
        uint8_t links = 0;
        for (int d = 0; d < 4; ++d) {
            c.N[d] = CellAt(c.Cell + step[d]);
            if (c.N[d] >= 0)
                links |= uint8_t(1 << d);
        }
        if (FLinks.size() == FGrid.size())
            FLinks[size_t(c.Cell.X) * size_t(FSize.Y) + size_t(c.Cell.Y)] = links;
    }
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
    FWallStart.clear();
    for (const TMazeCell& c : Cells) {
        FWallStart.push_back(int32_t(Walls.size()));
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
    FWallStart.push_back(int32_t(Walls.size()));
}

void TMaze::WallsOf(int32_t cell, size_t& first, size_t& last) const {
    first = last = 0;
    if (cell >= 0 && size_t(cell) + 1 < FWallStart.size()) {
        first = size_t(FWallStart[size_t(cell)]);
        last = size_t(FWallStart[size_t(cell) + 1]);
    }
}

int TMaze::GridSpan(const TVec2f& lo, const TVec2f& hi, double margin, TVec2i& first,
                    TVec2i& last) const {
    int result = 1;
    for (int axis = 0; axis < 2; ++axis) {
        // Grid units: position k spans k..k+1.
        const double a = (double(lo.Arr[axis]) - FPos.Arr[axis]) / FCellSize.Arr[axis];
        const double b = (double(hi.Arr[axis]) - FPos.Arr[axis]) / FCellSize.Arr[axis];
        if (!std::isfinite(a) || !std::isfinite(b))
            return -1;
        const double from = std::floor(std::min(a, b) - margin);
        const double to = std::floor(std::max(a, b) + margin);
        const int32_t count = axis == 0 ? FSize.X : FSize.Y;
        if (to < 0 || from > double(count - 1)) {
            result = 0;
            continue;
        }
        first.Arr[axis] = int32_t(std::max(0.0, from));
        last.Arr[axis] = int32_t(std::min(double(count - 1), to));
    }
    return result;
}

void TMaze::CellsNear(const TVec2f& lo, const TVec2f& hi, std::vector<int32_t>& cells) const {
    TVec2i first, last;
    const int span = FDistinct ? GridSpan(lo, hi, 1, first, last) : -1;
    if (span < 0) {
        // FGrid cannot narrow them down.
        for (size_t i = 0; i < Cells.size(); ++i)
            cells.push_back(int32_t(i));
        return;
    }
    if (span == 0)
        return;
    const size_t begin = cells.size();
    for (int32_t x = first.X; x <= last.X; ++x)
        for (int32_t y = first.Y; y <= last.Y; ++y)
            if (const int32_t i = FGrid[size_t(x) * size_t(FSize.Y) + size_t(y)]; i >= 0)
                cells.push_back(i);
    std::sort(cells.begin() + std::ptrdiff_t(begin), cells.end());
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
    const int32_t target = t.X * rows + t.Y, start = f.X * rows + f.Y;
    const bool always = transit == &AlwaysCanTransit;
    // Neighbours by direction: their grid positions and cells.
    const int32_t step[4] = {-1, rows, 1, -rows};
    static const TVec2i cellStep[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    const auto cellOf = [rows](int32_t g) { return TVec2i(g / rows, g % rows); };
    // This search's levels start above every value an earlier one left.
    if (uint64_t(FNextBase) + FLevel.size() > UINT32_MAX) {
        std::fill(FLevel.begin(), FLevel.end(), 0);
        FNextBase = 1;
    }
    const uint32_t base = FNextBase;
    uint32_t* level = FLevel.data();
    const uint8_t* links = FLinks.data();
    int32_t* queue = FQueue.data(); // each position enters it at most once

    // Breadth-first from the target: a position's level is its distance in
    // steps, whatever order the positions of one level are spread from.
    size_t head = 0, tail = 0;
    queue[tail++] = target;
    level[target] = base;
    while (head < tail && level[start] < base) {
        const int32_t g = queue[head++];
        const uint32_t next = level[g] + 1;
        const uint8_t l = links[g];
        TVec2i cell;
        if (!always)
            cell = cellOf(g);
        for (int d = 0; d < 4; ++d) {
            const int32_t n = g + step[d];
            if (!(l & (1 << d)) || level[n] >= base)
                continue;
            if (!always && !transit(cell, cell + cellStep[d]))
                continue;
            level[n] = next;
            queue[tail++] = n;
        }
    }
    FNextBase = level[queue[tail - 1]] + 1;
    if (level[start] < base)
        return false;

    // Walk back from the start. The cell that gave a cell its level in the
    // grid scan is the first of the level before, in column-major order, that
    // may spread to it: of the neighbours, left, up, down, then right.
    static const int byGridOrder[4] = {D_LEFT, D_UP, D_DOWN, D_RIGHT};
    for (int32_t g = start; g != target;) {
        const uint32_t before = level[g] - 1;
        int32_t parent = -1;
        for (int d : byGridOrder) {
            const int32_t n = g + step[d];
            if ((links[g] & (1 << d)) && level[n] == before &&
                (always || transit(cellOf(n), cellOf(g)))) {
                parent = n;
                break;
            }
        }
        if (parent < 0) { // only a transit test that changes its mind gets here
            way.clear();
            return false;
        }
        g = parent;
        way.push_back(Cell2Point(cellOf(g)));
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
    const auto blocks = [&](const TWall& w) {
        if (std::max(w.A.X, w.B.X) < minX || std::min(w.A.X, w.B.X) > maxX ||
            std::max(w.A.Y, w.B.Y) < minY || std::min(w.A.Y, w.B.Y) > maxY)
            return false;
        return Intersect(sight, Line2f(w.A, w.B), nullptr, 0);
    };
    const auto cellBlocks = [&](int32_t cell) {
        size_t first, last;
        WallsOf(cell, first, last);
        for (size_t i = first; i < last; ++i)
            if (blocks(Walls[i]))
                return true;
        return false;
    };

    // A wall BuildWalls made lies on its cell's box, so only the cells near
    // the sight line can hold one that meets it: those within half a cell,
    // far more than the test's rounding, are tried column by column.
    const size_t built = LooseWalls();
    const double m = 0.5;
    TVec2i first, last;
    const int span = FDistinct ? GridSpan(a, b, m, first, last) : -1;
    if (span < 0) {
        for (size_t i = 0; i < built; ++i)
            if (blocks(Walls[i]))
                return false;
    } else if (span > 0) {
        const double ua = (double(a.X) - FPos.X) / FCellSize.X;
        const double va = (double(a.Y) - FPos.Y) / FCellSize.Y;
        const double ub = (double(b.X) - FPos.X) / FCellSize.X;
        const double vb = (double(b.Y) - FPos.Y) / FCellSize.Y;
        const size_t rows = size_t(FSize.Y);
        for (int32_t x = first.X; x <= last.X; ++x) {
            // The stretch of the line within columns x - m .. x + 1 + m.
            double v0 = std::min(va, vb), v1 = std::max(va, vb);
            if (ua != ub) {
                double t0 = (double(x) - m - ua) / (ub - ua);
                double t1 = (double(x) + 1 + m - ua) / (ub - ua);
                if (t0 > t1)
                    std::swap(t0, t1);
                t0 = std::max(t0, 0.0);
                t1 = std::min(t1, 1.0);
                if (t0 > t1)
                    continue;
                v0 = va + t0 * (vb - va);
                v1 = va + t1 * (vb - va);
                if (v0 > v1)
                    std::swap(v0, v1);
            }
            const int32_t y0 =
                int32_t(std::clamp(std::floor(v0 - m), double(first.Y), double(last.Y) + 1));
            const int32_t y1 =
                int32_t(std::clamp(std::floor(v1 + m), double(first.Y) - 1, double(last.Y)));
            for (int32_t y = y0; y <= y1; ++y)
                if (const int32_t cell = FGrid[size_t(x) * rows + size_t(y)];
                    cell >= 0 && cellBlocks(cell))
                    return false;
        }
    }
    for (size_t i = built; i < Walls.size(); ++i) // walls added by hand
        if (blocks(Walls[i]))
            return false;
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
