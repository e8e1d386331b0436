// Segments, circles and the 2D segment intersection behind line-of-sight tests.
#pragma once

#include <cstdint>

#include "dvector2f.h"
#include "dvector2i.h"

enum : int32_t {
    INTERSECT_BORDER = 1,
    INTERSECT_DELTA = 2,
    INTERSECT_BENCH = 3,
    INTERSECT_NORMAL = 4,
    INTERSECT_T = 8,
    INTERSECT_ALL = 15,
};

// Integer rectangle given by corner P and extent D.
struct TRect2 {
    TVec2i P, D;
    // Corner and extent from two corners.
    void Init(const TVec2i& a, const TVec2i& b) {
        P = a;
        D = b - a;
    }
};

struct TRect2f {
    TVec2f P, D;
};

// The segment from P to P + D.
struct TLine2f {
    TVec2f P, D;
    void Init(const TVec2f& a, const TVec2f& b) {
        P = a;
        D = b - a;
    }
};
using TLine2 = TLine2f;
using PLine2f = TLine2f*;

struct TCircle2f {
    TVec2f P;
    float R = 0;
    // The circle moved by v, radius kept.
    static TCircle2f Translate(const TCircle2f& circle, const TVec2f& v) {
        return {circle.P + v, circle.R};
    }
};
using TCircle2 = TCircle2f;

struct TIntersectInfo2f {
    int32_t Flags = 0;
    TVec2f C[2];
    TVec2f Delta;
    TVec2f Normal;
    float T = 0;
};
using PIntersectInfo2f = TIntersectInfo2f*;

TLine2f Line2f(const TVec2f& a, const TVec2f& b);

// a1*x + b1*y = c1, a2*x + b2*y = c2 by Cramer's rule; false (x, y untouched)
// when the determinant is not above EPS in absolute value.
bool Solve2LinearEquations2f(float& x, float& y, float a1, float b1, float c1, float a2, float b2,
                             float c2);
// Whether segments a1-a2 and b1-b2 meet; the meeting point goes to p.
// Parallel, collinear and zero-length segments never meet.
bool IntersectLines2f(const TVec2f& a1, const TVec2f& a2, const TVec2f& b1, const TVec2f& b2,
                      TVec2f& p);
// Records mode in info->Flags (when both are set), then tests the two segments.
bool Intersect(const TLine2f& l1, const TLine2f& l2, PIntersectInfo2f info, int32_t mode);
