// The older entity world: the double copies and the whole-record swap that
// carries type switches, the update and render order, pages, and released
// containers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dexception.h"
#include "uber.h"

namespace {

// Lines of the form "action type id", in the order the hooks ran.
std::vector<std::string> gTrace;

// Value is set by OnSpawn; Steps counts updates through the copy that ProbeUpdate writes.
struct TProbe : uber::TBaseEntity {
    int32_t Value;
    int32_t Steps;
};

TProbe* Self(uber::PBaseEntity e) {
    return static_cast<TProbe*>(e);
}

int32_t Id(uber::PBaseEntity e) {
    return e->FContainer->ID;
}

// Example line: "spawn A 2" for the first entity after the root.
void Record(const std::string& what, uber::PBaseEntity e) {
    gTrace.push_back(what + " " + e->FVmt->Name + " " + std::to_string(Id(e)));
}

void ProbeSpawn(uber::PBaseEntity e) {
    Self(e)->Value = 7;
    Record("spawn", e);
}

// Writes the next copy only: the current one shows last step's result.
void ProbeUpdate(uber::PBaseEntity e) {
    static_cast<TProbe*>(e->FContainer->Next)->Steps = Self(e)->Steps + 1;
    Record("update", e);
}

void ProbeRender(uber::PBaseEntity e) {
    Record("render", e);
}

void ProbeDie(uber::PBaseEntity e) {
    Record("die", e);
}

void ProbeTinbell(uber::PBaseEntity e) {
    Record("tinbell", e);
}

// The probe type: every hook traces, spawn sets Value, update adds 1 to Steps.
constexpr uber::TEntityVmt ProbeType = {
    .Parent = &uber::BaseEntityType,
    .InstanceSize = sizeof(TProbe),
    .Name = "A",
    .Done = &uber::TBaseEntity::Nop,
    .OnSpawn = &ProbeSpawn,
    .OnDie = &ProbeDie,
    .OnUpdate = &ProbeUpdate,
    .OnRender = &ProbeRender,
    .OnTinbell = &ProbeTinbell,
};

// The same fields, other operations: what a type switch swaps in.
void OtherUpdate(uber::PBaseEntity e) {
    static_cast<TProbe*>(e->FContainer->Next)->Steps = Self(e)->Steps + 100;
    Record("update", e);
}

// Derives from ProbeType with the same record size and differs only in OnUpdate, which adds 100;
// Tinbell can swap it in because the fields match.
constexpr uber::TEntityVmt OtherType = {
    .Parent = &ProbeType,
    .InstanceSize = sizeof(TProbe),
    .Name = "B",
    .Done = &uber::TBaseEntity::Nop,
    .OnSpawn = &ProbeSpawn,
    .OnDie = &ProbeDie,
    .OnUpdate = &OtherUpdate,
    .OnRender = &ProbeRender,
    .OnTinbell = &ProbeTinbell,
};

// Adds 32 bytes to TProbe, so it is larger than the record the world's containers are built for.
struct TBigger : TProbe {
    int64_t More[4];
};

// Every hook is Nop: only the size matters to the tests that use it.
constexpr uber::TEntityVmt BiggerType = {
    .Parent = &ProbeType,
    .InstanceSize = sizeof(TBigger),
    .Name = "Big",
    .Done = &uber::TBaseEntity::Nop,
    .OnSpawn = &uber::TBaseEntity::Nop,
    .OnDie = &uber::TBaseEntity::Nop,
    .OnUpdate = &uber::TBaseEntity::Nop,
    .OnRender = &uber::TBaseEntity::Nop,
    .OnTinbell = &uber::TBaseEntity::Nop,
};

using TWorld = uber::TGenericWorld<TProbe>;

// statement must end in the fatal report of message.
#define EXPECT_FATAL(statement, message)                                                           \
    do {                                                                                           \
        TFatalTrap trap;                                                                           \
        try {                                                                                      \
            statement;                                                                             \
            ADD_FAILURE() << "not fatal: " #statement;                                             \
        } catch (const EFatalError& e) {                                                           \
            EXPECT_EQ(e.Message(), message);                                                       \
        }                                                                                          \
    } while (false)

// Each test starts a fresh world, with no engine, and an empty trace.
class OlderWorld : public testing::Test {
protected:
    void SetUp() override {
        gTrace.clear();
        world.Init(nullptr);
    }
    TProbe* Spawn(uber::TEntityType type = &ProbeType, uber::PBaseEntity parent = nullptr) {
        return Self(world.Spawn(type, parent));
    }
    TWorld world;
};

// The root takes ID 1 and counts in FEntityCount; spawns with no parent hang under the root and
// get IDs from 2.
TEST_F(OlderWorld, StartsWithAPlainRootAndNumbersFromOne) {
    ASSERT_NE(world.FRoot, nullptr);
    EXPECT_EQ(world.FRoot->ID, 1);
    EXPECT_EQ(world.FRoot->Current->FVmt, &uber::BaseEntityType);
    EXPECT_EQ(world.FRoot->Parent, nullptr);
    EXPECT_EQ(world.FEntityCount, 1);
    TProbe* a = Spawn();
    TProbe* b = Spawn();
    EXPECT_EQ(Id(a), 2);
    EXPECT_EQ(Id(b), 3);
    EXPECT_EQ(world.FEntityCount, 3);
    EXPECT_EQ(world.FRoot->Sons,
              (std::vector<uber::TContainerBase*>{a->FContainer, b->FContainer}));
}

TEST_F(OlderWorld, SpawnBuildsBothCopiesAndCopiesTheSpawnedOneOverTheNext) {
    TProbe* a = Spawn();
    uber::TContainerBase* c = a->FContainer;
    EXPECT_EQ(c->Current, a);
    EXPECT_TRUE(c->Alive);
    const TProbe* next = Self(c->Next);
    EXPECT_NE(next, a);
    // OnSpawn ran once, on the current copy, and the next copy took its result.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"spawn A 2"}));
    EXPECT_EQ(next->FVmt, &ProbeType);
    EXPECT_EQ(next->Value, 7);
    EXPECT_EQ(next->FContainer, c);
}

// The tree is 2 and 6 under the root, 3 and 4 under 2, and 5 under 4; update walks it children
// first (3, 5, 4, 2, 6) and render parents first (2, 3, 4, 5, 6).
TEST_F(OlderWorld, ChildrenUpdateBeforeTheirParentAndRenderAfterIt) {
    TProbe* a = Spawn();
    Spawn(&ProbeType, a);             // 3
    TProbe* c = Spawn(&ProbeType, a); // 4
    Spawn(&ProbeType, c);             // 5
    Spawn();                          // 6
    gTrace.clear();
    world.Update();
    EXPECT_EQ(gTrace, (std::vector<std::string>{"update A 3", "update A 5", "update A 4",
                                                "update A 2", "update A 6"}));
    gTrace.clear();
    world.Render();
    EXPECT_EQ(gTrace, (std::vector<std::string>{"render A 2", "render A 3", "render A 4",
                                                "render A 5", "render A 6"}));
}

TEST_F(OlderWorld, TheCurrentCopyIsOneStepBehindTheUpdate) {
    TProbe* a = Spawn();
    for (int32_t step = 1; step <= 3; ++step) {
        world.Update();
        // After n updates the current copy holds n - 1 and the next copy n: for n = 3, they hold 2
        // and 3.
        EXPECT_EQ(a->Steps, step - 1);
        EXPECT_EQ(Self(a->FContainer->Next)->Steps, step);
    }
}

TEST_F(OlderWorld, ATypeSwitchOnTheNextCopyShowsFromTheNextSwap) {
    TProbe* a = Spawn();
    uber::PBaseEntity next = a->FContainer->Next;
    gTrace.clear();
    next->Tinbell(&OtherType);
    // OnTinbell ran as the old type; the fields stayed.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"tinbell A 2"}));
    EXPECT_EQ(next->FVmt, &OtherType);
    EXPECT_EQ(Self(next)->Value, 7);
    EXPECT_EQ(a->FVmt, &ProbeType);

    gTrace.clear();
    world.Update(); // swap carries the table: this update already runs as B
    EXPECT_EQ(a->FVmt, &OtherType);
    // The update traced as B, and B's update wrote the next copy's Steps as 0 + 100.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"update B 2"}));
    EXPECT_EQ(Self(next)->Steps, 100);
}

TEST_F(OlderWorld, TheLastSwitchWithinAStepWins) {
    TProbe* a = Spawn();
    uber::PBaseEntity next = a->FContainer->Next;
    next->Tinbell(&OtherType);
    next->Tinbell(&ProbeType);
    world.Update();
    // The second Tinbell overrides the first, so the update runs ProbeUpdate and Steps becomes 0 +
    // 1.
    EXPECT_EQ(a->FVmt, &ProbeType);
    EXPECT_EQ(Self(next)->Steps, 1);
}

TEST_F(OlderWorld, EntitiesThatDoNotFitAreRefused) {
    // Spawn refuses a type whose InstanceSize is larger than the world's record.
    EXPECT_FATAL(Spawn(&BiggerType),
                 "TGenericWorld.Spawn: Big does not fit the world's entity record");
    TProbe* a = Spawn();
    EXPECT_FATAL(a->FContainer->Next->Tinbell(&BiggerType),
                 "TBaseEntity.Tinbell: Big has more fields than A");
    // The refused Tinbell leaves the next copy's type as it was.
    EXPECT_EQ(a->FContainer->Next->FVmt, &ProbeType);
}

// A page holds 64 containers: with the root and 63 entities FNextFree is empty, so the 65th goes
// to a new page linked back to the first through Prev.
TEST_F(OlderWorld, ASixtyFifthContainerTakesASecondPage) {
    // The root and 63 entities fill the first page.
    std::vector<TProbe*> spawned;
    for (int i = 0; i < 63; ++i)
        spawned.push_back(Spawn());
    auto* first = static_cast<TWorld::TPage*>(world.FRoot->Page);
    EXPECT_EQ(world.FPage, first);
    EXPECT_EQ(world.FNextFree, nullptr);
    TProbe* extra = Spawn();
    auto* c = static_cast<TWorld::TWorldContainer*>(extra->FContainer);
    EXPECT_NE(c->Page, first);
    EXPECT_EQ(world.FPage, c->Page);
    EXPECT_EQ(world.FPage->Prev, first);
    EXPECT_EQ(Id(extra), 65);
    EXPECT_EQ(world.FEntityCount, 65);
}

TEST_F(OlderWorld, ReleasedContainersDieLeaveTheTreeAndAreReusedFirst) {
    TProbe* a = Spawn();
    TProbe* b = Spawn();
    TProbe* son = Spawn(&ProbeType, b);
    auto* cb = static_cast<TWorld::TWorldContainer*>(b->FContainer);
    // Clearing Alive marks the container for release at the next Update.
    cb->Alive = false;
    gTrace.clear();
    world.Update();
    // The release runs OnDie, zeroes the ID and drops the count from 4 to 3.
    EXPECT_EQ(gTrace.back(), "die A 3");
    EXPECT_EQ(cb->ID, 0);
    EXPECT_EQ(world.FEntityCount, 3);
    EXPECT_EQ(world.FRoot->Sons, (std::vector<uber::TContainerBase*>{a->FContainer}));
    EXPECT_EQ(std::count(world.FContainers.begin(), world.FContainers.end(), cb), 0);
    // Its son no longer hangs under it, so the reused container starts bare.
    EXPECT_EQ(son->FContainer->Parent, nullptr);

    TProbe* reborn = Spawn();
    EXPECT_EQ(reborn->FContainer, cb);
    // The reused container gets a new ID, 5, not its old 3.
    EXPECT_EQ(Id(reborn), 5);
    EXPECT_TRUE(cb->Sons.empty());
    // Reuse took no new page, so the world still has one page.
    EXPECT_EQ(world.FPage->Prev, nullptr);
}

TEST(OlderWorldContainers, AddSonMovesAndRemoveSonDropsEveryOccurrence) {
    uber::TContainerBase p, q, s, t;
    // AddSon takes s out of its old parent's list, so p keeps only t.
    p.AddSon(&s);
    p.AddSon(&t);
    q.AddSon(&s);
    EXPECT_EQ(p.Sons, (std::vector<uber::TContainerBase*>{&t}));
    EXPECT_EQ(s.Parent, &q);
    q.Sons = {&s, &t, &s};
    // RemoveSon drops every copy of s from the list and clears its Parent.
    q.RemoveSon(&s);
    EXPECT_EQ(q.Sons, (std::vector<uber::TContainerBase*>{&t}));
    EXPECT_EQ(s.Parent, nullptr);
}

TEST(OlderWorldTypes, InheritsFromFollowsTheParentChain) {
    // InheritsFrom is true for the type itself and for every type up its Parent chain, never down
    // it or across to a sibling.
    EXPECT_TRUE(uber::InheritsFrom(&OtherType, &OtherType));
    EXPECT_TRUE(uber::InheritsFrom(&OtherType, &ProbeType));
    EXPECT_TRUE(uber::InheritsFrom(&OtherType, &uber::BaseEntityType));
    EXPECT_FALSE(uber::InheritsFrom(&ProbeType, &OtherType));
    EXPECT_FALSE(uber::InheritsFrom(&BiggerType, &OtherType));
}

} // namespace
