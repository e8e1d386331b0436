// 4D float vector; the drawing code reads it as red, green, blue, alpha.
#pragma once

// X, Y, Z and W share storage with Arr[0] to Arr[3].
struct TVec4f {
    union {
        struct {
            float X, Y, Z, W;
        };
        float Arr[4];
    };

    constexpr TVec4f() : X(0), Y(0), Z(0), W(0) {}
    constexpr TVec4f(float x, float y, float z, float w) : X(x), Y(y), Z(z), W(w) {}

    constexpr TVec4f operator+(const TVec4f& b) const {
        return {X + b.X, Y + b.Y, Z + b.Z, W + b.W};
    }
    constexpr TVec4f operator-(const TVec4f& b) const {
        return {X - b.X, Y - b.Y, Z - b.Z, W - b.W};
    }
    // All four components scale, W included: (1, 0.5, 0, 1) * 0.5 gives (0.5, 0.25, 0, 0.5).
    constexpr TVec4f operator*(float s) const { return {X * s, Y * s, Z * s, W * s}; }
    // Exact comparison of all four components, with no tolerance.
    constexpr bool operator==(const TVec4f& b) const {
        return X == b.X && Y == b.Y && Z == b.Z && W == b.W;
    }
};

using PVec4f = TVec4f*;

constexpr TVec4f Vec4f(float x, float y, float z, float w) {
    return {x, y, z, w};
}
