// 2D integer vector: pixel positions and sizes.
#pragma once

#include <cstdint>

#include "dvector2f.h"

// X and Y share storage with Arr, so Arr[0] is X and Arr[1] is Y.
struct TVec2i {
    union {
        struct {
            int32_t X, Y;
        };
        int32_t Arr[2];
    };

    constexpr TVec2i() : X(0), Y(0) {}
    constexpr TVec2i(int32_t x, int32_t y) : X(x), Y(y) {}

    constexpr TVec2i operator+(const TVec2i& b) const { return {X + b.X, Y + b.Y}; }
    constexpr TVec2i operator-(const TVec2i& b) const { return {X - b.X, Y - b.Y}; }
    constexpr TVec2i operator-() const { return {-X, -Y}; }
    // Scales both components by the same integer, e.g. (3, -2) * 4 = (12, -8).
    constexpr TVec2i operator*(int32_t s) const { return {X * s, Y * s}; }
    TVec2i& operator+=(const TVec2i& b) {
        X += b.X;
        Y += b.Y;
        return *this;
    }
    TVec2i& operator-=(const TVec2i& b) {
        X -= b.X;
        Y -= b.Y;
        return *this;
    }
    constexpr bool operator==(const TVec2i& b) const { return X == b.X && Y == b.Y; }

    // Each component is converted to float, which holds integers exactly only up to 2^24 in
    // magnitude, so larger coordinates may round.
    constexpr TVec2f ToFloat() const { return {float(X), float(Y)}; }
};

using PVec2i = TVec2i*;

constexpr TVec2i Vec2i(int32_t x, int32_t y) {
    return {x, y};
}
