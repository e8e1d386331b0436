#include "dresize.h"

#include <cstdint>

namespace {

// sx * wy < sy * wx, in 64 bits so large sizes cannot overflow.
bool Narrower(const TVec2i& w, const TVec2i& s) {
    return int64_t(s.X) * w.Y < int64_t(s.Y) * w.X;
}

} // namespace

TVec2i GetWorkSize(const TVec2i& w, const TVec2i& s) {
    // A zero-sized work area has no aspect to keep: leave it empty rather
    // than divide by zero.
    if (w.X == 0 || w.Y == 0)
        return {0, 0};
    if (Narrower(w, s))
        return {s.X, int32_t(int64_t(s.X) * w.Y / w.X)};
    return {int32_t(int64_t(s.Y) * w.X / w.Y), s.Y};
}

float GetResizeCoeff(const TVec2i& w, const TVec2i& s) {
    if (w.X == 0 || w.Y == 0)
        return 0.0f;
    if (!Narrower(w, s))
        return float(double(s.Y) / double(w.Y));
    return float(double(s.X) / double(w.X));
}

TVec2i Centrize(const TVec2i& size, const TVec2i& s) {
    return {(s.X - size.X) / 2, (s.Y - size.Y) / 2};
}

TVec2f TransformCursorToWork(const TVec2f& cursor, const TVec2i& pos, float coeff) {
    const float k = 1.0f / coeff;
    return {(cursor.X - float(pos.X)) * k, (cursor.Y - float(pos.Y)) * k};
}

void TWorkspace::Setup(const TVec2i& w, const TVec2i& s) {
    Size = GetWorkSize(w, s);
    Pos = Centrize(Size, s);
    Coeff = GetResizeCoeff(w, s);
}
