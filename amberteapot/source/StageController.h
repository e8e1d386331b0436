// Stages of the game and the switch between them with a fade through black.
#pragma once

#include <cstdint>

#include "Ravenquill.h"

namespace amber {

class TStage : public TObject {
public:
    virtual void Enter() = 0;
    virtual void Leave() = 0;
    virtual void Update() = 0;
    virtual void Frame() { Update(); }
    // Second construction step: registers the stage with the controller.
    void AfterConstruction();
};

// Builds a stage and registers it.
template <class T, class... Args> T* NewStage(Args&&... args) {
    T* stage = new T(static_cast<Args&&>(args)...);
    stage->AfterConstruction();
    return stage;
}

struct TStageFade {
    int8_t Direction = 0; // +1 darkens, -1 lightens
    float Alpha = 0;      // opacity of the black overlay
    uint8_t State = 0;    // 0 idle, 1 fading out, 2 fading in
};

void SwitchStage(TStage* stage);
void StageFrame();
void FreeStages();

// Controller state, for the stages and for tests.
TStage* CurrentStage();
TStage* NextStage();
const TStageFade& StageFade();
int32_t StageCount();

// Input that ended a stage stays with it: while latched, held keys and
// buttons count for nothing, and their releases are dropped once all are up.
void LatchInput();
bool InputLatched();

} // namespace amber
