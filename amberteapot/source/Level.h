// The world the runner crosses: background, roofs and the birds on them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Background.h"
#include "Bird.h"
#include "Ground.h"

namespace amber {

class TPlayer;

constexpr int32_t kMaxBirds = 50;

class TLevel {
public:
    TLevel(TSpriteManager* spriteManager, float cameraThreshold);
    ~TLevel();
    TLevel(const TLevel&) = delete;
    TLevel& operator=(const TLevel&) = delete;

    void Reset();
    void Update(float speed);
    void RenderBackground() const { Backdrop.Render(); }
    void RenderRoofs() { Grounds.Render(); }
    void CheckBirds(const TPlayer& player);
    TBird* GetFreeBird();
    void ReleaseBirds(const TGround* roof);
    void OnNewRoof(TGround& roof);

    TBackground Backdrop;
    TGrounds Grounds;
    float CameraThreshold;
    int32_t BirdsCreated = 0;
    TSpriteManager* SpriteManager;
    // The birds in the order the sprite manager holds them (it owns them).
    std::vector<TBird*> Birds;
};

} // namespace amber
