// The engine's drawing service: a pixel-exact 2D projection (origin top left,
// y down), blend modes, and lines, outlines, filled rectangles and triangles
// in the current GL colour, each its own immediate-mode begin/end.
#pragma once

#include "DWinApi.h"
#include "QuorBase.h"
#include "drect2i.h"
#include "dvector2f.h"
#include "dvector2i.h"
#include "dvector4f.h"

class TDraw {
public:
    // Touches no GL: the context does not exist yet when the engine is made.
    explicit TDraw(TWinApi* api);
    virtual ~TDraw();
    TDraw(const TDraw&) = delete;
    TDraw& operator=(const TDraw&) = delete;

    // Needs the context: line width 1 and smooth lines ("nicest").
    void Init();
    void BeginRender() {}
    // Presents the frame.
    void EndRender();
    // Clears the colour buffer only, to (X, Y, Z, W) as red, green, blue, alpha.
    void ClearScreen(const TVec4f& color);
    // Viewport and orthographic projection over the client area, one unit per pixel.
    void Start2D();
    // Start2D, then translate by offset and scale by scale (letterboxing).
    void Start2D(const TVec2i& offset, float scale);

    TDraw& BlendMode(TBlendMode mode);
    TDraw& Width(float w);
    TDraw& Line(const TVec2f& a, const TVec2f& b);
    // Outline; width 1 is a closed line strip, any other width four filled
    // bands of the rounded width inside the rectangle.
    TDraw& Rect(const TRect2i& r);
    TDraw& RectFilled(const TRect2i& r);
    TDraw& Triangle(const TVec2f& a, const TVec2f& b, const TVec2f& c);

    TWinApi* FWinApi;
    TVec2i FCursor;
    float FWidth = 1.0f;
};
