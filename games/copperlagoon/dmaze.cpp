#include "dmaze.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "dintersect.h"

namespace {

// The neighbouring cell by direction, and the directions in column-major
// order of the neighbours' grid positions.
const TVec2i kCellStep[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
constexpr int kByGridOrder[4] = {D_LEFT, D_UP, D_DOWN, D_RIGHT};

int32_t TruncToCell(float v) {
    const float t = std::trunc(v);
    // NaN and values beyond the integer range lie outside every grid.
    if (!(t >= -2147483648.0f && t < 2147483648.0f))
        return std::numeric_limits<int32_t>::min();
    return int32_t(t);
}

// A wave's word per grid position: the links it may still follow, the steps
// from the root plus one (0: not reached), and a mark for the cells on the
// shortest ways to one target while a way is taken.
constexpr uint32_t kLinks = 15;
constexpr int kLevelShift = 4;
constexpr uint32_t kLevels = 0x7FFFFFF;
constexpr uint32_t kOnWay = 0x80000000u;
static_assert(MAZE_MAX_GRID < int64_t(kLevels), "a wave's steps must fit its word");

uint32_t Level(uint32_t word) {
    return (word >> kLevelShift) & kLevels;
}

// Room for n points, with some to spare: a seeker a step further away than
// before must not make its way take (and touch) new memory every time.
void ReserveWay(TWay& way, size_t n) {
    if (way.capacity() < n)
        way.reserve(n + n / 2);
}

void CopyWay(const TWay& from, TWay& to) {
    ReserveWay(to, from.size());
    to.assign(from.begin(), from.end());
}

} // namespace

void TMaze::Init() {
    ResetWaves(false);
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
    ResetWaves(true);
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

    // A new grid: no kept wave belongs to it.
    static uint64_t setups = 0;
    ResetWaves(false);
    FSetup = ++setups;
    // The waves' memory is taken (and touched) now rather than in the first
    // steps of play.
    FWaves.resize(MAZE_WAVES);
    for (TMazeWave& w : FWaves)
        w.FCells.assign(FGrid.size(), 0);
    FEvenSteps = true;
    float step = 0;
    bool first = true;
    const auto check = [&](const TVec2i& a, const TVec2i& b) {
        const float s = (Cell2Point(b) - Cell2Point(a)).Length();
        if (first)
            step = s;
        else if (s != step)
            FEvenSteps = false;
        first = false;
    };
    // A column's step is the same in every row, a row's in every column.
    for (int32_t x = 0; x + 1 < FSize.X; ++x)
        check({x, 0}, {x + 1, 0});
    for (int32_t y = 0; y + 1 < FSize.Y; ++y)
        check({0, y}, {0, y + 1});
    if (!first) {
        // Sums of up to a way's longest count of steps must stay exact:
        // the step's significant bits times that count fit a float's 24.
        int exponent = 0;
        uint64_t bits = std::isfinite(step) && step > 0
                            ? uint64_t(std::ldexp(std::frexp(step, &exponent), 24))
                            : 0;
        while (bits != 0 && bits % 2 == 0)
            bits /= 2;
        if (bits == 0 || bits * uint64_t(FGrid.size()) > (uint64_t(1) << 24))
            FEvenSteps = false;
    }
}

int32_t TMaze::CellAt(const TVec2i& c) const {
    if (c.X < 0 || c.Y < 0 || c.X >= FSize.X || c.Y >= FSize.Y)
        return -1;
    return FGrid[size_t(c.X) * size_t(FSize.Y) + size_t(c.Y)];
}

void TMaze::DetectNeighbours() {
    for (TMazeCell& c : Cells) {
        uint8_t links = 0;
        for (int d = 0; d < 4; ++d) {
            c.N[d] = CellAt(c.Cell + kCellStep[d]);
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
    ++FSearches;
    const TVec2i t = Point2Cell(to), f = Point2Cell(from);
    const int32_t rows = FSize.Y;
    const int32_t target = t.X * rows + t.Y, start = f.X * rows + f.Y;
    const bool always = transit == &AlwaysCanTransit;
    // Neighbours by direction: their grid positions and cells.
    const int32_t step[4] = {-1, rows, 1, -rows};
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
            if (!always && !transit(cell, cell + kCellStep[d]))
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
    for (int32_t g = start; g != target;) {
        const uint32_t before = level[g] - 1;
        int32_t parent = -1;
        for (int d : kByGridOrder) {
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

int32_t TMaze::GridAt(const TVec2f& p) const {
    const TVec2i c = Point2Cell(p);
    return CellAt(c) < 0 ? -1 : c.X * FSize.Y + c.Y;
}

void TMaze::ResetWaves(bool release) {
    FSetup = 0;
    for (TMazeWave& w : FWaves)
        w.FMaze = 0;
    if (release) {
        FWaves.clear();
        FWaves.shrink_to_fit();
        FKept.clear();
        FKept.shrink_to_fit();
    }
}

int64_t TMazeWave::Steps(int32_t g) const {
    return g >= 0 && size_t(g) < FCells.size() ? int64_t(Level(FCells[size_t(g)])) - 1 : -1;
}

bool TMaze::WavesServe() const {
    return FSetup != 0 && FGrid.size() < size_t(kLevels);
}

TMazeWave& TMaze::Wave(int32_t root, const std::vector<int32_t>& blocked) {
    if (FWaves.size() != MAZE_WAVES)
        FWaves.resize(MAZE_WAVES);
    ++FWaveClock;
    TMazeWave* oldest = &FWaves.front();
    for (TMazeWave& w : FWaves) {
        if (FSetup != 0 && w.FMaze == FSetup && w.Root == root && w.Blocked == blocked) {
            w.FUsed = FWaveClock;
            return w;
        }
        if (w.FUsed < oldest->FUsed)
            oldest = &w;
    }
    oldest->Root = root;
    oldest->Blocked = blocked;
    oldest->FUsed = FWaveClock;
    Spread(*oldest);
    return *oldest;
}

void TMaze::Spread(TMazeWave& w) {
    ++FSearches;
    const size_t size = WavesServe() ? FGrid.size() : 0;
    w.FMaze = FSetup;
    w.FSpread = ++FSpreads; // the ways kept from its last spread are gone
    w.FCells.resize(size);
    uint32_t* cells = w.FCells.data();
    for (size_t g = 0; g < size; ++g)
        cells[g] = FLinks[g];
    if (w.Root < 0 || size_t(w.Root) >= size || FGrid[size_t(w.Root)] < 0)
        return; // nothing reached
    const int32_t rows = FSize.Y;
    const int32_t step[4] = {-1, rows, 1, -rows};
    // A blocked cell is never entered: the links into it are cut.
    for (int32_t b : w.Blocked)
        if (b >= 0 && size_t(b) < size && FGrid[size_t(b)] >= 0)
            for (int d = 0; d < 4; ++d)
                if (CellAt(TVec2i(b / rows, b % rows) + kCellStep[d]) >= 0)
                    cells[b + step[d]] &= ~uint32_t(1 << ((d + 2) % 4));

    int32_t* queue = FQueue.data(); // each position enters it at most once
    size_t head = 0, tail = 0;
    queue[tail++] = w.Root;
    cells[w.Root] |= 1 << kLevelShift; // the root spreads even when blocked
    // Level by level, so the level spread from need not be read. A cell
    // entered loses its link back; the links left are visited by their bits
    // (in a maze of corridors most cells then have one, and which way a
    // corridor turns cannot be foretold).
    for (uint32_t next = 2 << kLevelShift; head < tail; next += 1 << kLevelShift) {
        for (const size_t end = tail; head < end; ++head) {
            const int32_t g = queue[head];
            for (uint32_t l = cells[g] & kLinks; l != 0; l &= l - 1) {
                const int d = std::countr_zero(l);
                const int32_t n = g + step[d];
                if (cells[n] <= kLinks) {
                    cells[n] = (cells[n] | next) & ~uint32_t(1 << ((d + 2) % 4));
                    queue[tail++] = n;
                }
            }
        }
    }
}

bool TMaze::KeptWay(TMazeWave& w, int32_t cell, bool toRoot, TWay& way) {
    const auto matches = [&](const TKeptWay& k) {
        return k.Spread == w.FSpread && k.Cell == cell && k.ToRoot == toRoot;
    };
    for (TKeptWay& k : FKept)
        if (matches(k)) {
            k.Used = ++FKeptClock;
            CopyWay(k.Way, way);
            return true;
        }
    if (FKept.size() < MAZE_KEPT_WAYS)
        FKept.resize(MAZE_KEPT_WAYS);
    // Into the slot used longest ago (a free one, or one of an old wave).
    TKeptWay* oldest = &FKept.front();
    for (TKeptWay& k : FKept)
        if (k.Used < oldest->Used)
            oldest = &k;
    oldest->Spread = 0;
    const bool found = toRoot ? WayTo(w, cell, oldest->Way) : WayFrom(w, cell, oldest->Way);
    if (!found)
        return false;
    oldest->Spread = w.FSpread;
    oldest->Cell = cell;
    oldest->ToRoot = toRoot;
    oldest->Used = ++FKeptClock;
    CopyWay(oldest->Way, way);
    return true;
}

bool TMaze::WayFromRoot(TMazeWave& w, int32_t target, TWay& way) {
    way.clear();
    return FSetup != 0 && w.FMaze == FSetup && w.Steps(target) >= 0 &&
           KeptWay(w, target, false, way);
}

bool TMaze::WayToRoot(TMazeWave& w, int32_t start, TWay& way) {
    way.clear();
    return FSetup != 0 && w.FMaze == FSetup && w.Blocked.empty() && w.Steps(start) >= 0 &&
           KeptWay(w, start, true, way);
}

bool TMaze::WayFrom(TMazeWave& w, int32_t target, TWay& out) {
    out.clear();
    ReserveWay(out, size_t(std::max<int64_t>(w.Steps(target), 1))); // one point a step
    const int32_t rows = FSize.Y;
    const int32_t step[4] = {-1, rows, 1, -rows};
    uint32_t* cells = w.FCells.data();
    const uint8_t* links = FLinks.data();
    // The cells on shortest ways from the root to the target: back from the
    // target, each time to the neighbours one step nearer the root (every
    // cell the wave reached spread). Listed in FQueue, to be unmarked.
    int32_t* onWay = FQueue.data();
    size_t count = 0;
    onWay[count++] = target;
    cells[target] |= kOnWay;
    for (size_t i = 0; i < count; ++i) {
        const int32_t g = onWay[i];
        const uint32_t before = Level(cells[g]) - 1;
        if (before == 0) // the root
            continue;
        for (uint32_t l = links[g]; l != 0; l &= l - 1) {
            const int32_t n = g + step[std::countr_zero(l)];
            if ((cells[n] & kOnWay) == 0 && Level(cells[n]) == before) {
                cells[n] |= kOnWay;
                onWay[count++] = n;
            }
        }
    }
    // FindPath's wave from the target gives each cell the first cell, in
    // column-major order, of the level before it that may spread to it:
    // seen from the root, the first neighbour on the way one step further.
    bool whole = true;
    TVec2i c(w.Root / rows, w.Root % rows);
    for (int32_t g = w.Root; g != target;) {
        const uint32_t after = Level(cells[g]) + 1;
        int next = -1;
        for (int d : kByGridOrder)
            if ((links[g] & (1 << d)) && (cells[g + step[d]] & kOnWay) &&
                Level(cells[g + step[d]]) == after) {
                next = d;
                break;
            }
        if (next < 0) { // only a wave that does not match the maze gets here
            whole = false;
            break;
        }
        g += step[next];
        c += kCellStep[next];
        out.push_back(Cell2Point(c));
    }
    for (size_t i = 0; i < count; ++i)
        cells[onWay[i]] &= ~kOnWay;
    if (!whole) {
        out.clear();
        return false;
    }
    if (out.empty())
        out.push_back(Cell2Point(c));
    return true;
}

bool TMaze::WayTo(const TMazeWave& w, int32_t start, TWay& way) const {
    way.clear();
    ReserveWay(way, size_t(std::max<int64_t>(w.Steps(start), 1))); // one point a step
    const int32_t rows = FSize.Y;
    const int32_t step[4] = {-1, rows, 1, -rows};
    const uint32_t* cells = w.FCells.data();
    const uint8_t* links = FLinks.data();
    // As FindPath walks back from the start: to the first neighbour, in
    // column-major order, one step nearer the root.
    TVec2i c(start / rows, start % rows);
    for (int32_t g = start; g != w.Root;) {
        const uint32_t before = Level(cells[g]) - 1;
        int next = -1;
        for (int d : kByGridOrder)
            if ((links[g] & (1 << d)) && Level(cells[g + step[d]]) == before) {
                next = d;
                break;
            }
        if (next < 0) {
            way.clear();
            return false;
        }
        g += step[next];
        c += kCellStep[next];
        way.push_back(Cell2Point(c));
    }
    if (way.empty())
        way.push_back(Cell2Point(c));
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
