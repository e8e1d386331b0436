/*
 * Draws the engine's 2D screen with immediate-mode OpenGL. A frame runs BeginRender, ClearScreen,
 * Start2D, the shapes, then EndRender, which swaps the window's buffers. Start2D maps one unit to
 * one window pixel with y growing downward, and can also shift and scale. Width stores the pen
 * width that Rect reads to choose between a one-pixel outline and four filled bars. The drawing
 * calls return the object so they can be chained.
 */
#include "DDraw.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

TDraw::TDraw(TWinApi* api) : FWinApi(api) {}

TDraw::~TDraw() = default;

// Width starts at 1, so Rect takes its one-pixel path until Width is called. Line smoothing
// affects Line only, since Rect draws quads.
void TDraw::Init() {
    FWidth = 1.0f;
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
}

void TDraw::EndRender() {
    // Without a window nothing is swapped.
    if (FWinApi && FWinApi->FWindow)
        FWinApi->FWindow->SwapBuffers();
}

void TDraw::ClearScreen(const TVec4f& color) {
    glClearColor(color.X, color.Y, color.Z, color.W);
    glClear(GL_COLOR_BUFFER_BIT);
}

void TDraw::Start2D() {
    // Without a window the size is zero, which gives an empty viewport.
    const TVec2i size = FWinApi && FWinApi->FWindow ? FWinApi->FWindow->GetSize() : TVec2i{};
    glViewport(0, 0, size.X, size.Y);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top at 0 and bottom at the height flips y, so (0, 0) is the top-left pixel, as in window
    // coordinates.
    glOrtho(0, size.X, size.Y, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void TDraw::Start2D(const TVec2i& offset, float scale) {
    Start2D();
    // Translate then scale maps p to offset + scale * p: offset (100, 50) with scale 2 puts (10,
    // 10) at (120, 70).
    glTranslatef(float(offset.X), float(offset.Y), 0.0f);
    glScalef(scale, scale, 1.0f);
}

TDraw& TDraw::BlendMode(TBlendMode mode) {
    // BM_NO disables blending and returns at once. Each other known mode sets its factors and then
    // enables blending. An unknown value changes nothing.
    switch (mode) {
    case BM_NO:
        glDisable(GL_BLEND);
        return *this;
    case BM_ALPHA:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BM_MUL:
        glBlendFunc(GL_ZERO, GL_SRC_COLOR);
        break;
    case BM_ADD:
        glBlendFunc(GL_ONE, GL_ONE);
        break;
    case BM_DIFFUSE:
        glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
        break;
    case BM_ALPHA_ADD:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    default:
        return *this;
    }
    glEnable(GL_BLEND);
    return *this;
}

TDraw& TDraw::Width(float w) {
    // Kept because Rect builds its outline from quads, which glLineWidth does not affect.
    FWidth = w;
    glLineWidth(w);
    return *this;
}

TDraw& TDraw::Line(const TVec2f& a, const TVec2f& b) {
    glBegin(GL_LINES);
    glVertex2f(a.X, a.Y);
    glVertex2f(b.X, b.Y);
    glEnd();
    return *this;
}

TDraw& TDraw::Rect(const TRect2i& r) {
    const int32_t x = r.P.X, y = r.P.Y, w = r.S.X, h = r.S.Y;
    if (FWidth == 1.0f) {
        // A strip through (x - 1, y), (x + w, y), (x + w, y + h), (x, y + h),
        // (x, y - 1): the one-pixel overshoot at both ends closes the top-left
        // corner. Each segment is filled as the run of pixels from one end to
        // the other, both included, so every rasteriser (smooth lines or not)
        // lights the same pixels.
        const TVec2i pts[5] = {{x - 1, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y - 1}};
        glBegin(GL_QUADS);
        // Example: x 10, y 20, w 5, h 3. The top segment runs from (9, 20) to (15, 20) and becomes
        // the quad x 9 to 16, y 20 to 21, which covers pixels 9 to 15.
        for (int i = 0; i < 4; ++i) {
            const int32_t x0 = std::min(pts[i].X, pts[i + 1].X),
                          x1 = std::max(pts[i].X, pts[i + 1].X) + 1;
            const int32_t y0 = std::min(pts[i].Y, pts[i + 1].Y),
                          y1 = std::max(pts[i].Y, pts[i + 1].Y) + 1;
            glVertex2i(x0, y0);
            glVertex2i(x1, y0);
            glVertex2i(x1, y1);
            glVertex2i(x0, y1);
        }
        glEnd();
        return *this;
    }
    // A wider pen is rounded to whole pixels, so 2.6 gives 3-pixel bars. The first two bars grow
    // right and down from P, and the last two grow left and up from the far corner, so all stay
    // inside the rectangle.
    const auto t = static_cast<int32_t>(std::nearbyint(FWidth));
    const TVec2i far{x + w, y + h};
    RectFilled({r.P, {w, t}});
    RectFilled({r.P, {t, h}});
    RectFilled({far, {-w, -t}});
    RectFilled({far, {-t, -h}});
    return *this;
}

// Negative sizes make the quad run from P toward smaller coordinates, which Rect uses for its far
// bars.
TDraw& TDraw::RectFilled(const TRect2i& r) {
    const int32_t x = r.P.X, y = r.P.Y, w = r.S.X, h = r.S.Y;
    glBegin(GL_QUADS);
    glVertex2i(x, y);
    glVertex2i(x + w, y);
    glVertex2i(x + w, y + h);
    glVertex2i(x, y + h);
    glEnd();
    return *this;
}

TDraw& TDraw::Triangle(const TVec2f& a, const TVec2f& b, const TVec2f& c) {
    glBegin(GL_TRIANGLES);
    glVertex2f(a.X, a.Y);
    glVertex2f(b.X, b.Y);
    glVertex2f(c.X, c.Y);
    glEnd();
    return *this;
}
