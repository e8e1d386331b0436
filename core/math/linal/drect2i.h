// Integer rectangle: top-left corner and size.
#pragma once

#include "dvector2i.h"

struct TRect2i {
    TVec2i P; // top-left corner
    TVec2i S; // size

    constexpr bool operator==(const TRect2i& b) const { return P == b.P && S == b.S; }
};

using PRect2i = TRect2i*;

constexpr TRect2i Rect2i(int32_t x, int32_t y, int32_t w, int32_t h) {
    return {{x, y}, {w, h}};
}
constexpr TRect2i Rect2i(const TVec2i& p, const TVec2i& s) {
    return {p, s};
}
