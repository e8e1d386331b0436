/*
 * Checks the 2D intersection helpers. Segments meet when they cross or touch at an end point, but
 * not when they are parallel, collinear or of zero length. The two-equation solver leaves its
 * outputs alone when the determinant is too small, Intersect writes only the Flags of its info,
 * and lines, rects and circles are built from corners and offsets.
 */
#include <gtest/gtest.h>

#include "dintersect.h"

namespace {

TEST(DIntersect, Segments) {
    struct Case {
        TVec2f a1, a2, b1, b2;
        bool meet;
        TVec2f at;
    } cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}},
        {{0, 0}, {10, 0}, {5, -1}, {5, 1}, true, {5, 0}},
        // The lines cross at (11, 0), outside the first segment.
        {{0, 0}, {10, 0}, {11, -1}, {11, 1}, false, {}},
        // Touching at an end point counts.
        {{0, 0}, {10, 0}, {10, 0}, {10, 5}, true, {10, 0}},
        {{0, 0}, {10, 0}, {10.000005f, -1}, {10.000005f, 1}, true, {10.000005f, 0}},
        // Crossing point just beyond the second segment's end.
        {{0, 0}, {10, 0}, {5, 0.5f}, {5, 2}, false, {}},
        {{0, 0}, {10, 0}, {0, 1}, {10, 1}, false, {}}, // parallel
        {{0, 0}, {10, 0}, {5, 0}, {15, 0}, false, {}}, // collinear, overlapping
        {{3, 3}, {3, 3}, {0, 0}, {10, 10}, false, {}}, // zero length
        {{0, 0}, {10, 10}, {3, 3}, {3, 3}, false, {}},
        {{10, 10}, {0, 0}, {10, 0}, {0, 10}, true, {5, 5}}, // ends in either order
    };
    for (const Case& c : cases) {
        // p starts at -99, so a reported hit that never wrote p fails the position check.
        TVec2f p(-99, -99);
        bool meet = IntersectLines2f(c.a1, c.a2, c.b1, c.b2, p);
        EXPECT_EQ(meet, c.meet) << c.a1.X << "," << c.a1.Y << " " << c.b1.X << "," << c.b1.Y;
        // Positions are compared only when both the case and the call say the segments meet.
        if (c.meet && meet) {
            EXPECT_NEAR(p.X, c.at.X, 1e-4);
            EXPECT_NEAR(p.Y, c.at.Y, 1e-4);
        }
    }
}

TEST(DIntersect, SolveLeavesResultAloneWithoutSolution) {
    float x = 7, y = 8;
    // The rows (1, 2, 3) and (2, 4, 6) are proportional, so the determinant is zero and x and y
    // stay 7 and 8.
    EXPECT_FALSE(Solve2LinearEquations2f(x, y, 1, 2, 3, 2, 4, 6));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    // x + y = 3, x - y = 1
    ASSERT_TRUE(Solve2LinearEquations2f(x, y, 1, 1, 3, 1, -1, 1));
    EXPECT_FLOAT_EQ(x, 2);
    EXPECT_FLOAT_EQ(y, 1);
    // A determinant that does not exceed EPS gives no solution.
    EXPECT_FALSE(Solve2LinearEquations2f(x, y, 0.00001f, 0, 1, 0, 1, 1));
}

TEST(DIntersect, ModeGoesToFlagsOnly) {
    TIntersectInfo2f info;
    info.T = 0.5f;
    info.Delta = Vec2f(1, 2);
    // With INTERSECT_ALL, Flags becomes 15 while T and Delta keep their preset values. A miss
    // leaves Flags as it was, and a null info is accepted.
    EXPECT_TRUE(
        Intersect(Line2f({0, 0}, {10, 10}), Line2f({0, 10}, {10, 0}), &info, INTERSECT_ALL));
    EXPECT_EQ(info.Flags, 15);
    EXPECT_EQ(info.T, 0.5f);
    EXPECT_EQ(info.Delta, Vec2f(1, 2));
    info.Flags = 4;
    EXPECT_FALSE(Intersect(Line2f({0, 0}, {1, 0}), Line2f({0, 1}, {1, 1}), &info, 0));
    EXPECT_EQ(info.Flags, 4);
    EXPECT_TRUE(
        Intersect(Line2f({0, 0}, {10, 10}), Line2f({0, 10}, {10, 0}), nullptr, INTERSECT_T));
}

TEST(DIntersect, ShapesFromCorners) {
    // Line2f keeps the first point as P and the difference as D: (4, 6) - (1, 2) = (3, 4). The
    // rect gives D = (10, 5) the same way, and Translate shifts the centre but keeps the radius.
    TLine2f l = Line2f({1, 2}, {4, 6});
    EXPECT_EQ(l.P, Vec2f(1, 2));
    EXPECT_EQ(l.D, Vec2f(3, 4));
    TRect2 r;
    r.Init({2, 3}, {12, 8});
    EXPECT_EQ(r.D, Vec2i(10, 5));
    TCircle2f c = TCircle2f::Translate({{1, 1}, 2}, {3, -1});
    EXPECT_EQ(c.P, Vec2f(4, 0));
    EXPECT_EQ(c.R, 2);
}

} // namespace
