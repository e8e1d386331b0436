/*
 * Positions the world view: Apply sets an orthographic projection, translates by X and Y, and
 * scales by Zoom around the screen centre. UpdateMove eases X and Y from MoveFrom to MoveTo over a
 * third of a second. Nothing here resets MoveTime.
 */
#include "Camera2d.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>

#include "Program.h"

namespace amber {

void TCamera2d::Reset() {
    X = 0;
    Y = 0;
    Zoom = 1;
}

void TCamera2d::Apply() const {
    rqGLSetOrtho();
    const float w = rqGLGetResX(), h = rqGLGetResY();
    glTranslatef(X - w * (Zoom - 1) / 2, Y - h * (Zoom - 1) / 2, 0);
    glScalef(Zoom, Zoom, 0);
}

void TCamera2d::UpdateMove() {
    if (!Moving)
        return;
    MoveTime += static_cast<float>(3 * DeltaTime);
    if (MoveTime >= 1) {
        X = MoveTo.x;
        Y = MoveTo.y;
        Moving = false;
        return;
    }
    const double pi = std::numbers::pi;
    // The eased fraction is 0 at MoveTime 0, 0.5 at 0.5 and 1 at 1.
    const float e = static_cast<float>(std::sin(MoveTime * pi - pi / 2) * 0.5 + 0.5);
    X = MoveFrom.x + e * (MoveTo.x - MoveFrom.x);
    Y = MoveFrom.y + e * (MoveTo.y - MoveFrom.y);
}

} // namespace amber
