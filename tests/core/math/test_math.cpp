/*
 * Checks the small math helpers and vector types. It covers rounding up to a multiple, the
 * power-of-two test, Min, Max and EPS, the array views and operators of the vectors, and a
 * Normalize that returns zero for vectors shorter than EPS.
 */
#include <gtest/gtest.h>

#include <climits>

#include "dmath.h"
#include "drect2i.h"
#include "dvector2f.h"
#include "dvector2i.h"
#include "dvector4f.h"

namespace {

TEST(DMath, Align) {
    struct Case {
        int64_t value;
        int32_t alignment;
        int64_t result;
    } cases[] = {
        {0, 64, 0},
        {1, 64, 64},
        {63, 64, 64},
        {64, 64, 64},
        {65, 64, 128},
        {128, 64, 128},
        {5, 1, 5},
        {10, 4, 12},
        {int64_t(1) << 40, 64, int64_t(1) << 40},
        {(int64_t(1) << 40) + 1, 64, (int64_t(1) << 40) + 64},
    };
    // Align rounds up to the next multiple and leaves exact multiples alone, also above 32 bits:
    // 2^40 + 1 becomes 2^40 + 64.
    for (const Case& c : cases)
        EXPECT_EQ(Align(c.value, c.alignment), c.result) << c.value << " " << c.alignment;
}

TEST(DMath, IsPot) {
    struct Case {
        int32_t x;
        bool pot;
    } cases[] = {
        {0, true},  {1, true},   {2, true},       {3, false},        {6, false},
        {64, true}, {96, false}, {1 << 30, true}, {INT32_MIN, true}, {-1, false},
    };
    // IsPot counts both 0 and INT32_MIN, the lone sign bit, as powers of two, but not -1.
    for (const Case& c : cases)
        EXPECT_EQ(IsPot(c.x), c.pot) << c.x;
}

TEST(DMath, MinMaxAndEps) {
    EXPECT_EQ(Min(-3, 2), -3);
    EXPECT_EQ(Max(-3, 2), 2);
    EXPECT_EQ(Min(INT32_MIN, INT32_MAX), INT32_MIN);
    EXPECT_EQ(EPS, 0.00001);
}

TEST(DVector, ArrayViewAndArithmetic) {
    TVec2f v(3, 4);
    EXPECT_EQ(v.Arr[0], 3);
    v.Arr[1] = 8;
    EXPECT_EQ(v.Y, 8);
    EXPECT_EQ(Vec2f(1, 2) + Vec2f(3, 4), Vec2f(4, 6));
    EXPECT_EQ(Vec2f(1, 2) * 2, Vec2f(2, 4));
    EXPECT_FLOAT_EQ(Dot(Vec2f(1, 2), Vec2f(3, 4)), 11);
    EXPECT_FLOAT_EQ(Vec2f(3, 4).Length(), 5);
    EXPECT_EQ(ZERO2F, Vec2f(0, 0));

    TVec2i i(5, -6);
    EXPECT_EQ(i.Arr[1], -6);
    EXPECT_EQ(i - Vec2i(1, 1), Vec2i(4, -7));
    TVec4f c(0.1f, 0.2f, 0.3f, 1);
    EXPECT_EQ(c.Arr[3], 1);
    TRect2i r = Rect2i(1, 2, 30, 40);
    EXPECT_EQ(r.P, Vec2i(1, 2));
    EXPECT_EQ(r.S, Vec2i(30, 40));
}

TEST(DVector, NormalizeIsZeroBelowEps) {
    TVec2f n = Vec2f(3, 4).Normalize();
    EXPECT_FLOAT_EQ(n.X, 0.6f);
    EXPECT_FLOAT_EQ(n.Y, 0.8f);
    EXPECT_EQ(Vec2f(0, 0).Normalize(), ZERO2F);
    // 0.000005 is under EPS (0.00001) and normalizes to zero, while 0.00002 is over it and gives a
    // unit vector.
    EXPECT_EQ(Vec2f(0.000005f, 0).Normalize(), ZERO2F);
    EXPECT_FLOAT_EQ(Vec2f(0.00002f, 0).Normalize().X, 1);
}

} // namespace
