// The roofs: an endless row placed one after another as they scroll away.
#pragma once

#include <cstdint>
#include <functional>

#include "Thing2d.h"

namespace amber {

// A roof drawn as a plain rectangle; it has no per-frame behaviour of its own.
class TGround : public TThing2d {
public:
    void Render() override;
    void Update() override {}
};

// Bounds on a roof's width in tiles, passed to RandomInt in Place.
constexpr int32_t kMinTiles = 3;
constexpr int32_t kMaxTiles = 20;

class TGrounds : public TThingManager {
public:
    void Create(int count, int32_t tileWidth, int32_t tileHeight, float bottomLimit, float maxRise,
                float topLimit);
    void Reset(float gap);
    void Scroll(float dx);
    void Place(TGround& roof, float gap, float top, float right);

    // Casts without checking; callers keep the index below Count().
    TGround* Roof(int32_t index) const { return static_cast<TGround*>(Thing(index)); }

    float TopLimit = 0;
    int32_t TileWidth = 0, TileHeight = 0;
    float MaxRise = 0;
    float BottomLimit = 0;
    // Called at the end of Place, so listeners see the roof's final position and size.
    std::function<void(TGround&)> OnNewRoof;
};

} // namespace amber
