/*
 * Builds and draws the objects of a loaded map. TMapaObject::Init reads an object's description:
 * its position, color, a texture looked up in the map's resources, shape and bounds, an optional
 * animation from the map's animations, and its sub-objects, recursively. Render draws inside a
 * matrix pushed and translated to the object's position, then draws the children inside that same
 * matrix, so their coordinates are relative to it. TJsonAnimation loads one texture and sprite
 * rectangle per frame when it is created. Animate then moves through the frames by the engine time
 * between renders, wrapping at the end.
 */
#include "dmapaobject.h"

#include <GL/gl.h>

#include <algorithm>
#include <memory>

#include "DControl.h"
#include "DDraw.h"
#include "DDrawViewer.h"
#include "Quor.h"
#include "dcolors.h"
#include "dexception.h"
#include "djsonmerge.h"
#include "dmapa.h"
#include "dstreamfile.h"

namespace {

// Sums of frame times wrap in 32 bits like the engine clock instead of
// overflowing.
int32_t AddWrap(int32_t a, int32_t b) {
    // The addition is done in unsigned arithmetic, so the wrap is defined behavior. For example,
    // 2147483647 + 1 gives -2147483648.
    return int32_t(uint32_t(a) + uint32_t(b));
}

// The first key wins over the second, and the fallback is used when neither is present. Objects
// prefer "texture", animations "tex".
std::string TextureOf(PJson json, const char* first, const char* second,
                      const std::string& fallback) {
    std::string name;
    if (json->Find(first, name) || json->Find(second, name))
        return name;
    return fallback;
}

} // namespace

// ---------------------------------------------------------------------------
// TJsonAnimation

void TJsonAnimation::Init(TMan* texMan, OEngine* engine, TMapa* mapa, PJson base, PJson anim,
                          int32_t time) {
    FTexMan = texMan;
    FEng = engine;
    FMapa = mapa;
    FBase = base;
    FAnim = anim;
    FTime = time;
    FCurrentIndex = 0;
    FResting = false;
    // The base position and size are read once here; later changes to the base description are not
    // seen.
    FBaseX = base->Get("x", 0);
    FBaseY = base->Get("y", 0);
    FBaseW = base->Get("w", 0);
    FBaseH = base->Get("h", 0);
    CacheAnimation();
}

void TJsonAnimation::Done() {
    // Releases every frame texture; CacheAnimation calls this first, so recaching starts from
    // empty.
    for (TCachedFrame& f : FCached)
        f.Tex.Done();
    FCached.clear();
}

// Grid sizes below 1 count as 1. Example: a 256x128 texture on a 4x2 grid gives 64x64 cells, and
// index 5 is column 1, row 1, the rectangle (64, 64, 64, 64).
TRect2i TJsonAnimation::ComputeSprite(int32_t index, TVec2i textureSize, const TSpriteGrid& grid) {
    const int32_t w = std::max(grid.W, 1), h = std::max(grid.H, 1);
    const int32_t cw = textureSize.X / w, ch = textureSize.Y / h;
    return Rect2i((index % w) * cw, (index / w) * ch, cw, ch);
}

// The texture is initialized even when there is no name, so every frame has a texture object to
// release. A missing file is reported and the frame stays without a texture. Without a map, a
// broken image raises a fatal report directly.
void TJsonAnimation::LoadFrameTexture(TCachedFrame& frame, const std::string& file) {
    frame.Tex.Init(FTexMan, FEng);
    if (file.empty())
        return;
    if (FMapa)
        FMapa->AddDepending(file);
    if (GetFileStamp(file) < 0) {
        if (FMapa)
            FMapa->ReportMissing(file);
        return;
    }
    if (!FMapa) {
        RequireRegularFile(file);
        frame.Tex.UploadFile(file, true);
        frame.HasTex = frame.Tex.Value.Id != 0;
        return;
    }
    // A broken image ends the first load; during a reload it is survived like a
    // broken map file (the frame goes without its texture) and reported once the
    // files have settled, as it may have been read half-written.
    std::string failure;
    {
        TFatalTrap trap;
        try {
            RequireRegularFile(file);
            frame.Tex.UploadFile(file, true);
            frame.HasTex = frame.Tex.Value.Id != 0;
            return;
        } catch (const EFatalError& e) {
            failure = e.Message();
        }
    }
    // On the first load, a broken image is fatal; once a map has loaded, it is only noted.
    if (!FMapa->FLoaded)
        TMapa::RaiseFailure(file, failure);
    FMapa->NoteFailure(file, failure);
}

// Without "frames", the animation is a sprite sheet of C frames, each lasting dt, with frame i
// drawn from cell i of the grid on the animation's texture. With "frames", each entry describes
// its own frame. EndT is the time at which a frame ends, counted from the start; for example, dt
// 100 on a sheet of three frames gives 100, 200 and 300.
void TJsonAnimation::CacheAnimation() {
    Done();
    FFrames = FAnim->Get("frames", EmptyJsonArray());
    const std::string animTex = TextureOf(FAnim, "tex", "texture", "");
    const int32_t dt = FAnim->Get("dt", 0);

    FSprite = TSpriteGrid{};
    FJsonSprite = nullptr;
    if (FAnim->Find("sprite", FJsonSprite)) {
        FSprite.W = std::max(FJsonSprite->Get("w", 1), 1);
        FSprite.H = std::max(FJsonSprite->Get("h", 1), 1);
        FSprite.S = FJsonSprite->Get("s", 0);
        const int32_t f = FJsonSprite->Get("f", FSprite.S);
        // The count defaults to f minus s, computed in 64 bits; for example, s 2 and f 10 give 8.
        FSprite.C = FJsonSprite->Get("c", int32_t(int64_t(f) - FSprite.S));
    }

    PJsonArray frames = nullptr;
    if (!FAnim->Find("frames", frames)) {
        // A negative count gives no frames, and a count above MAX_FRAMES is cut to it.
        const int32_t count = std::clamp(FSprite.C, 0, MAX_FRAMES);
        FCached.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            TCachedFrame& frame = FCached[size_t(i)];
            frame.EndT = int32_t(int64_t(i + 1) * dt);
            LoadFrameTexture(frame, animTex);
            frame.Sprite =
                ComputeSprite(i, {frame.Tex.Value.Width, frame.Tex.Value.Height}, FSprite);
        }
        return;
    }

    FCached.resize(size_t(frames->Length()));
    for (int32_t i = 0; i < frames->Length(); ++i) {
        TCachedFrame& frame = FCached[size_t(i)];
        PJson desc = frames->Get(i, EmptyJson());
        const int32_t frameDt = desc->Get("dt", dt);
        // Example: with a default dt of 100 and frames of dt 50 and then none, the end times are
        // 50 and 150.
        frame.EndT = i == 0 ? frameDt : AddWrap(FCached[size_t(i - 1)].EndT, frameDt);
        int32_t t = 0;
        // A "t" on frame i sets the end of the previous frame; a "t" on frame 0 is ignored.
        if (i > 0 && desc->Find("t", t))
            FCached[size_t(i - 1)].EndT = t;
        frame.SetOp = desc->Get("set", PJson(nullptr));
        frame.MergeOp = desc->Get("merge", PJson(nullptr));
        LoadFrameTexture(frame, TextureOf(desc, "tex", "texture", animTex));
        PJson sprite = nullptr;
        // "r" gives an explicit rectangle as x, y, w, h; otherwise the frame uses cell f of the
        // animation's grid.
        if (desc->Find("sprite", sprite)) {
            PJsonArray r = nullptr;
            if (sprite->Find("r", r))
                frame.Sprite = Rect2i(r->Get(0, 0), r->Get(1, 0), r->Get(2, 0), r->Get(3, 0));
            else
                frame.Sprite = ComputeSprite(
                    sprite->Get("f", 0), {frame.Tex.Value.Width, frame.Tex.Value.Height}, FSprite);
        }
    }
}

// Does nothing while resting, or for a non-positive step once time has started. A first call with
// a step of 0 still runs the loop, which skips frames that end at 0. Example: with end times 100,
// 200 and 300, a time of 250 leaves frame 2 current; at 350 the time wraps to 50 and frame 0 is
// current.
void TJsonAnimation::Animate(int32_t dt) {
    if (FResting || (FTime > 0 && dt <= 0))
        return;
    FTime = AddWrap(FTime, dt);
    while (!FResting && FCurrentIndex < int32_t(FCached.size()) &&
           FTime >= FCached[size_t(FCurrentIndex)].EndT)
        SkipCurrentFrame();
}

void TJsonAnimation::SkipCurrentFrame() {
    if (FCurrentIndex + 1 < int32_t(FCached.size())) {
        ++FCurrentIndex;
        return;
    }
    const int32_t last = FCached.empty() ? 0 : FCached.back().EndT;
    if (last > 0) {
        // Keeps the time past the end. For example, 350 % 300 gives 50.
        FTime %= last;
    } else {
        // Without positive durations the loop would spin for ever: rest on frame 0.
        FTime = 0;
        FResting = true;
    }
    FCurrentIndex = 0;
}

void TJsonAnimation::DrawSprite() {
    // An animation without frames draws nothing.
    if (FCurrentIndex < 0 || FCurrentIndex >= int32_t(FCached.size()))
        return;
    const TCachedFrame& frame = FCached[size_t(FCurrentIndex)];
    if (!frame.HasTex)
        return;
    // The frame is placed by the object's position again inside the object's
    // own frame, as maps made for this viewer expect.
    DrawTex(FEng ? FEng->FDraw : nullptr, frame.Tex.Value, TVec2f(float(FBaseX), float(FBaseY)),
            TVec2f(float(FBaseW), float(FBaseH)), frame.Sprite.P, frame.Sprite.S);
}

// ---------------------------------------------------------------------------
// TMapaObject

void TMapaObject::Init(TMapa* mapa, PJson description) {
    // Every field is reset, so an object can be initialized again.
    Mapa = mapa;
    Json = description;
    JsonAnim = nullptr;
    JsonSub = nullptr;
    LastTime = 0;
    Sub.clear();

    X = Json->Get("x", 0);
    Y = Json->Get("y", 0);
    Color = StrToColor(Json->Get("color", "FFFFFFFF"));
    const std::string texName = TextureOf(Json, "texture", "tex", "");
    Texture = nullptr;
    TResource* res = nullptr;
    // A texture that failed to load (no image format took it) is no texture.
    if (!texName.empty() && Mapa->FResources.FindPlace(texName, res) && !res->Missing &&
        res->Texture.Id != 0)
        Texture = res;
    PJson sprite = nullptr;
    // Only the presence of "sprite" is used here; it makes Render draw the texture as a quad.
    HasSprite = Json->Find("sprite", sprite);
    HasW = Json->Find("w", W);
    HasH = Json->Find("h", H);
    // Without w or h, Render uses the texture's own width or height.
    if (!HasW)
        W = 0;
    if (!HasH)
        H = 0;

    Shape = MS_NONE;
    HasCoords = false;
    Coords.clear();
    PJson shape = nullptr;
    if (Json->Find("shape", shape)) {
        const std::string type = shape->Get("type", "");
        PJsonArray coords = nullptr;
        // "coords" is read for any shape; a triangle then replaces them with its six x1 to y3
        // values.
        if (shape->Find("coords", coords)) {
            HasCoords = true;
            Coords.reserve(size_t(coords->Length()));
            for (int32_t i = 0; i < coords->Length(); ++i)
                Coords.push_back(coords->Get(i, 0));
        }
        if (type == "circle") {
            Shape = MS_CIRCLE;
            Radius = shape->Get("radius", 200);
        } else if (type == "triangle") {
            Shape = MS_TRIANGLE;
            static const char* const KEYS[6] = {"x1", "y1", "x2", "y2", "x3", "y3"};
            Coords.assign(6, 0);
            for (int k = 0; k < 6; ++k)
                Coords[size_t(k)] = shape->Get(KEYS[k], 0);
        } else if (type == "rect") {
            Shape = MS_RECT;
        } else if (type == "polygon") {
            Shape = MS_POLYGON;
        }
    }

    PJsonArray bounds = nullptr;
    HasBounds = Json->Find("bounds", bounds);
    // Render treats the four values as x1, y1, x2 and y2 in the map's coordinates. Missing entries
    // are read as 0.
    if (HasBounds)
        for (int k = 0; k < 4; ++k)
            Bounds[k] = bounds->Get(k, 0);

    Mapa->Log("ANIM");
    std::string anim;
    // An animation is made only when the object's name is found among the map's animations; it
    // starts at time 0.
    if (Json->Find("anim", anim) && Mapa->FAnimations && Mapa->FAnimations->Find(anim, JsonAnim)) {
        Anim = std::make_unique<TJsonAnimation>();
        Anim->Init(&Mapa->TexMan, Mapa->FEng, Mapa, Json, JsonAnim, 0);
    } else {
        JsonAnim = nullptr;
    }

    Mapa->Log("SUB");
    // Each child is initialized recursively with the same map, and a missing entry gets the empty
    // object.
    if (Json->Find("sub", JsonSub)) {
        Sub.resize(size_t(JsonSub->Length()));
        for (int32_t i = 0; i < JsonSub->Length(); ++i)
            Sub[size_t(i)].Init(Mapa, JsonSub->Get(i, EmptyJson()));
    }
    Mapa->Log("begin with  do begin  end; end DONE");
}

void TMapaObject::Done() {
    if (Anim)
        Anim->Done();
    Anim.reset();
    for (TMapaObject& s : Sub)
        s.Done();
    Sub.clear();
}

// The steps run in this order: translate, set the color, bind the texture, draw the textured quad,
// draw the shape (the texture stays bound), draw the F4 overlay, advance and draw the animation,
// unbind, then render the children. The children inherit the translation and are rendered after
// the texture is unbound.
void TMapaObject::Render() {
    OEngine* eng = Mapa->FEng;
    TDraw* draw = eng ? eng->FDraw : nullptr;
    PushMatrix(draw);
    Translate(draw, TVec2f(float(X), float(Y)));
    glColor4ub(GetRed(Color), GetGreen(Color), GetBlue(Color), GetAlpha(Color));

    const TGraphTex* tex = Texture ? &Texture->Texture : nullptr;
    if (tex)
        BindTex(draw, *tex);
    if (tex && HasSprite) {
        const float w = float(HasW ? W : tex->Width), h = float(HasH ? H : tex->Height);
        Tex(draw, *tex, TVec2f(w / 2, h / 2), TVec2f(w, h));
    }

    switch (Shape) {
    case MS_CIRCLE:
        CircleFilled(draw, TVec2f(0, 0), float(Radius));
        break;
    case MS_TRIANGLE:
        Triangle(draw, float(Coords[0]), float(Coords[1]), float(Coords[2]), float(Coords[3]),
                 float(Coords[4]), float(Coords[5]));
        break;
    case MS_RECT:
        // A rectangle on a textured object draws nothing beyond the texture.
        if (tex)
            break;
        // Missing coordinates count as 0. Example: coords [10, 20, 50, 60] give a rectangle at
        // (10, 20) of size 40x40.
        if (HasCoords) {
            const int32_t x1 = Coords.size() > 0 ? Coords[0] : 0;
            const int32_t y1 = Coords.size() > 1 ? Coords[1] : 0;
            const int32_t x2 = Coords.size() > 2 ? Coords[2] : 0;
            const int32_t y2 = Coords.size() > 3 ? Coords[3] : 0;
            draw->RectFilled(Rect2i(x1, y1, x2 - x1, y2 - y1));
        } else {
            draw->RectFilled(Rect2i(0, 0, W, H));
        }
        break;
    case MS_POLYGON: {
        const size_t n = Coords.size();
        // A fan from the first point: 8 values (4 points) give the triangles p0 p1 p2 and p0 p2
        // p3. Fewer than 6 values draw nothing, and an odd last value is ignored.
        for (size_t k = 2; n >= 6 && k + 4 <= n; k += 2)
            Triangle(draw, float(Coords[0]), float(Coords[1]), float(Coords[k]),
                     float(Coords[k + 1]), float(Coords[k + 2]), float(Coords[k + 3]));
        break;
    }
    case MS_NONE:
        break;
    }

    // While F4 is held, the bounds are drawn in green, and a cross with diagonals is drawn at the
    // object's origin.
    if (eng && eng->FControl && eng->FControl->Pressed(KEY_F4)) {
        if (HasBounds) {
            // In the map's own coordinates: the rectangle stays when the object moves.
            const float x1 = float(Bounds[0] - X), y1 = float(Bounds[1] - Y);
            const float x2 = float(Bounds[2] - X), y2 = float(Bounds[3] - Y);
            glColor4ub(0, 192, 0, 255);
            draw->Line({x1, y1}, {x1, y2});
            draw->Line({x1, y1}, {x2, y1});
            draw->Line({x2, y1}, {x2, y2});
            draw->Line({x1, y2}, {x2, y2});
        }
        glColor4ub(0, 96, 0, 255);
        draw->Line({-10, 0}, {10, 0});
        draw->Line({0, -10}, {0, 10});
        draw->Line({-5, -5}, {5, 5});
        draw->Line({5, -5}, {-5, 5});
    }

    if (Anim) {
        const int32_t now = eng ? eng->Time() : 0;
        // The difference is taken in unsigned arithmetic, so it stays correct when the engine
        // clock wraps. On the first render LastTime is 0, so the step is the whole engine time.
        Anim->Animate(int32_t(uint32_t(now) - uint32_t(LastTime)));
        LastTime = now;
        Anim->DrawSprite();
    }

    if (tex)
        UnbindTex(draw);
    for (TMapaObject& s : Sub)
        s.Render();
    PopMatrix(draw);
}
