/*
 * Each segment becomes a line n · p = c, with n its unit normal. The two lines are solved with
 * Cramer's rule, and the solution must lie inside both segments' bounding boxes, widened by EPS.
 * Intersect applies this to lines stored as a point P and a direction D.
 */
#include "dintersect.h"

#include <cmath>

namespace {

// The normal is the perpendicular (-dy, dx); a segment shorter than EPS gives a zero normal, so
// the determinant is 0 and no crossing is reported.
TVec2f UnitNormal(const TVec2f& start, const TVec2f& end) {
    TVec2f n(-(end.Y - start.Y), end.X - start.X);
    float len = std::sqrt(n.X * n.X + n.Y * n.Y);
    if (double(len) < EPS)
        return {};
    return {n.X / len, n.Y / len};
}

// Inclusive, widened by EPS at both ends, whichever order the ends come in.
bool Within(float v, float e1, float e2) {
    double lo = e1 < e2 ? e1 : e2;
    double hi = e1 < e2 ? e2 : e1;
    return double(v) >= lo - EPS && double(v) <= hi + EPS;
}

} // namespace

TLine2f Line2f(const TVec2f& a, const TVec2f& b) {
    TLine2f line;
    line.Init(a, b);
    return line;
}

bool Solve2LinearEquations2f(float& x, float& y, float a1, float b1, float c1, float a2, float b2,
                             float c2) {
    // Parallel lines have parallel normals and a zero determinant. For (0,0)-(2,0) against
    // (1,-1)-(1,1): n = (0,1), c = 0 and n = (-1,0), c = -1, so det = -1, x = 1 and y = 0.
    float det = a2 * b1 - b2 * a1;
    if (!(std::fabs(double(det)) > EPS))
        return false;
    x = (c2 * b1 - c1 * b2) / det;
    y = (a2 * c1 - a1 * c2) / det;
    return true;
}

bool IntersectLines2f(const TVec2f& a1, const TVec2f& a2, const TVec2f& b1, const TVec2f& b2,
                      TVec2f& p) {
    TVec2f na = UnitNormal(a1, a2);
    TVec2f nb = UnitNormal(b1, b2);
    float ca = Dot(na, a1);
    float cb = Dot(nb, b1);
    if (!Solve2LinearEquations2f(p.X, p.Y, na.X, na.Y, ca, nb.X, nb.Y, cb))
        return false;
    // The test goes per coordinate, so vertical or horizontal segments still pass thanks to the
    // EPS widening.
    return Within(p.X, a1.X, a2.X) && Within(p.Y, a1.Y, a2.Y) && Within(p.X, b1.X, b2.X) &&
           Within(p.Y, b1.Y, b2.Y);
}

bool Intersect(const TLine2f& l1, const TLine2f& l2, PIntersectInfo2f info, int32_t mode) {
    // Only info's Flags is written, and only when mode is nonzero and info is given.
    if (mode != 0 && info)
        info->Flags = mode;
    TVec2f p;
    return IntersectLines2f(l1.P, l1.P + l1.D, l2.P, l2.P + l2.D, p);
}
