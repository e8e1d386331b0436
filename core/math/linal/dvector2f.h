// 2D float vector: positions, sizes and directions.
#pragma once

#include <cmath>

#include "dmath.h"

// X and Y share storage with Arr, so Arr[0] is X and Arr[1] is Y and code can pick a component by
// index.
struct TVec2f {
    union {
        struct {
            float X, Y;
        };
        float Arr[2];
    };

    constexpr TVec2f() : X(0), Y(0) {}
    constexpr TVec2f(float x, float y) : X(x), Y(y) {}

    constexpr TVec2f operator+(const TVec2f& b) const { return {X + b.X, Y + b.Y}; }
    constexpr TVec2f operator-(const TVec2f& b) const { return {X - b.X, Y - b.Y}; }
    constexpr TVec2f operator-() const { return {-X, -Y}; }
    constexpr TVec2f operator*(float s) const { return {X * s, Y * s}; }
    constexpr TVec2f operator/(float s) const { return {X / s, Y / s}; }
    TVec2f& operator+=(const TVec2f& b) {
        X += b.X;
        Y += b.Y;
        return *this;
    }
    TVec2f& operator-=(const TVec2f& b) {
        X -= b.X;
        Y -= b.Y;
        return *this;
    }
    TVec2f& operator*=(float s) {
        X *= s;
        Y *= s;
        return *this;
    }
    // Exact comparison of both components, with no EPS tolerance.
    constexpr bool operator==(const TVec2f& b) const { return X == b.X && Y == b.Y; }

    // Euclidean length; for (3, 4) it is sqrt(9 + 16) = 5.
    float Length() const { return std::sqrt(X * X + Y * Y); }
    // The unit vector, or (0, 0) when shorter than EPS.
    TVec2f Normalize() const {
        float len = Length();
        // The length is compared as a double against EPS, and a short vector returns (0, 0), so
        // the division below never meets a zero length; for (3, 4) the result is (0.6, 0.8).
        if (double(len) < EPS)
            return {};
        return {X / len, Y / len};
    }
};

using PVec2f = TVec2f*;

constexpr TVec2f ZERO2F{};

constexpr TVec2f Vec2f(float x, float y) {
    return {x, y};
}
constexpr TVec2f operator*(float s, const TVec2f& v) {
    return v * s;
}
// For (1, 2) and (3, 4): 1*3 + 2*4 = 11.
constexpr float Dot(const TVec2f& a, const TVec2f& b) {
    return a.X * b.X + a.Y * b.Y;
}
inline float Length(const TVec2f& v) {
    return v.Length();
}
inline TVec2f Normalize(const TVec2f& v) {
    return v.Normalize();
}
