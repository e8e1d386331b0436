// Map objects and their animations: each entry of a map's "objects" becomes a
// TMapaObject, a tree node that draws itself (texture, shape, debug marks,
// animation frame) and then its sub-objects, relative to its own origin.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QuorTexMan.h"
#include "djson.h"
#include "drect2i.h"
#include "dvector2i.h"

class OEngine;
class TMapa;
struct TResource;

// Frame grid of an animation texture: W frames across, H down, C frames.
struct TSpriteGrid {
    int32_t W = 1;
    int32_t H = 1;
    int32_t S = 0;
    int32_t C = 0;
};

struct TCachedFrame {
    int32_t EndT = 0; // ms from the loop start at which the frame ends
    TRect2i Sprite;   // source rectangle in texels
    PJson SetOp = nullptr;
    PJson MergeOp = nullptr;
    TTexRes Tex;
    bool HasTex = false; // false: no texture file, the frame draws nothing
};

class TJsonAnimation {
public:
    // Grid frame counts beyond this are cut: a count comes from the map file.
    static constexpr int32_t MAX_FRAMES = 4096;

    // mapa (may be null) learns the frame textures as files of the map.
    void Init(TMan* texMan, OEngine* engine, TMapa* mapa, PJson base, PJson anim, int32_t time);
    void Done();
    void CacheAnimation();
    // Cell index of the grid on a texture of the given size.
    static TRect2i ComputeSprite(int32_t index, TVec2i textureSize, const TSpriteGrid& grid);
    void Animate(int32_t dt);
    void SkipCurrentFrame();
    void DrawSprite();

    TMan* FTexMan = nullptr;
    OEngine* FEng = nullptr;
    TMapa* FMapa = nullptr;
    PJson FBase = nullptr;
    PJson FAnim = nullptr;
    int32_t FTime = 0;
    PJsonArray FFrames = nullptr;
    PJson FJsonSprite = nullptr;
    TSpriteGrid FSprite;
    int32_t FCurrentIndex = 0;
    std::vector<TCachedFrame> FCached;
    // Set when a loop of frames without positive durations wrapped: the
    // animation rests on its first frame.
    bool FResting = false;

private:
    void LoadFrameTexture(TCachedFrame& frame, const std::string& file);
    int32_t FBaseX = 0, FBaseY = 0, FBaseW = 0, FBaseH = 0;
};

enum TMapaShapeType : int32_t {
    MS_NONE = 0,
    MS_CIRCLE = 1,
    MS_TRIANGLE = 2,
    MS_RECT = 3,
    MS_POLYGON = 4,
};

class TMapaObject {
public:
    TMapaObject() = default;
    TMapaObject(TMapaObject&&) noexcept = default;
    TMapaObject& operator=(TMapaObject&&) noexcept = default;

    // Reads the description (which stays the document's) and builds the
    // animation and the sub-objects.
    void Init(TMapa* mapa, PJson description);
    void Done();
    void Render();

    TMapa* Mapa = nullptr;
    PJson Json = nullptr;
    PJson JsonAnim = nullptr;
    PJsonArray JsonSub = nullptr;
    // Only objects with an animation have one: maps hold thousands of objects.
    std::unique_ptr<TJsonAnimation> Anim;
    std::vector<TMapaObject> Sub;
    int32_t LastTime = 0;

    // What Init read from the description.
    int32_t X = 0, Y = 0;
    uint32_t Color = 0xFFFFFFFFu;
    const TResource* Texture = nullptr; // the map's resource of its texture, if loaded
    int32_t W = 0, H = 0;
    TMapaShapeType Shape = MS_NONE;
    int32_t Radius = 200;
    bool HasSprite = false;
    bool HasW = false, HasH = false;
    bool HasCoords = false;
    bool HasBounds = false;
    int32_t Bounds[4] = {};
    // "coords" of a rect or polygon; x1, y1, x2, y2, x3, y3 of a triangle.
    std::vector<int32_t> Coords;
};
