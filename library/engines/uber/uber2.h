// The pooled entity world: game objects derive from TBaseEntity, live in
// fixed-size slots of 64-slot pages, hang in a tree under a root entity and
// are driven by virtual callbacks. Ids count 0 (the root), 1, 2, ... in spawn
// order and are never reused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "dimbeddedtree.h"
#include "dobjects.h"

class OEngine;
using TEngine = OEngine*;

// An entity type fits 512 bytes where pointers have 4 bytes; pointers and the
// child list double on 64-bit, so the slot grows with the pointer size.
constexpr int32_t UBER_ENTITY_MAX_SIZE = 512;
constexpr size_t UBER_ENTITY_SLOT_SIZE = size_t(UBER_ENTITY_MAX_SIZE) * sizeof(void*) / 4;
constexpr int32_t UBER_ENTITY_POOL_PAGE_SIZE = 64;

struct TBaseEntity;
using PBaseEntity = TBaseEntity*;

struct TBaseEntity : TObject, TImbeddedTree<PBaseEntity> {
    int32_t FId = 0;
    PBaseEntity FDual = nullptr;     // second slot allocated with the entity
    PBaseEntity FNextFree = nullptr; // kept for the layout; the pool links free slots itself
    TEngine FEng = nullptr;

    ~TBaseEntity() override;
    // Unlinks the entity and ends each child once; slot memory stays the pool's.
    void Done() override;
    virtual void OnSpawn() {}
    virtual void OnDie() {}
    virtual void OnUpdate() {}
    virtual void OnRender() {}
    virtual void OnTinbell() {}

    // Pre-order: this entity's OnUpdate (OnRender), then each child's subtree.
    // A callback may relink or end entities, or release the whole world: an
    // ended entity is skipped, the walk of an ended one stops without
    // touching it, and releasing another world changes nothing here.
    void Update();
    void Render();
};

// Constructs an entity type in a raw slot (zero-filled first) and returns it.
using TEntityType = PBaseEntity (*)(void* slot);
using TConstructor = TEntityType;

template <typename T> PBaseEntity EntityType(void* slot) {
    static_assert(std::is_base_of_v<TBaseEntity, T>, "an entity type derives from TBaseEntity");
    static_assert(sizeof(T) <= UBER_ENTITY_SLOT_SIZE, "the entity type does not fit a pool slot");
    static_assert(alignof(T) <= alignof(std::max_align_t), "the entity type is over-aligned");
    std::memset(slot, 0, UBER_ENTITY_SLOT_SIZE);
    return ::new (slot) T();
}

// One slot: raw storage for any entity type, or the free-list link while free.
union TEntityMax {
    TEntityMax* NextFree;
    alignas(std::max_align_t) unsigned char Bytes[UBER_ENTITY_SLOT_SIZE];
};

struct TEntityPage {
    TEntityPage* FNext = nullptr; // the page allocated before this one
    TEntityMax FEntities[UBER_ENTITY_POOL_PAGE_SIZE];
};

struct TEntityPool {
    TEntityPage FFirst;
    TEntityMax* FNext = nullptr;  // head of the free list
    TEntityPage* FPage = nullptr; // the most recently added page

    TEntityPool() = default;
    TEntityPool(const TEntityPool&) = delete;
    TEntityPool& operator=(const TEntityPool&) = delete;

    void Init();
    void AllocPage();
    // A raw slot; a new page when the free list is empty. Slots are never
    // returned one by one.
    void* Alloc();
    // Releases the pages added by AllocPage; entities are the world's to end.
    void Done();

private:
    void PushPage(TEntityPage* page);
};

struct TWorld;

// For-each over the root's direct children (not their descendants).
struct TWorldEnumerator {
    PBaseEntity Root = nullptr;
    int32_t Index = -1;
    PBaseEntity Entity = nullptr;

    bool MoveNext();
    PBaseEntity GetCurrent() const { return Entity; }
};

struct TWorld {
    TConstructor FConstructor = nullptr;
    TEngine FEng = nullptr;
    int32_t FEntityCount = 0;
    PBaseEntity FRoot = nullptr;
    TEntityPool FPool;
    int32_t FIndex = 0;

    TWorld() = default;
    TWorld(const TWorld&) = delete;
    TWorld& operator=(const TWorld&) = delete;
    ~TWorld() { Done(); }

    // Spawns the root (id 0, no parent); the next id is 1.
    void Init(TEngine engine);
    // Constructs the type in a slot under parent (the root when nil), with a
    // dual slot beside it, numbers it, links it last and runs its OnSpawn.
    PBaseEntity Spawn(TEntityType entityType, PBaseEntity parent);
    template <typename T> T* Spawn(PBaseEntity parent = nullptr) {
        return static_cast<T*>(Spawn(&EntityType<T>, parent));
    }
    // Ends every entity (each tree once, from its top, then each object's
    // destructor) and releases the pages. Walks in progress over this world
    // stop.
    void Done();

    void Update();
    void Render();
    int32_t GetCount() const { return FEntityCount; }

    TWorldEnumerator GetEnumerator() const;

    struct iterator {
        PBaseEntity Root;
        size_t Index;
        PBaseEntity operator*() const { return Root->Sub[Index]; }
        iterator& operator++() {
            ++Index;
            return *this;
        }
        // The child list is read afresh at every step.
        bool operator!=(const iterator&) const { return Root && Index < Root->Sub.size(); }
    };
    iterator begin() const { return {FRoot, 0}; }
    iterator end() const { return {FRoot, 0}; }

private:
    std::vector<PBaseEntity> FConstructed; // entities and duals, in spawn order
};

using PWorld = TWorld*;
