// Points on Bezier curves by de Casteljau's construction.
#pragma once

#include <vector>

#include "Coords.h"

class Bezier {
public:
    // The point at parameter t of the curve with these control points; an empty
    // point (and a diagnostic line) for fewer than two. `points` is not changed.
    static Point calc(double t, const std::vector<Point>& points);
};
