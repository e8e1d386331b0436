// The pooled entity world: ids, pages, the enumerator, tree moves, the end of
// a world, and walks that relink, spawn or release the world under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "uber2.h"

namespace {

std::vector<std::string> gLog;

// Records its callbacks by name; optional actions run inside the update.
struct Probe : TBaseEntity {
    std::string Name; // heap data: a world that does not destroy it leaks
    std::function<void()> OnUpdateAction;
    int Ends = 0;

    void OnUpdate() override {
        gLog.push_back("update " + Name);
        if (OnUpdateAction)
            OnUpdateAction();
    }
    void OnRender() override { gLog.push_back("render " + Name); }
    void Done() override {
        ++Ends;
        gLog.push_back("done " + Name);
        TBaseEntity::Done();
    }
    ~Probe() override { gLog.push_back("destroy " + Name); }
};

Probe* Spawn(TWorld& w, const std::string& name, PBaseEntity parent = nullptr) {
    Probe* p = w.Spawn<Probe>(parent);
    p->Name = name;
    return p;
}

std::vector<PBaseEntity> Enumerate(TWorld& w) {
    std::vector<PBaseEntity> seen;
    for (PBaseEntity e : w)
        seen.push_back(e);
    // The explicit enumerator agrees with the range form.
    TWorldEnumerator en = w.GetEnumerator();
    std::vector<PBaseEntity> explicitSeen;
    while (en.MoveNext())
        explicitSeen.push_back(en.GetCurrent());
    EXPECT_EQ(seen, explicitSeen);
    return seen;
}

class UberWorld : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        world.Init(nullptr);
    }
    void TearDown() override { world.Done(); }
    TWorld world;
};

TEST_F(UberWorld, NumbersEntitiesInSpawnOrderStartingWithTheRoot) {
    EXPECT_EQ(world.GetCount(), 1);
    ASSERT_NE(world.FRoot, nullptr);
    EXPECT_EQ(world.FRoot->FId, 0);
    EXPECT_EQ(world.FRoot->Parent, nullptr);
    Probe* a = Spawn(world, "a");
    Probe* b = Spawn(world, "b", a);
    EXPECT_EQ(a->FId, 1);
    EXPECT_EQ(b->FId, 2);
    EXPECT_EQ(a->FDual->FId, 1);
    EXPECT_EQ(b->FDual->FId, 2);
    EXPECT_NE(a->FDual, static_cast<PBaseEntity>(a));
    EXPECT_EQ(a->Parent, world.FRoot);
    EXPECT_EQ(b->Parent, a);
    EXPECT_EQ(world.GetCount(), 3);
}

TEST_F(UberWorld, ThirtyOneSpawnsFillTheFirstPageAndTheNextAddsOne) {
    for (int i = 0; i < 31; ++i)
        Spawn(world, "e" + std::to_string(i));
    // The root and 31 entities with their duals take all 64 slots.
    EXPECT_EQ(world.FPool.FPage, &world.FPool.FFirst);
    EXPECT_EQ(world.FPool.FNext, nullptr);
    Probe* next = Spawn(world, "e31");
    ASSERT_NE(world.FPool.FPage, &world.FPool.FFirst);
    EXPECT_EQ(world.FPool.FPage->FNext, &world.FPool.FFirst);
    const auto* page = reinterpret_cast<const unsigned char*>(world.FPool.FPage);
    const auto* at = reinterpret_cast<const unsigned char*>(next);
    EXPECT_TRUE(at >= page && at < page + sizeof(TEntityPage))
        << "the new entity is on the new page";
    EXPECT_EQ(next->FId, 32);
}

TEST_F(UberWorld, EnumeratorYieldsOnlyTheRootsDirectChildren) {
    EXPECT_TRUE(Enumerate(world).empty());
    Probe* a = Spawn(world, "a");
    Probe* c = Spawn(world, "c", a);
    Probe* b = Spawn(world, "b");
    EXPECT_EQ(Enumerate(world), (std::vector<PBaseEntity>{a, b}));
    // The nested one is still updated and rendered, through its parent.
    world.Update();
    world.Render();
    EXPECT_EQ(gLog, (std::vector<std::string>{"update a", "update c", "update b", "render a",
                                              "render c", "render b"}));
    (void)c;
}

TEST_F(UberWorld, LinkMovesAnEntityAndUnlinkRemovesEveryOccurrence) {
    Probe* a = Spawn(world, "a");
    Probe* b = Spawn(world, "b");
    Probe* c = Spawn(world, "c", a);
    TBaseEntity::Link(c, b);
    EXPECT_TRUE(a->Sub.empty());
    EXPECT_EQ(b->Sub, (std::vector<PBaseEntity>{c}));
    EXPECT_EQ(c->Parent, b);
    TBaseEntity::Link(c, nullptr);
    EXPECT_TRUE(b->Sub.empty());
    EXPECT_EQ(c->Parent, nullptr);
    EXPECT_EQ(Enumerate(world), (std::vector<PBaseEntity>{a, b}));

    // A list holding a child twice loses both entries, the order of the others kept.
    Probe* d = Spawn(world, "d", a);
    a->Sub = {c, d, c};
    c->Parent = a;
    TBaseEntity::Unlink(c);
    EXPECT_EQ(a->Sub, (std::vector<PBaseEntity>{d}));
}

TEST_F(UberWorld, DoneEndsEveryEntityOnceAndDestroysIt) {
    Probe* a = Spawn(world, "a");
    Spawn(world, "a1", a);
    Probe* orphan = Spawn(world, "orphan");
    Spawn(world, "orphan1", orphan);
    TBaseEntity::Link(orphan, nullptr); // out of the root's tree
    for (int i = 0; i < 40; ++i)        // onto a second page
        Spawn(world, std::string(40, 'x') + std::to_string(i), a);
    world.Done();
    for (const char* name : {"a", "a1", "orphan", "orphan1", "x...0"}) {
        std::string n = name;
        if (n == "x...0")
            n = std::string(40, 'x') + "0";
        EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "done " + n), 1) << n;
        EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "destroy " + n), 1) << n;
    }
    EXPECT_EQ(world.FRoot, nullptr);
    world.Done(); // a second release does nothing
    world.Init(nullptr);
    EXPECT_EQ(world.GetCount(), 1);
    EXPECT_EQ(Spawn(world, "again")->FId, 1);
}

TEST_F(UberWorld, WalkSurvivesChangesMadeFromInsideAnUpdate) {
    Probe* a = Spawn(world, "a");
    Probe* b = Spawn(world, "b");
    Probe* c = Spawn(world, "c");
    // a spawns many siblings (the child list grows and moves) and takes b away.
    a->OnUpdateAction = [&] {
        for (int i = 0; i < 100; ++i)
            Spawn(world, "new");
        TBaseEntity::Link(b, nullptr);
    };
    world.Update();
    EXPECT_EQ(gLog, (std::vector<std::string>{"update a", "update c"}));
    (void)c;
}

TEST_F(UberWorld, ReleasingTheWorldFromAnUpdateEndsTheWalk) {
    Probe* a = Spawn(world, "a");
    Probe* b = Spawn(world, "b", a);
    Spawn(world, "c");
    for (int i = 0; i < 70; ++i) // pages that the release frees
        Spawn(world, "filler", b);
    b->OnUpdateAction = [&] { world.Done(); };
    world.Update();
    // Nothing after b: not its children, not a's later siblings.
    ASSERT_GE(gLog.size(), 2u);
    EXPECT_EQ(gLog[0], "update a");
    EXPECT_EQ(gLog[1], "update b");
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "update c"), 0);
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "update filler"), 0);
}

TEST_F(UberWorld, ReleasingAnotherWorldOrEndingAnEntityLeavesTheRestOfTheWalk) {
    using Log = std::vector<std::string>;
    struct Case {
        const char* what;
        std::function<void(Probe* b)> inUpdateOfA;
        Log after; // update lines after a's
    };
    const Case cases[] = {
        {"another world made and released",
         [](Probe*) {
             TWorld other;
             other.Init(nullptr);
             Spawn(other, "elsewhere");
             other.Done();
         },
         {"update b", "update b1", "update c"}},
        {"another world released on another thread",
         [](Probe*) {
             std::thread([] {
                 TWorld other;
                 other.Init(nullptr);
                 for (int i = 0; i < 100; ++i)
                     Spawn(other, "elsewhere");
             }).join();
         },
         {"update b", "update b1", "update c"}},
        {"a later sibling ended: only it is skipped", [](Probe* b) { b->Done(); }, {"update c"}},
    };
    for (const Case& k : cases) {
        world.Init(nullptr);
        Probe* a = Spawn(world, "a");
        Probe* b = Spawn(world, "b");
        Spawn(world, "b1", b);
        Spawn(world, "c");
        a->OnUpdateAction = [&] { k.inUpdateOfA(b); };
        gLog.clear();
        world.Update();
        Log after;
        for (const std::string& line : gLog)
            if (line.rfind("update ", 0) == 0 && line != "update a")
                after.push_back(line);
        EXPECT_EQ(after, k.after) << k.what;
        world.Done();
    }
}

// A type near the slot's size still fits (the static_assert guards larger ones).
struct Big : TBaseEntity {
    unsigned char Payload[UBER_ENTITY_SLOT_SIZE - sizeof(TBaseEntity)];
};

TEST_F(UberWorld, SlotsHoldTypesUpToTheSlotSizeZeroFilled) {
    Big* big = world.Spawn<Big>();
    Big* next = world.Spawn<Big>();
    for (unsigned char byte : big->Payload)
        ASSERT_EQ(byte, 0);
    big->Payload[sizeof(big->Payload) - 1] = 0xAB;
    EXPECT_EQ(next->FId, 2);
    EXPECT_EQ(next->Payload[0], 0);
    EXPECT_EQ(big->FDual->FId, 1);
}

} // namespace
