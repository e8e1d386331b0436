// Drawing of the viewer build and its examples: filled circles, a triangle from
// six numbers, the transformation stack and a quad of a whole texture. Like the
// texture helpers, each takes the drawing service first.
#pragma once

#include <cstdint>

#include "DGraphTex.h"
#include "dvector2f.h"

class TDraw;

// trunc(sqrt(|radius|) * 10), at least 3: enough vertices that a circle looks
// round at its size without wasting them on small ones.
int32_t GetCircleSegments(float radius);
// One filled polygon of GetCircleSegments(radius) vertices around centre, in
// the current colour.
void CircleFilled(TDraw* draw, const TVec2f& centre, float radius);
void Triangle(TDraw* draw, float x1, float y1, float x2, float y2, float x3, float y3);
// Save and restore the model-view transformation (the GL matrix stack).
void PushMatrix(TDraw* draw);
void PopMatrix(TDraw* draw);
void Translate(TDraw* draw, const TVec2f& offset);
// The whole texture on an axis-aligned quad of size centred on centre; binds
// before and unbinds after.
void Tex(TDraw* draw, const TGraphTex& tex, const TVec2f& centre, const TVec2f& size);
