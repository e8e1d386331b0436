#include "Thing2d.h"

namespace amber {

// Things may be added while the list is walked (a burst, a splash): the
// count is read again on every step.
void TThingManager::Render() {
    if (!Visible)
        return;
    for (int32_t i = 0; i < Things.Count(); ++i)
        if (TThing2d* t = Thing(i); t->Visible)
            t->Render();
}

void TThingManager::Update() {
    if (!Active)
        return;
    for (int32_t i = 0; i < Things.Count(); ++i)
        if (TThing2d* t = Thing(i); t->Active)
            t->Update();
}

void TThingManager::SetActive(bool value) {
    if (value == Active)
        return;
    Active = value;
    for (int32_t i = 0; i < Things.Count(); ++i)
        Thing(i)->SetActive(value);
}

} // namespace amber
