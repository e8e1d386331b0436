/*
 * Finds the point at parameter t on a Bezier curve. Each call turns n control points into n-1
 * points interpolated at t, and recurses until two remain; those two are then interpolated
 * linearly.
 */
#include "Bezier.h"

#include "display/events.h"

Point Bezier::calc(double t, const std::vector<Point>& points) {
    if (points.size() < 2) {
        std::string list = "[";
        for (size_t i = 0; i < points.size(); ++i)
            list += (i ? "," : "") + pointToString(points[i]);
        DISPLAY_TRACE("Bezier error: too few control local_points: " + list + "]");
        // px and py read this empty point as (0, 0).
        return std::make_shared<const PointData>();
    }
    if (points.size() == 2) {
        const Point& p0 = points[0];
        const Point& p1 = points[1];
        // For example, t = 0.25 between (0,0) and (4,8) gives (1,2).
        return makePoint(t * (px(p1) - px(p0)) + px(p0), t * (py(p1) - py(p0)) + py(p0));
    }
    // Each pass interpolates neighbours, one degree lower, down to two points.
    std::vector<Point> r;
    r.reserve(points.size() - 1);
    for (size_t i = 0; i + 1 < points.size(); ++i)
        r.push_back(calc(t, {points[i], points[i + 1]}));
    return calc(t, r);
}
