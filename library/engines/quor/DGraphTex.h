// Texture helpers on the drawing service: upload a decoded image (or a file
// handle holding one) as a GL texture, and draw textured quads with it. Each
// takes the drawing service first, e.g. UploadTex(Eng.FDraw, data, true).
#pragma once

#include <cstdint>

#include "dstream.h"
#include "dtexture2d.h"
#include "dvector2f.h"
#include "dvector2i.h"

class TDraw;

// What a program keeps of a texture. Id 0 means the load failed.
struct TGraphTex {
    uint32_t Id = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// Texture coordinates of a source rectangle in texture pixels; row 0 of the
// image is v = 0. An axis whose texture size is 0 gets 0 at both ends.
struct TTexRect {
    float ULeft = 0, VTop = 0, URight = 0, VBottom = 0;
};

inline TTexRect TexRectOf(const TGraphTex& tex, const TVec2i& srcPos, const TVec2i& srcSize) {
    TTexRect r;
    if (tex.Width != 0) {
        r.ULeft = float(srcPos.X) / float(tex.Width);
        r.URight = float(srcPos.X + srcSize.X) / float(tex.Width);
    }
    if (tex.Height != 0) {
        r.VTop = float(srcPos.Y) / float(tex.Height);
        r.VBottom = float(srcPos.Y + srcSize.Y) / float(tex.Height);
    }
    return r;
}

// The corners of the rotated square of Tex, in the order top-left, top-right,
// bottom-right, bottom-left of the source: pos - d - p, pos + d - p,
// pos + d + p, pos - d + p with p = dir turned a quarter (-dir.Y, dir.X).
struct TTexQuad {
    TVec2f Corner[4];
};

inline TTexQuad RotatedSquare(const TVec2f& pos, const TVec2f& dir) {
    const TVec2f p(-dir.Y, dir.X);
    return {{pos - dir - p, pos + dir - p, pos + dir + p, pos - dir + p}};
}

// Uploads the RGBA image (mipmap chain built with GLU when asked); the image
// stays the caller's. Measured as "texture_upload_dt".
TGraphTex UploadTex(TDraw* draw, const TTexture2d* image, bool mipmap);
// Decodes the handle's stream through the format registry and uploads it; the
// zero handle when no format reads it. Runs the handle's Done either way.
TGraphTex UploadTex(TDraw* draw, TData data, bool mipmap);
void FreeTex(TDraw* draw, const TGraphTex& tex);
// Enables 2D texturing and binds the texture.
void BindTex(TDraw* draw, const TGraphTex& tex);
// Disables 2D texturing; the binding stays.
void UnbindTex(TDraw* draw);
// The source rectangle on an axis-aligned quad of the given size centred on pos.
void DrawTex(TDraw* draw, const TGraphTex& tex, const TVec2f& pos, const TVec2f& size,
             const TVec2i& srcPos, const TVec2i& srcSize);
// The source rectangle on a square of half-side |dir| centred on pos, its
// texture x axis along dir; flipX and flipY mirror the source.
void Tex(TDraw* draw, const TGraphTex& tex, const TVec2f& pos, const TVec2f& dir,
         const TVec2i& srcPos, const TVec2i& srcSize, bool flipX, bool flipY);
