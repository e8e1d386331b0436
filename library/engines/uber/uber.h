// The older entity world of the examples. An entity's type is its state: the
// type is a table of operations whose pointer is the entity's first field,
// and switching type (Tinbell) swaps that pointer while the fields stay. Every
// entity lives twice, a current copy that is drawn and a next copy that the
// update writes; each step copies next over current, table included.
//
// Entity records are trivially copyable, so whole-record copies and type
// switches are plain assignments. A world stores one record type (its TEntity)
// in every slot; an entity type's operations may use the fields of any record
// that TEntity is or derives from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "dexception.h"

class OEngine;

namespace uber {

using TEngine = OEngine*;

struct TBaseEntity;
using PBaseEntity = TBaseEntity*;
struct TContainerBase;

// An entity type: its parent type, the size of the record its operations
// use, and the operations in slot order. Derived types extend the table by
// deriving from it and adding their own operations after these.
struct TEntityVmt {
    const TEntityVmt* Parent = nullptr;
    size_t InstanceSize = 0;
    const char* Name = "";
    void (*Done)(PBaseEntity self) = nullptr;
    void (*OnSpawn)(PBaseEntity self) = nullptr;
    void (*OnDie)(PBaseEntity self) = nullptr;
    void (*OnUpdate)(PBaseEntity self) = nullptr;
    void (*OnRender)(PBaseEntity self) = nullptr;
    void (*OnTinbell)(PBaseEntity self) = nullptr;
};
using TEntityType = const TEntityVmt*;

// True when type is ancestor or derives from it.
bool InheritsFrom(TEntityType type, TEntityType ancestor);

struct TBaseEntity {
    TEntityType FVmt = nullptr; // first word: the entity's type
    TContainerBase* FContainer = nullptr;
    TEngine FEng = nullptr;

    // The constructor: installs the table and nothing else.
    void Init(TEntityType type) { FVmt = type; }

    void Done() { FVmt->Done(this); }
    void OnSpawn() { FVmt->OnSpawn(this); }
    void OnDie() { FVmt->OnDie(this); }
    void OnUpdate() { FVmt->OnUpdate(this); }
    void OnRender() { FVmt->OnRender(this); }
    void OnTinbell() { FVmt->OnTinbell(this); }

    // OnTinbell as the old type, then the entity becomes newType. A type whose
    // record is larger than the current one's would reach past the entity's
    // fields, so that switch is fatal.
    void Tinbell(TEntityType newType);

    // The operations of the base type, all doing nothing; derived tables take
    // the ones they do not override from here.
    static void Nop(PBaseEntity self);
};

static_assert(std::is_trivially_copyable_v<TBaseEntity>);

inline constexpr TEntityVmt BaseEntityType = {
    .Parent = nullptr,
    .InstanceSize = sizeof(TBaseEntity),
    .Name = "TBaseEntity",
    .Done = &TBaseEntity::Nop,
    .OnSpawn = &TBaseEntity::Nop,
    .OnDie = &TBaseEntity::Nop,
    .OnUpdate = &TBaseEntity::Nop,
    .OnRender = &TBaseEntity::Nop,
    .OnTinbell = &TBaseEntity::Nop,
};

// The constructor a world uses on raw records.
using TConstructor = void (*)(PBaseEntity self, TEntityType type);
void BaseEntityInit(PBaseEntity self, TEntityType type);

// What every container shares, whatever record type its world stores.
struct TContainerBase {
    int32_t ID = 0; // 0 while free
    PBaseEntity Current = nullptr;
    PBaseEntity Next = nullptr;
    TContainerBase* Parent = nullptr;
    std::vector<TContainerBase*> Sons;
    bool Alive = false;

    // Sons first (recursively), then the current copy's OnUpdate.
    void Update();
    // The current copy's OnRender first, then the sons (recursively).
    void Render();
    // Detaches son from its old parent and appends it here.
    void AddSon(TContainerBase* son);
    // Removes every occurrence of son (the others keep their order).
    void RemoveSon(TContainerBase* son);
};

constexpr int32_t UBER_CONTAINERS_PER_PAGE = 64;

template <typename TEntity> struct TGenericWorld;

template <typename TEntity> struct TContainer : TContainerBase {
    TEntity Entities[2]; // [0] current, [1] next
    void* Page = nullptr;
    TContainer* NextFree = nullptr;

    // Sons first (recursively), then the next copy over the current one: the
    // whole record, so a type switch made on the next copy takes effect here.
    void Swap() {
        for (size_t i = 0; i < Sons.size(); ++i)
            static_cast<TContainer*>(Sons[i])->Swap();
        Entities[0] = Entities[1];
    }
};

// The world of one record type. Containers come from 64-container pages that
// stay until the world itself goes; a released container is reused first.
template <typename TEntity> struct TGenericWorld {
    static_assert(std::is_base_of_v<TBaseEntity, TEntity>, "an entity derives from TBaseEntity");
    static_assert(std::is_trivially_copyable_v<TEntity>,
                  "entity records are copied whole: they must be trivially copyable");

    using TWorldContainer = TContainer<TEntity>;
    struct TPage {
        TWorldContainer Containers[UBER_CONTAINERS_PER_PAGE];
        TPage* Prev = nullptr; // the page allocated before this one
    };

    int32_t FID = 0; // the last identifier handed out
    TConstructor FConstructor = nullptr;
    TEngine FEng = nullptr;
    TPage* FPage = nullptr;
    TWorldContainer* FNextFree = nullptr;
    std::vector<TWorldContainer*> FContainers; // every container in use
    int32_t FEntityCount = 0;
    TWorldContainer* FRoot = nullptr;
    PBaseEntity FPrevState = nullptr; // kept for the layout; no operation uses them
    PBaseEntity FNextState = nullptr;

    TGenericWorld() = default;
    TGenericWorld(const TGenericWorld&) = delete;
    TGenericWorld& operator=(const TGenericWorld&) = delete;
    // The pages live as long as the world object: entities may be reached
    // (through subscriptions) until then.
    ~TGenericWorld() {
        while (FPage) {
            TPage* prev = FPage->Prev;
            delete FPage;
            FPage = prev;
        }
    }

    // Spawns the root, a plain TBaseEntity without parent.
    void Init(TEngine engine) {
        FID = 0;
        FContainers.clear();
        FConstructor = &BaseEntityInit;
        FEng = engine;
        FEntityCount = 0;
        FRoot = nullptr;
        PBaseEntity root = Spawn(&BaseEntityType, nullptr);
        FRoot = static_cast<TWorldContainer*>(root->FContainer);
    }

    // Finalises the container list; the pages stay.
    void Done() {
        FContainers.clear();
        FContainers.shrink_to_fit();
        FRoot = nullptr;
    }

    // Builds both copies as entityType, runs OnSpawn on the current one and
    // copies it over the next; the entity hangs under parent's container
    // (the root's when parent is nil). Returns the current copy.
    PBaseEntity Spawn(TEntityType entityType, PBaseEntity parent) {
        if (entityType->InstanceSize > sizeof(TEntity))
            RaiseException(std::string("TGenericWorld.Spawn: ") + entityType->Name +
                           " does not fit the world's entity record");
        ++FEntityCount;
        TWorldContainer* c = AllocContainer();
        c->Entities[0] = TEntity{};
        c->Entities[1] = TEntity{};
        FConstructor(&c->Entities[0], entityType);
        FConstructor(&c->Entities[1], entityType);
        c->Current = &c->Entities[0];
        c->Next = &c->Entities[1];
        c->Entities[0].FEng = FEng;
        c->Entities[0].FContainer = c;
        c->Current->OnSpawn();
        c->Entities[1] = c->Entities[0];
        c->Alive = true;
        if (FRoot) {
            TContainerBase* p = parent ? parent->FContainer : FRoot;
            p->AddSon(c);
        }
        return c->Current;
    }

    // One step: swap, update, release the dead.
    void Update() {
        if (!FRoot)
            return;
        FRoot->Swap();
        FRoot->TContainerBase::Update();
        FreeContainers();
    }

    void Render() {
        if (FRoot)
            FRoot->TContainerBase::Render();
    }

    int32_t GetID() { return ++FID; }

    TWorldContainer* AllocContainer() {
        TWorldContainer* c;
        if (FNextFree) {
            c = FNextFree;
            FNextFree = c->NextFree;
        } else {
            TPage* page = new TPage;
            page->Prev = FPage;
            c = &page->Containers[0];
            c->Page = page;
            for (int32_t i = UBER_CONTAINERS_PER_PAGE - 1; i >= 1; --i) {
                page->Containers[i].Page = page;
                page->Containers[i].NextFree = FNextFree;
                FNextFree = &page->Containers[i];
            }
            FPage = page;
        }
        c->NextFree = nullptr;
        c->ID = GetID();
        FContainers.push_back(c);
        return c;
    }

    // OnDie of the current copy, then the container goes back on the free
    // list, leaves its parent and lets go of its sons (so a reused container
    // starts without any).
    void FreeContainer(TWorldContainer* c) {
        c->Current->OnDie();
        c->NextFree = FNextFree;
        FNextFree = c;
        c->ID = 0;
        c->Alive = false;
        if (c->Parent)
            c->Parent->RemoveSon(c);
        for (TContainerBase* son : c->Sons)
            if (son->Parent == c)
                son->Parent = nullptr;
        c->Sons.clear();
    }

    // Releases every container that is no longer alive; the others keep
    // their order.
    void FreeContainers() {
        size_t kept = 0;
        int32_t released = 0;
        for (size_t i = 0; i < FContainers.size(); ++i) {
            TWorldContainer* c = FContainers[i];
            if (c->Alive) {
                FContainers[kept++] = c;
                continue;
            }
            FreeContainer(c);
            ++released;
        }
        FContainers.resize(kept);
        FEntityCount -= released;
    }
};

} // namespace uber
