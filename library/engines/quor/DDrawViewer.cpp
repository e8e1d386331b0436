/*
 * Immediate-mode GL helpers for the viewer. Each sends its own glBegin/glEnd batch or matrix call
 * straight to GL and ignores the drawing service it is handed, except Tex, which passes it to
 * BindTex and UnbindTex.
 */
#include "DDrawViewer.h"

#include <GL/gl.h>

#include <cmath>

int32_t GetCircleSegments(float radius) {
    // Example: radius 100 gives sqrt 10, so 100 segments; radius 2.25 gives 15; radius 0.04 gives
    // 2, raised to 3. fabs makes a negative radius count like its positive.
    const double n = std::trunc(std::sqrt(std::fabs(double(radius))) * 10.0);
    // NaN fails both comparisons and gets the minimum too.
    if (!(n >= 3.0))
        return 3;
    // Clamped before the cast, since an infinite radius would otherwise convert out of range.
    if (n > double(INT32_MAX))
        return INT32_MAX;
    return int32_t(n);
}

void CircleFilled(TDraw*, const TVec2f& centre, float radius) {
    const int32_t n = GetCircleSegments(radius);
    const double step = 2.0 * M_PI / double(n);
    glBegin(GL_POLYGON);
    for (int32_t i = 0; i < n; ++i) {
        const double a = step * double(i);
        glVertex2f(float(centre.X + radius * std::cos(a)), float(centre.Y + radius * std::sin(a)));
    }
    glEnd();
}

void Triangle(TDraw*, float x1, float y1, float x2, float y2, float x3, float y3) {
    glBegin(GL_TRIANGLES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glVertex2f(x3, y3);
    glEnd();
}

void PushMatrix(TDraw*) {
    glPushMatrix();
}

void PopMatrix(TDraw*) {
    glPopMatrix();
}

void Translate(TDraw*, const TVec2f& offset) {
    glTranslatef(offset.X, offset.Y, 0.0f);
}

void Tex(TDraw* draw, const TGraphTex& tex, const TVec2f& centre, const TVec2f& size) {
    const float hx = size.X / 2.0f, hy = size.Y / 2.0f;
    BindTex(draw, tex);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(centre.X - hx, centre.Y - hy);
    glTexCoord2f(1, 0);
    glVertex2f(centre.X + hx, centre.Y - hy);
    glTexCoord2f(1, 1);
    glVertex2f(centre.X + hx, centre.Y + hy);
    glTexCoord2f(0, 1);
    glVertex2f(centre.X - hx, centre.Y + hy);
    glEnd();
    UnbindTex(draw);
}
