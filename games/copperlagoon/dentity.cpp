/*
 * Gives entities their behaviour and the searches they use. A kind index lists the world's
 * top-level entities by kind, rebuilt whenever it is invalidated or the root or its child count
 * changes. During an explorer's update a scope marks grid positions within 100 of a gargoyle, read
 * by ExplorerCanTransit and the maze waves. FindWay and BuildWayToNearest use a maze wave when the
 * transit test is one the waves know, else FindPath. OnUpdate applies each kind's rules and
 * reports match ends; OnRender draws maze, sprites, view cone and treasure progress.
 */
#include "dentity.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "DDraw.h"
#include "DWinApi.h"
#include "copperlagoon.h"
#include "dcolors.h"
#include "dstreamfile.h"

namespace {

float Distance(const TVec2f& a, const TVec2f& b) {
    return (a - b).Length();
}

// Milliseconds between two readings of the 32-bit clock, right across its wrap.
int32_t Elapsed(int32_t now, int32_t since) {
    return int32_t(uint32_t(now) - uint32_t(since));
}

// How far speed units per second carry in dt ms; dt * speed is an integer.
float Travel(int32_t dt, int32_t speed) {
    // Widened to 64 bits so a long stall cannot overflow the product: dt 16 at speed 256 gives
    // 4096 / 1000 = 4.096.
    return float(double(int64_t(dt) * int64_t(speed)) / 1000.0);
}

// Moves pos along dir (the unit vector toward target) by travel, but never
// past target: a long step (a stall, a busy machine) stops on it instead of
// carrying the body through walls and off the maze.
void StepToward(TVec2f& pos, const TVec2f& target, const TVec2f& dir, float travel) {
    if (travel < Distance(pos, target))
        pos += dir * travel;
    else
        pos = target;
}

// nearbyint rounds in the current mode, halves to even by default: 2.5 gives 2.
int32_t Round(double v) {
    return int32_t(std::nearbyint(v));
}

TMaze& GameMaze() {
    return GameScene.Maze;
}

// ---------------------------------------------------------------------------
// Kind index

struct TEntityIndex {
    // Root and Count record what the lists were built from, so EntitiesWith can tell a stale
    // index; All holds every top-level entity and each kind list those with that flag, in child
    // order.
    bool Valid = false;
    PBaseEntity Root = nullptr;
    size_t Count = 0;
    std::vector<PEntity> All, Explorers, Treasures, Exits, Gargoyles, Squeakies;
} gIndex;

void Invalidate() {
    gIndex.Valid = false;
}

// Only these five kinds have lists; any other value, a mask of several flags included, gives null,
// and EntitiesWith then falls back to All, leaving the caller to filter.
std::vector<PEntity>* IndexedKind(uint32_t kind) {
    switch (kind) {
    case ENTITY_EXPLORER:
        return &gIndex.Explorers;
    case ENTITY_TREASURE:
        return &gIndex.Treasures;
    case ENTITY_EXIT:
        return &gIndex.Exits;
    case ENTITY_GARGOYLE:
        return &gIndex.Gargoyles;
    case ENTITY_SQUEAKY:
        return &gIndex.Squeakies;
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Gargoyle avoidance. Gargoyles stand still while one explorer updates (only
// that explorer moves), so the grid positions near them are marked once per
// explorer update, and its searches look the marks up.

struct TGargoyleMarks {
    bool Active = false;
    std::vector<uint8_t> Near;  // per grid position: 1 when near a gargoyle
    std::vector<size_t> Marked; // the positions set to 1
    std::vector<int32_t> Cells; // the same, sorted: what the explorer's waves block
} gGargoyleMarks;

// The slow test, used when no marks are active: the cell centre's distance to every gargoyle.
bool NearGargoyle(const TVec2i& cell) {
    const TVec2f centre = GameMaze().Cell2Point(cell);
    for (PEntity g : EntitiesWith(ENTITY_GARGOYLE))
        if (Distance(centre, g->Pos) < 100)
            return true;
    return false;
}

// The columns (or rows) of the grid whose centres may lie within 100 of the
// coordinate v, one to spare on each side for rounding; false when none.
bool Span(float v, float pos, float size, int32_t count, int32_t& first, int32_t& last) {
    // Worked: v 300, pos 0, size 128, count 10 gives a 1.5625 and b 3.125, so lo 0 and hi 4,
    // columns 0 to 4. Taking min and max keeps a negative size working.
    const double a = (double(v) - 100 - pos) / size, b = (double(v) + 100 - pos) / size;
    if (std::isnan(a) || std::isnan(b))
        return false;
    const double lo = std::floor(std::min(a, b)) - 1, hi = std::floor(std::max(a, b)) + 1;
    if (hi < 0 || lo > double(count - 1))
        return false;
    first = int32_t(std::max(0.0, lo));
    last = int32_t(std::min(double(count - 1), hi));
    return true;
}

struct TGargoyleMarksScope {
    TGargoyleMarksScope() {
        TGargoyleMarks& m = gGargoyleMarks;
        const TMaze& maze = GameMaze();
        if (m.Near.size() != maze.FGrid.size())
            m.Near.assign(maze.FGrid.size(), 0); // sized once per maze
        // Only the few columns and rows Span allows around each gargoyle are tested, and the Near
        // check sets each position once, so Marked holds no repeats.
        for (PEntity g : EntitiesWith(ENTITY_GARGOYLE)) {
            int32_t c0, c1, r0, r1;
            if (!Span(g->Pos.X, maze.FPos.X, maze.FCellSize.X, maze.FSize.X, c0, c1) ||
                !Span(g->Pos.Y, maze.FPos.Y, maze.FCellSize.Y, maze.FSize.Y, r0, r1))
                continue;
            for (int32_t c = c0; c <= c1; ++c)
                for (int32_t r = r0; r <= r1; ++r) {
                    // Positions run column by column: column c, row r is at c * rows + r.
                    const size_t i = size_t(c) * size_t(maze.FSize.Y) + size_t(r);
                    if (!m.Near[i] && Distance(maze.Cell2Point({c, r}), g->Pos) < 100) {
                        m.Near[i] = 1;
                        m.Marked.push_back(i);
                    }
                }
        }
        m.Cells.assign(m.Marked.begin(), m.Marked.end());
        std::sort(m.Cells.begin(), m.Cells.end());
        // From here ExplorerCanTransit and WaveBlocks use the marks instead of the slow test.
        m.Active = true;
    }
    // Resets only the marked positions, so Near is all zero again without a full clear and the
    // next scope can reuse it.
    ~TGargoyleMarksScope() {
        TGargoyleMarks& m = gGargoyleMarks;
        for (size_t i : m.Marked)
            m.Near[i] = 0;
        m.Marked.clear();
        m.Cells.clear();
        m.Active = false;
    }
    // Not copyable, so one destructor undoes each set of marks.
    TGargoyleMarksScope(const TGargoyleMarksScope&) = delete;
    TGargoyleMarksScope& operator=(const TGargoyleMarksScope&) = delete;
};

// The part of the work area the window shows, with a few pixels to spare
// for smoothed lines; not a number (nothing left out) without a window.
void ShownWorkArea(TVec2f& lo, TVec2f& hi) {
    const TWorkspace& ws = Global.Workspace;
    // !(Coeff > 0) also catches a NaN scale.
    if (!Eng.FWinApi || !Eng.FWinApi->FWindow || !(ws.Coeff > 0)) {
        lo = hi = TVec2f(NAN, NAN);
        return;
    }
    const TVec2i size = Eng.FWinApi->FWindow->GetSize();
    const float spare = 4;
    // lo and hi undo screen = work * Coeff + Pos: with Pos (0,0), Coeff 0.5 and an 800 x 600
    // window the area runs from (-8,-8) to (1608,1208).
    lo = TVec2f(-spare - float(ws.Pos.X), -spare - float(ws.Pos.Y)) / ws.Coeff;
    hi = TVec2f(spare + float(size.X - ws.Pos.X), spare + float(size.Y - ws.Pos.Y)) / ws.Coeff;
}

} // namespace

uint32_t TagFlag(const std::string& tag) {
    static const struct {
        const char* Tag;
        uint32_t Flag;
    } tags[] = {
        {"stalker", ENTITY_STALKER},
        {"ghost", ENTITY_GHOST},
        {"leprechaun", ENTITY_LEPRECHAUN},
        {"gargoyle", ENTITY_GARGOYLE},
        {"treasure", ENTITY_TREASURE},
        {"explorer", ENTITY_EXPLORER},
        {"squeaky", ENTITY_SQUEAKY},
        {"sprite", ENTITY_SPRITE},
        {"activized-sprite", ENTITY_ACTIVIZED_SPRITE},
    };
    // Exact, case-sensitive match; an unknown tag gives 0 and so adds no flag.
    for (const auto& t : tags)
        if (tag == t.Tag)
            return t.Flag;
    return 0;
}

void RebuildEntityIndex() {
    TEntityIndex& x = gIndex;
    for (auto* list : {&x.All, &x.Explorers, &x.Treasures, &x.Exits, &x.Gargoyles, &x.Squeakies})
        list->clear();
    x.Root = World.FRoot;
    x.Count = x.Root ? x.Root->Sub.size() : 0;
    if (x.Root) {
        // Each top-level entity is taken as a TEntity, and one with several kind flags goes into
        // several lists.
        for (PBaseEntity b : x.Root->Sub) {
            PEntity e = static_cast<PEntity>(b);
            x.All.push_back(e);
            for (uint32_t kind :
                 {ENTITY_EXPLORER, ENTITY_TREASURE, ENTITY_EXIT, ENTITY_GARGOYLE, ENTITY_SQUEAKY})
                if (e->Is(kind))
                    IndexedKind(kind)->push_back(e);
        }
    }
    x.Valid = true;
}

const std::vector<PEntity>& EntitiesWith(uint32_t kind) {
    // Rebuilt when invalidated or when the root or its child count differs from the last build.
    // The reference points into the index, so it holds only until the next rebuild, which any
    // later call may trigger.
    if (!gIndex.Valid || gIndex.Root != World.FRoot ||
        gIndex.Count != (World.FRoot ? World.FRoot->Sub.size() : 0))
        RebuildEntityIndex();
    const std::vector<PEntity>* list = IndexedKind(kind);
    return list ? *list : gIndex.All;
}

// ---------------------------------------------------------------------------
// TManager

TGraphTex TManager::GetTexture(TEngine engine, const std::string& fileName) {
    // A linear search by file name; a name seen before returns the texture uploaded the first
    // time, so each file is uploaded once.
    for (const TEntry& e : Textures)
        if (e.FileName == fileName)
            return e.Tex;
    TEntry entry;
    entry.FileName = fileName;
    entry.Tex = UploadTex(engine->FDraw, TData(fileName), true);
    Textures.push_back(entry);
    return entry.Tex;
}

// ---------------------------------------------------------------------------
// Sight, ways and alerts

bool See(const TEntity& viewer, const TVec2f& target) {
    // A dot product above 0.5 keeps the target within 60 degrees of ViewDir, a 120-degree view,
    // and the maze must also show the line between them.
    const TVec2f to = (target - viewer.Pos).Normalize();
    return Dot(to, viewer.ViewDir) > 0.5f && GameMaze().IsVisible(viewer.Pos, target);
}

bool See(const TEntity& viewer, const TEntity& target) {
    return See(viewer, target.Pos);
}

namespace {

// The shared empty set: nothing blocked.
const std::vector<int32_t> kNothingBlocked;

// The cells a transit test the waves know keeps from spreading: none for
// AlwaysCanTransit, those near a gargoyle for ExplorerCanTransit (marked
// while the explorer updates). Null for any other test.
const std::vector<int32_t>* WaveBlocks(TCanTransitFunc transit) {
    if (!GameMaze().WavesServe())
        return nullptr;
    if (transit == &AlwaysCanTransit)
        return &kNothingBlocked;
    if (transit == &ExplorerCanTransit && gGargoyleMarks.Active)
        return &gGargoyleMarks.Cells;
    return nullptr;
}

// Marks the cells near gargoyles for the explorer's test unless an explorer
// update already did.
struct TExplorerMarks {
    // Only the explorer's test needs marks, and a scope already open in the explorer's update is
    // reused rather than nested; the optional ends a new scope when the caller returns.
    explicit TExplorerMarks(TCanTransitFunc transit) {
        if (transit == &ExplorerCanTransit && !gGargoyleMarks.Active)
            FScope.emplace();
    }
    std::optional<TGargoyleMarksScope> FScope;
};

bool Wanted(const TEntity& e, uint32_t mask, int32_t stateFilter) {
    // Every bit of mask must be set; a filter of -1 takes any state, 0 only state 0, as closed
    // treasures have.
    return (e.Flags & mask) == mask && (stateFilter == -1 || e.State == uint32_t(stateFilter));
}

} // namespace

bool FindWay(const TVec2f& from, const TVec2f& to, TCanTransitFunc transit, TWay& way) {
    TMaze& maze = GameMaze();
    // Made before WaveBlocks so it sees the marks active.
    TExplorerMarks marks(transit);
    const std::vector<int32_t>* blocked = WaveBlocks(transit);
    if (!blocked)
        return maze.FindPath(from, to, transit, way);
    // Cleared first, so the way is empty when either point lies off the grid.
    way.clear();
    const int32_t f = maze.GridAt(from), t = maze.GridAt(to);
    if (f < 0 || t < 0)
        return false;
    return maze.WayFromRoot(maze.Wave(f, *blocked), t, way);
}

PEntity BuildWayToNearest(TEntity& self, uint32_t mask, TCanTransitFunc transit,
                          int32_t stateFilter) {
    // Cleared first, so the way stays empty when no target is reached, and a filter below -1
    // matches nothing.
    self.Way.clear();
    if (stateFilter < -1)
        return nullptr;
    TMaze& maze = GameMaze();
    TExplorerMarks marks(transit);
    const std::vector<int32_t>* blocked = WaveBlocks(transit);
    // The best way so far is swapped into self.Way and the old contents of self.Way come back as
    // the next scratch, so no way is copied.
    static TWay candidate; // scratch, kept from call to call
    PEntity best = nullptr;
    if (!blocked) {
        float bestDist = 0;
        for (PEntity e : EntitiesWith(mask)) {
            if (!Wanted(*e, mask, stateFilter) ||
                !maze.FindPath(self.Pos, e->Pos, transit, candidate))
                continue;
            const float d = WayDist(candidate);
            // Strict less keeps the earlier of two equally distant targets.
            if (!best || d < bestDist) {
                best = e;
                bestDist = d;
                self.Way.swap(candidate);
            }
        }
        return best;
    }

    // One wave serves every candidate: the seeker's own, or, for ways to
    // explorers (every hunter seeks them, with nothing blocked), the wave of
    // each explorer, walked down from the seeker's cell.
    const int32_t from = maze.GridAt(self.Pos);
    if (from < 0)
        return nullptr;
    // With toTargets a wave is rooted at each explorer's cell and walked to the seeker; otherwise
    // one wave from the seeker serves every target.
    const bool toTargets = blocked->empty() && (mask & ENTITY_EXPLORER) != 0;
    TMazeWave* own = toTargets ? nullptr : &maze.Wave(from, *blocked);
    const auto wayTo = [&](int32_t to, TWay& way) {
        return toTargets ? maze.WayToRoot(maze.Wave(to, *blocked), from, way)
                         : maze.WayFromRoot(*own, to, way);
    };
    // With even steps a way of n points weighs (max(n, 1) - 1) steps: one
    // step or none both weigh nothing. Otherwise each way is weighed itself.
    const bool even = maze.EvenSteps();
    int64_t bestSteps = 0;
    float bestDist = 0;
    int32_t bestTarget = -1;
    for (PEntity e : EntitiesWith(mask)) {
        if (!Wanted(*e, mask, stateFilter))
            continue;
        const int32_t to = maze.GridAt(e->Pos);
        if (to < 0)
            continue;
        if (even) {
            // A negative count means the target's cell is not reached.
            const int64_t steps = toTargets ? maze.Wave(to, *blocked).Steps(from) : own->Steps(to);
            if (steps < 0)
                continue;
            // Steps 3 weighs 2; steps 1 and 0 both weigh 0, so a later target one step away does
            // not replace an earlier one at none.
            if (!best || std::max<int64_t>(steps - 1, 0) < bestSteps) {
                best = e;
                bestSteps = std::max<int64_t>(steps - 1, 0);
                bestTarget = to;
            }
        } else if (wayTo(to, candidate)) {
            const float d = WayDist(candidate);
            if (!best || d < bestDist) {
                best = e;
                bestDist = d;
                self.Way.swap(candidate);
            }
        }
    }
    // With even steps only counts are compared, and the way is built once, for the winner.
    if (best && even)
        wayTo(bestTarget, self.Way);
    return best;
}

bool ExplorerCanTransit(const TVec2i& from, const TVec2i&) {
    const TGargoyleMarks& m = gGargoyleMarks;
    const TVec2i size = GameMaze().FSize;
    // Only the from cell is tested. With marks active and the cell on the grid the marks are
    // looked up, an empty Marked skipping the lookup; otherwise the slow distance test runs.
    if (m.Active && from.X >= 0 && from.Y >= 0 && from.X < size.X && from.Y < size.Y)
        return m.Marked.empty() || !m.Near[size_t(from.X) * size_t(size.Y) + size_t(from.Y)];
    return !NearGargoyle(from);
}

void OnAlert(const TVec2f& point) {
    // Every explorer turns wary of the point, and Progress restarts from 0, restarting the 8 and
    // 15 second timers in OnUpdate.
    for (PEntity e : EntitiesWith(ENTITY_EXPLORER)) {
        e->State = EXPLORER_WARY;
        e->WaryPoint = point;
        e->Progress = 0;
    }
}

// ---------------------------------------------------------------------------
// TEntity

void TEntity::OnSpawn() {
    // The first update's dt counts from the spawn; Invalidate makes the next EntitiesWith rebuild
    // the index.
    LastUpdated = Eng.Time();
    Invalidate();
}

void TEntity::ParseSprite(PJson description, TSprite& sprite) {
    sprite.Tex = Global.Manager.GetTexture(&Eng, description->Get("tex", "data/tex/sprite.tga"));
    PJsonArray rect = description->Get("rect", EmptyJsonArray());
    // Missing rect entries default to 0, 0, 127, 127.
    sprite.Rect = Rect2i(rect->Get(0, 0), rect->Get(1, 0), rect->Get(2, 127), rect->Get(3, 127));
}

void TEntity::InitFromJson(PJson description) {
    Json = description;
    Vel = {0, 0};
    Color = StrToColor(description->Get("color", "FFFFFFFF"));
    Radius = description->Get("shape", EmptyJson())->Get("radius", 10);
    NormalSpeed = description->Get("speed", 256);
    MoveDir = {1, 0};
    ViewDir = {1, 0};
    // Flags come from the tags alone; non-text tags are skipped.
    Flags = 0;
    for (PJsonItem tag : *description->Get("tags", EmptyJsonArray()))
        if (tag->Value._Type == JSON_STRING)
            Flags |= TagFlag(tag->Value.S);
    State = 0;
    Progress = 0;
    LeprInside = false;
    Dead = false;
    // A sprite the description lacks keeps what it held before.
    PJson sprite = nullptr;
    if (description->Find("sprite_main", sprite))
        ParseSprite(sprite, SpriteMain);
    if (description->Find("sprite_sec", sprite))
        ParseSprite(sprite, SpriteSec);
    if (description->Find("sprite_3", sprite))
        ParseSprite(sprite, Sprite3);
    // The kind lists depend on Flags, so the index is rebuilt on next use.
    Invalidate();
}

void TEntity::OnUpdate() {
    // A dead entity neither acts nor advances LastUpdated.
    if (Dead)
        return;
    const int32_t now = Eng.Time();
    // dt covers the time since the last full update; the early returns below leave LastUpdated as
    // it was.
    const int32_t dt = Elapsed(now, LastUpdated);
    const bool hunt = Global.HuntActive;
    const float killDistance = float(Global.KillDistance);

    // Stalkers and gargoyles chase the explorer during a hunt; a stalker the
    // explorer looks at dies.
    if (Is(ENTITY_STALKER) || Is(ENTITY_GARGOYLE)) {
        if (hunt) {
            // Sets the way to the nearest explorer; a stalker that explorer sees dies, and a
            // hunter within KillDistance ends the match for the hunters.
            if (PEntity e = BuildWayToNearest(*this, ENTITY_EXPLORER, AlwaysCanTransit, -1)) {
                if (Is(ENTITY_STALKER) && See(*e, *this)) {
                    Dead = true;
                    return;
                }
                if (Distance(Pos, e->Pos) < killDistance) {
                    OnHuntersWin();
                    return;
                }
            }
        } else {
            // Outside a hunt the way is dropped, so they stand still.
            Way.clear();
        }
    }

    // A stalker during a hunt, and a leprechaun at any time, dies when any explorer sees it.
    if ((Is(ENTITY_STALKER) && hunt) || Is(ENTITY_LEPRECHAUN)) {
        for (PEntity e : EntitiesWith(ENTITY_EXPLORER))
            if (See(*e, *this)) {
                Dead = true;
                return;
            }
    }

    // The leprechaun hides in the nearest closed treasure.
    if (Is(ENTITY_LEPRECHAUN)) {
        if (hunt) {
            // Only closed treasures (state 0) are sought. Within 100 the leprechaun marks the
            // treasure, takes state 1, which hides its sprite, and dies; the rest of this update
            // still runs.
            PEntity t = BuildWayToNearest(*this, ENTITY_TREASURE, AlwaysCanTransit, 0);
            if (t && Distance(Pos, t->Pos) < 100) {
                t->LeprInside = true;
                State = 1;
                Dead = true;
            }
        } else {
            Way.clear();
        }
    }

    if (Is(ENTITY_STALKER | ENTITY_GARGOYLE | ENTITY_LEPRECHAUN | ENTITY_GHOST)) {
        for (PEntity s : EntitiesWith(ENTITY_SQUEAKY))
            if (s != Squeaky && Distance(Pos, s->Pos) < killDistance) {
                Squeaky = s;
                OnAlert(s->Pos);
            }
    }

    if (Is(ENTITY_EXPLORER)) {
        // The marks last for the whole explorer block, so every search in it shares one marking.
        TGargoyleMarksScope marks;
        if (State == EXPLORER_WARY) {
            const bool sees = See(*this, WaryPoint);
            // Within 200 of a point it can see, the explorer stops and looks; otherwise it walks
            // toward the point around gargoyles.
            if (sees && Distance(Pos, WaryPoint) <= 200)
                Way.clear(); // it stands and looks
            else
                FindWay(Pos, WaryPoint, &ExplorerCanTransit, Way);
            // Progress counts wary milliseconds: past 15000, or past 8000 while it sees the point,
            // the explorer turns to treasures.
            Progress += dt;
            if (Progress > 15000)
                State = EXPLORER_TREASURE;
            if (sees && Progress > 8000)
                State = EXPLORER_TREASURE;
        }
        if (State == EXPLORER_TREASURE) {
            PEntity t = BuildWayToNearest(*this, ENTITY_TREASURE, &ExplorerCanTransit, 0);
            // No closed treasure left sends it to the exit.
            if (!t) {
                State = EXPLORER_EXIT;
            } else if (Distance(Pos, t->Pos) < 70) {
                if (t->LeprInside) {
                    OnHuntersWin();
                    return;
                }
                // Opening runs at the treasure's own speed per second: at 256 and 16 ms steps each
                // step adds Round(4.096) = 4, so 999 is passed after 250 steps, 4 seconds.
                t->Progress = Round(double(int64_t(dt) * int64_t(t->NormalSpeed)) / 1000.0 +
                                    double(t->Progress));
                if (t->Progress > 999)
                    t->State = 1;
            }
        }
        if (State == EXPLORER_EXIT) {
            PEntity x = BuildWayToNearest(*this, ENTITY_EXIT, &ExplorerCanTransit, -1);
            // Exits count in any state; within KillDistance the explorer wins.
            if (x && Distance(Pos, x->Pos) < killDistance) {
                OnExplorerWin();
                return;
            }
        }
    }

    if (Is(ENTITY_EXPLORER | ENTITY_STALKER | ENTITY_GARGOYLE | ENTITY_LEPRECHAUN)) {
        size_t reached = 0;
        // Way points within 50 count as reached and are dropped, so the body aims at the first one
        // still ahead.
        while (reached < Way.size() && Distance(Way[reached], Pos) < 50)
            ++reached;
        Way.erase(Way.begin(), Way.begin() + std::ptrdiff_t(reached));
        if (!Way.empty()) {
            MoveDir = (Way.front() - Pos).Normalize();
            StepToward(Pos, Way.front(), MoveDir, Travel(dt, NormalSpeed));
        }
        TVec2f target = MoveDir;
        // A wary explorer looks at a point circling the wary point at radius 1, one turn about
        // every 63 seconds.
        if (Is(ENTITY_EXPLORER) && State == EXPLORER_WARY) {
            const double t = double(now) / 10000.0;
            target = TVec2f(float(std::cos(t) + WaryPoint.X - Pos.X),
                            float(std::sin(t) + WaryPoint.Y - Pos.Y))
                         .Normalize();
        }
        // The turn's sign follows MoveDir, also when looking at the wary point.
        double a = double(dt) * double((ViewDir - target).Length()) * 10.0 / 1000.0;
        // The turn is dt * |ViewDir - target| / 100 radians, 0.16 for dt 16 and a gap of 1; it is
        // positive when the cross product of ViewDir and MoveDir is positive, and negative
        // otherwise, also when they are aligned.
        if (!(MoveDir.Y * ViewDir.X - ViewDir.Y * MoveDir.X > 0))
            a = -a;
        const double c = std::cos(a), s = std::sin(a);
        // Normalised after the rotation so rounding does not let the length drift.
        ViewDir = TVec2f(float(c * ViewDir.X - s * ViewDir.Y), float(c * ViewDir.Y + s * ViewDir.X))
                      .Normalize();
    }

    // Ghosts float straight at the nearest explorer, through walls.
    if (Is(ENTITY_GHOST) && hunt) {
        // Nearest by straight distance, as ghosts ignore walls.
        PEntity nearest = nullptr;
        float best = 0;
        for (PEntity e : EntitiesWith(ENTITY_EXPLORER)) {
            const float d = Distance(e->Pos, Pos);
            if (!nearest || d < best) {
                nearest = e;
                best = d;
            }
        }
        if (nearest) {
            // One that could pass the explorer within the step reaches it.
            StepToward(Pos, nearest->Pos, (nearest->Pos - Pos).Normalize(),
                       Travel(dt, NormalSpeed));
            if (Distance(Pos, nearest->Pos) < killDistance) {
                OnHuntersWin();
                return;
            }
        }
    }

    LastUpdated = now;
}

void TEntity::OnRender() {
    if (Dead)
        return;
    TDraw* draw = Eng.FDraw;
    if (Is(ENTITY_MAZE) && Maze) {
        // Only the cells the window shows and their walls, in their order:
        // the picture is the same, at the cost of what is seen.
        static std::vector<int32_t> shown;
        // The static list is reused between frames. Cells are filled first and walls drawn over
        // them; every wall from LooseWalls() to the end is drawn whatever the window shows.
        shown.clear();
        TVec2f lo, hi;
        ShownWorkArea(lo, hi);
        Maze->CellsNear(lo, hi, shown);
        glColor4ub(23, 21, 0, 255);
        for (int32_t i : shown) {
            const TMazeCell& c = Maze->Cells[size_t(i)];
            const TVec2f size = c.B - c.A;
            draw->RectFilled(Rect2i(Round(c.A.X), Round(c.A.Y), Round(size.X), Round(size.Y)));
        }
        glColor4f(0.3f, 0.3f, 0.3f, 1);
        for (int32_t i : shown) {
            size_t first, last;
            Maze->WallsOf(i, first, last);
            for (size_t k = first; k < last; ++k)
                draw->Line(Maze->Walls[k].A, Maze->Walls[k].B);
        }
        for (size_t k = Maze->LooseWalls(); k < Maze->Walls.size(); ++k)
            draw->Line(Maze->Walls[k].A, Maze->Walls[k].B);
    }
    // A leprechaun in state 1 has hidden in a treasure and is not drawn.
    if (Is(ENTITY_SPRITE) && !(Is(ENTITY_LEPRECHAUN) && State == 1)) {
        glColor4ub(255, 255, 255, 255);
        // Later tests win: a treasure with the leprechaun inside shows Sprite3 even when opened.
        const TSprite* sprite = &SpriteMain;
        if (Is(ENTITY_ACTIVIZED_SPRITE) && Global.HuntActive)
            sprite = &SpriteSec;
        if (Is(ENTITY_TREASURE) && State == 1)
            sprite = &SpriteSec;
        if (Is(ENTITY_TREASURE) && LeprInside)
            sprite = &Sprite3;
        // An explorer's sprite turns with its view.
        const TVec2f dir = Is(ENTITY_EXPLORER) ? ViewDir * 64 : TVec2f(64, 0);
        Tex(draw, sprite->Tex, Pos, dir, sprite->Rect.P, sprite->Rect.S, false, false);
    }
    if (Is(ENTITY_EXPLORER)) {
        const TVec2f v = ViewDir;
        draw->BlendMode(BM_ALPHA_ADD);
        glColor4ub(255, 255, 0, 108);
        // The view cone: its tip 50 ahead and its far corners at ViewDir turned 45 degrees each
        // way, about 1414 out, drawn with additive blending; the normal blend is restored for what
        // follows.
        draw->Triangle(Pos + v * 50, Pos + TVec2f(v.X - v.Y, v.Y + v.X) * 1000,
                       Pos + TVec2f(v.X + v.Y, v.Y - v.X) * 1000);
        draw->BlendMode(BM_ALPHA);
    }
    // Shown only while opening; Progress 500 fills 200 of the 400-unit bar, which is centred on
    // the treasure and 128 below it.
    if (Is(ENTITY_TREASURE) && Progress > 0 && Progress < 1000) {
        const int32_t x = Round(Pos.X) - 200, y = Round(Pos.Y) + 128;
        glColor4f(0.1f, 0.1f, 0.5f, 1);
        draw->RectFilled(Rect2i(x, y, Round(double(Progress) * 400 / 1000), 20));
        glColor4f(0.1f, 0.1f, 0.6f, 1);
        draw->Rect(Rect2i(x, y, 400, 20));
    }
}
