#include "uber2.h"

namespace {

using TWalk = TTreeWalk<PBaseEntity>;

} // namespace

// ---------------------------------------------------------------------------
// TBaseEntity

TBaseEntity::~TBaseEntity() {
    TWalk::Ended(this);
}

void TBaseEntity::Done() {
    TWalk::Ended(this);
    Unlink(this);
    // Children are detached before they end, so each ends once and none has
    // to search this list to unlink itself.
    std::vector<PBaseEntity> kids;
    kids.swap(Sub);
    for (PBaseEntity c : kids) {
        if (c->Parent != this)
            continue;
        c->Parent = nullptr;
        c->Done();
    }
}

void TBaseEntity::Update() {
    TWalk walk(this);
    OnUpdate();
    if (walk.Stopped() || Sub.empty())
        return;
    walk.Take(Sub);
    for (size_t i = 0; i < walk.Count(); ++i) {
        PBaseEntity c = walk[i];
        if (c && c->Parent == this) // not moved or ended by an earlier callback
            c->Update();
        if (walk.Stopped())
            return;
    }
}

void TBaseEntity::Render() {
    TWalk walk(this);
    OnRender();
    if (walk.Stopped() || Sub.empty())
        return;
    walk.Take(Sub);
    for (size_t i = 0; i < walk.Count(); ++i) {
        PBaseEntity c = walk[i];
        if (c && c->Parent == this)
            c->Render();
        if (walk.Stopped())
            return;
    }
}

// ---------------------------------------------------------------------------
// TEntityPool

void TEntityPool::PushPage(TEntityPage* page) {
    // Pushed last to first, so a fresh page hands out its slots in order.
    for (int32_t i = UBER_ENTITY_POOL_PAGE_SIZE - 1; i >= 0; --i) {
        page->FEntities[i].NextFree = FNext;
        FNext = &page->FEntities[i];
    }
}

void TEntityPool::Init() {
    FFirst.FNext = nullptr;
    FNext = nullptr;
    FPage = &FFirst;
    PushPage(&FFirst);
}

void TEntityPool::AllocPage() {
    TEntityPage* page = new TEntityPage;
    page->FNext = FPage;
    FPage = page;
    PushPage(page);
}

void* TEntityPool::Alloc() {
    if (!FNext)
        AllocPage();
    TEntityMax* slot = FNext;
    FNext = slot->NextFree;
    return slot;
}

void TEntityPool::Done() {
    TEntityPage* page = FPage;
    while (page && page != &FFirst) {
        TEntityPage* next = page->FNext;
        delete page;
        page = next;
    }
    FPage = &FFirst;
    FNext = nullptr;
}

// ---------------------------------------------------------------------------
// TWorld

bool TWorldEnumerator::MoveNext() {
    ++Index;
    if (!Root || Index < 0 || size_t(Index) >= Root->Sub.size()) {
        Entity = nullptr;
        return false;
    }
    Entity = Root->Sub[size_t(Index)];
    return true;
}

void TWorld::Init(TEngine engine) {
    if (FRoot)
        Done();
    FConstructor = &EntityType<TBaseEntity>;
    FEng = engine;
    FPool.Init();
    FEntityCount = 0;
    FConstructed.clear();
    FRoot = nullptr;
    FIndex = 0;
    FRoot = Spawn(FConstructor, nullptr);
    FIndex = 1;
}

PBaseEntity TWorld::Spawn(TEntityType entityType, PBaseEntity parent) {
    if (!parent)
        parent = FRoot;
    ++FEntityCount;
    void* slot = FPool.Alloc();
    void* dualSlot = FPool.Alloc();
    PBaseEntity e = entityType(slot);
    // The dual is a bare base object: it only carries the id.
    PBaseEntity d = EntityType<TBaseEntity>(dualSlot);
    e->FId = FIndex;
    d->FId = FIndex;
    e->FDual = d;
    ++FIndex;
    FConstructed.push_back(e);
    FConstructed.push_back(d);
    e->FEng = FEng;
    TBaseEntity::Link(e, parent);
    e->OnSpawn();
    return e;
}

void TWorld::Done() {
    if (!FRoot)
        return;
    // Every tree ends from its top: the root's, and any an entity was moved
    // out into. Duals (no dual of their own) hang in no tree.
    std::vector<PBaseEntity> tops;
    for (PBaseEntity e : FConstructed)
        if (e->FDual && !e->Parent)
            tops.push_back(e);
    for (PBaseEntity e : tops)
        e->Done();
    for (PBaseEntity e : FConstructed)
        e->~TBaseEntity();
    FConstructed.clear();
    FConstructed.shrink_to_fit();
    FPool.Done();
    FRoot = nullptr;
    FEntityCount = 0;
}

void TWorld::Update() {
    if (FRoot)
        FRoot->Update();
}

void TWorld::Render() {
    if (FRoot)
        FRoot->Render();
}

TWorldEnumerator TWorld::GetEnumerator() const {
    TWorldEnumerator en;
    en.Root = FRoot;
    return en;
}
