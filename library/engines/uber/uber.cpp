/*
 * Implements type checks, type switching and the container tree of the entity world. InheritsFrom
 * walks the Parent chain, Tinbell swaps the table pointer after a size check, and containers
 * update their sons before themselves but render themselves before their sons.
 */
#include "uber.h"

#include <algorithm>

namespace uber {

bool InheritsFrom(TEntityType type, TEntityType ancestor) {
    // The walk ends at the base type, whose Parent is null, so an unrelated type returns false.
    for (; type; type = type->Parent)
        if (type == ancestor)
            return true;
    return false;
}

void TBaseEntity::Nop(PBaseEntity) {}

void TBaseEntity::Tinbell(TEntityType newType) {
    if (newType->InstanceSize > FVmt->InstanceSize)
        RaiseException(std::string("TBaseEntity.Tinbell: ") + newType->Name +
                       " has more fields than " + FVmt->Name);
    OnTinbell();
    FVmt = newType;
}

void BaseEntityInit(PBaseEntity self, TEntityType type) {
    self->Init(type);
}

// By index with the size read afresh: a callback may spawn (append a son)
// without invalidating the walk.
void TContainerBase::Update() {
    for (size_t i = 0; i < Sons.size(); ++i)
        Sons[i]->Update();
    Current->OnUpdate();
}

void TContainerBase::Render() {
    Current->OnRender();
    for (size_t i = 0; i < Sons.size(); ++i)
        Sons[i]->Render();
}

void TContainerBase::AddSon(TContainerBase* son) {
    // Detaching first keeps a son in only one list; adding a son to its own parent moves it to the
    // end.
    if (son->Parent)
        son->Parent->RemoveSon(son);
    son->Parent = this;
    Sons.push_back(son);
}

void TContainerBase::RemoveSon(TContainerBase* son) {
    Sons.erase(std::remove(Sons.begin(), Sons.end(), son), Sons.end());
    son->Parent = nullptr;
}

} // namespace uber
