// Vector arithmetic on point arrays and points on Bezier curves.
#include <gtest/gtest.h>

#include <cmath>

#include "Bezier.h"
#include "Coords.h"

namespace {

// Wraps makePoint so a brace list builds a Point inline in the tables below.
Point P(std::initializer_list<double> v) {
    return makePoint(v);
}

// ASSERT returns from this helper only, so a null or wrong-sized point skips the coordinate checks
// while the calling test goes on with its other cases.
void expectPoint(const Point& p, double x, double y, const std::string& what) {
    ASSERT_TRUE(p) << what;
    ASSERT_EQ(p->size(), 2u) << what;
    EXPECT_NEAR((*p)[0], x, 1e-9) << what;
    EXPECT_NEAR((*p)[1], y, 1e-9) << what;
}

TEST(LarkspurCoords, Table) {
    struct Case {
        const char* what;
        double got, want;
    };
    // Missing components count as zero and anything past the second is ignored: len({3}, {3, 4})
    // is 4 because the absent y is 0. ang2 gives degrees with y pointing down, so (0, 1) is 90.
    for (Case c : {Case{"len 3-4-5", Coords::len(P({0, 0}), P({3, 4})), 5},
                   Case{"len from empty", Coords::len(P({}), P({3, 4})), 5},
                   Case{"len one element", Coords::len(P({3}), P({3, 4})), 4},
                   Case{"len longer arrays", Coords::len(P({0, 0, 9}), P({3, 4, 7})), 5},
                   Case{"ang2 down", Coords::ang2(P({0, 0}), P({0, 1})), 90},
                   Case{"ang2 left", Coords::ang2(P({0, 0}), P({-1, 0})), 180},
                   Case{"ang2 up", Coords::ang2(P({0, 0}), P({0, -1})), -90},
                   Case{"ang2 right", Coords::ang2(P({5, 5}), P({6, 5})), 0},
                   Case{"ang2 diagonal", Coords::ang2(P({0, 0}), P({1, 1})), 45}})
        EXPECT_NEAR(c.got, c.want, 1e-12) << c.what;

    // vec scales the unit vector of its argument: (3, 4) has length 5, so a length of 10 gives (6,
    // 8), and no length or nullopt gives (0.6, 0.8).
    expectPoint(Coords::vec(P({3, 4}), 10), 6, 8, "vec 10");
    expectPoint(Coords::vec(P({3, 4})), 0.6, 0.8, "vec default");
    expectPoint(Coords::vec(P({3, 4}), std::nullopt), 0.6, 0.8, "vec null");
    expectPoint(Coords::sub(P({5, 5}), P({2, 3})), 3, 2, "sub");
    expectPoint(Coords::add(P({5, 5}), P({2, 3})), 7, 8, "add");
    expectPoint(Coords::add(P({5}), P({})), 5, 0, "add short");
}

// Points compare by handle here, so EXPECT_NE checks that add built a new array even though the
// sum equals a by value.
TEST(LarkspurCoords, ResultsAreNewArraysAndArgumentsStay) {
    Point a = P({1, 2});
    Point b = P({0, 0});
    Point sum = Coords::add(a, b);
    EXPECT_NE(sum, a);
    EXPECT_EQ(*a, (PointData{1, 2}));
    EXPECT_EQ(*b, (PointData{0, 0}));
}

TEST(LarkspurBezier, Table) {
    std::vector<Point> sBend = {P({0, 0}), P({0, -200}), P({100, -200}), P({100, -400})};
    struct Case {
        const char* what;
        double t;
        std::vector<Point> points;
        double x, y;
    };
    // For the S-bend at t = 0.95, x = 3*0.05*0.9025*100 + 0.857375*100 = 99.275 and y = -1.425 -
    // 27.075 - 342.95 = -371.45; t = 2 on a line extrapolates past its end.
    for (const Case& c :
         {Case{"line half", 0.5, {P({0, 0}), P({10, 20})}, 5, 10},
          Case{"line start", 0, {P({1, 2}), P({10, 20})}, 1, 2},
          Case{"line beyond", 2, {P({0, 0}), P({10, 20})}, 20, 40},
          Case{"S-bend half", 0.5, sBend, 50, -200}, Case{"S-bend start", 0, sBend, 0, 0},
          Case{"S-bend end", 1, sBend, 100, -400},
          // 0.95^3 * 0 + 3*0.95^2*0.05*0 + 3*0.95*0.05^2*100 + 0.05^3... as the
          // last waypoint of a 20-step walk (t = 0.95).
          Case{"S-bend 0.95", 0.95, sBend, 99.275, -371.45},
          Case{"quadratic", 0.5, {P({0, 0}), P({10, 0}), P({10, 10})}, 7.5, 2.5}}) {
        expectPoint(Bezier::calc(c.t, c.points), c.x, c.y, c.what);
    }
    // The caller's list is not touched.
    EXPECT_EQ(sBend.size(), 4u);
    EXPECT_EQ(*sBend[1], (PointData{0, -200}));
}

// One control point or none still returns a non-null Point, empty, and prints the offending list
// to stdout.
TEST(LarkspurBezier, TooFewPointsGiveAnEmptyPointAndADiagnostic) {
    for (const auto& pts : {std::vector<Point>{P({7, 7})}, std::vector<Point>{}}) {
        testing::internal::CaptureStdout();
        Point r = Bezier::calc(0.3, pts);
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->empty());
        EXPECT_NE(out.find("Bezier error: too few control local_points: ["), std::string::npos)
            << out;
        // Only a non-empty input has points to print, and its point must come back unchanged.
        if (!pts.empty()) {
            EXPECT_NE(out.find("[[7,7]]"), std::string::npos) << out;
            EXPECT_EQ(*pts[0], (PointData{7, 7}));
        }
    }
}

} // namespace
