/*
 * Holds up to kMaxLayers picture layers, each tiled over the whole screen and shifted by its own
 * offset. SetVelocity derives every layer's speed from one base velocity, Update adds velocity
 * times DeltaTime to each offset, and Render draws from the last layer to the first, so Layers[0]
 * ends up drawn last.
 */
#include "Background.h"

#include <GL/gl.h>

#include <cmath>

#include "Program.h"

namespace amber {

TBackground::TBackground() {
    AddLayer("data\\texture\\background-01.png");
    AddLayer("data\\texture\\background-00.png");
    // This equals the default LimitX and LimitY; Update clears an offset only when its size
    // exceeds the limit, so this start is kept.
    Layers[1].Offset = {2048, 1024};
}

TBackground::~TBackground() {
    for (int i = 0; i < LayerCount; ++i)
        rqTextureUnload(Layers[i].Texture);
}

bool TBackground::AddLayer(const char* file) {
    if (LayerCount == kMaxLayers)
        return false;
    TBackgroundLayer& layer = Layers[LayerCount++];
    layer = TBackgroundLayer{};
    layer.Texture = rqTextureLoad(nullptr, file, 1, 0);
    layer.Color = ColorToRGBA(-1);
    return true;
}

void TBackground::SetVelocity(TVec2f base) {
    // k counts up from the last layer, so each layer gets base × (1 − 0.1k): with two layers and
    // base (40, 0), Layers[1] gets (40, 0) and Layers[0] gets (36, 0).
    for (int i = LayerCount - 1, k = 0; i >= 0; --i, ++k)
        Layers[i].Velocity = Vec2Sub(base, Vec2Scale(base, k * 0.1f));
}

void TBackground::Update() {
    if (!Active)
        return;
    const float dt = static_cast<float>(DeltaTime);
    for (int i = LayerCount - 1; i >= 0; --i) {
        TBackgroundLayer& layer = Layers[i];
        layer.Offset = Vec2Add(layer.Offset, Vec2Scale(layer.Velocity, dt));
        // Past the limit in either direction the offset restarts at zero.
        if (std::fabs(layer.Offset.x) > LimitX)
            layer.Offset.x = 0;
        if (std::fabs(layer.Offset.y) > LimitY)
            layer.Offset.y = 0;
    }
}

void TBackground::Render() const {
    if (!Visible)
        return;
    rqGLSetBlend(1);
    for (int i = LayerCount - 1; i >= 0; --i) {
        const TBackgroundLayer& layer = Layers[i];
        if (!layer.Texture)
            continue;
        glColor4ub(layer.Color.r, layer.Color.g, layer.Color.b, layer.Color.a);
        rqGLTexEnable(layer.Texture);
        glPushMatrix();
        rqGLDrawTile(layer.Texture, 0, 0, ScreenWidth, ScreenHeight, layer.Offset.x,
                     layer.Offset.y);
        glPopMatrix();
    }
}

} // namespace amber
