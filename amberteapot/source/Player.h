// The runner: stays at a fixed x, runs, jumps, glides, falls and dies.
#pragma once

#include <cstdint>
#include <functional>

#include "Ground.h"
#include "SpriteManager.h"

namespace amber {

enum : uint8_t {
    PlayerRunning = 1,
    PlayerJumping = 2,
    PlayerFalling = 3,
    PlayerGliding = 4,
    PlayerDead = 5
};

class TPlayer : public TSprite {
public:
    // Starts a run (not the thing's construction reset).
    void ResetRun();
    void SetState(uint8_t state);
    void SetGround(TGround* roof);
    bool OnGround() const { return Ground != nullptr; }
    void Jump();
    void Update() override;

    float Acceleration = 250;
    float Speed = 100;
    float VerticalSpeed = 350;
    float Distance = 0;
    uint8_t State = 0;
    uint32_t StepTime = 0;
    bool StepUp = false;
    bool LandingFlip = false;
    uint16_t StepChannel = kNoSound;
    TGround* Ground = nullptr;
    TGround* LastGround = nullptr;
    TGround* LeftRoof = nullptr;
    int32_t RoofCount = 0;
    std::function<void(TPlayer&, uint8_t)> OnStateChange;
    // Asked before a fall below the screen ends the run: true when the last
    // step passed a roof's top, which the next landing test takes.
    std::function<bool(const TPlayer&)> LandingAhead;

private:
    void EmitDust();
};

} // namespace amber
