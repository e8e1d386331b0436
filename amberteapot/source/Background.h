// Scrolling background layers tiled over the screen.
#pragma once

#include <cstdint>

#include "Ravenquill.h"

namespace amber {

constexpr int kMaxLayers = 5;

struct TBackgroundLayer {
    rqTexture* Texture = nullptr;
    TVec2f Velocity;
    TVec2f Offset; // texels
    TRGBA Color{255, 255, 255, 255};
};

class TBackground {
public:
    TBackground();
    ~TBackground();
    TBackground(const TBackground&) = delete;
    TBackground& operator=(const TBackground&) = delete;

    // Adds a layer from a picture file; false when all layers are taken.
    bool AddLayer(const char* file);
    void SetVelocity(TVec2f base);
    void Update();
    void Render() const;

    bool Visible = true;
    bool Active = true;
    float LimitX = 2048, LimitY = 1024;
    int LayerCount = 0;
    TBackgroundLayer Layers[kMaxLayers];
};

} // namespace amber
