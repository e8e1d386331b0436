// The splash: a picture for three seconds or until a key or button.
#pragma once

#include <cstdint>

#include "StageController.h"

namespace amber {

constexpr uint32_t kSplashMs = 3000;

class TSplashStage : public TStage {
public:
    void Enter() override;
    void Leave() override;
    void Update() override;
    void Frame() override;
    void Finish();

    uint32_t StartTime = 0;
    rqTexture* Logo = nullptr;
};

} // namespace amber
