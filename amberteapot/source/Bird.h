// Birds walk on the roofs, eat at the ends of their walk and die when the
// runner meets them.
#pragma once

#include <cstdint>

#include "Ground.h"
#include "SpriteManager.h"

namespace amber {

enum : uint8_t { BirdOff = 0, BirdWalking = 2, BirdEating = 4, BirdDead = 5 };

class TBird : public TSprite {
public:
    void PlaceOn(TGround* roof);
    void SetState(uint8_t state);
    void Release();
    void UpdatePosition();

    void Reset() override;
    void Render() override;
    void Update() override;

    uint8_t State = BirdOff;
    TGround* Roof = nullptr;
    TVec2f Offset;
    TVec2f Velocity;
    TSprite* SplashSprite = nullptr;
};

} // namespace amber
