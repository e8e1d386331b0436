/*
 * Helpers for points read through px and py: text for diagnostics, distance, direction in degrees,
 * rescaling, and componentwise sum and difference. Each result is a newly made point.
 */
#include "Coords.h"

#include <cmath>
#include <cstdio>

std::string pointToString(const Point& p) {
    std::string s = "[";
    if (p)
        for (size_t i = 0; i < p->size(); ++i) {
            char buf[32];
            // %.15g keeps up to 15 significant digits, so 0.1 prints as "0.1" and 1e20 as "1e+20".
            std::snprintf(buf, sizeof buf, "%.15g", (*p)[i]);
            if (i)
                s += ",";
            s += buf;
        }
    return s + "]";
}

double Coords::len(const Point& a, const Point& b) {
    double dx = px(b) - px(a), dy = py(b) - py(a);
    return std::sqrt(dx * dx + dy * dy);
}

double Coords::ang2(const Point& a, const Point& b) {
    return std::atan2(py(b) - py(a), px(b) - px(a)) * 180 / M_PI;
}

Point Coords::vec(const Point& p, std::optional<double> len) {
    double l = len.value_or(1.0);
    double d = std::sqrt(px(p) * px(p) + py(p) * py(p));
    // For example, vec((3,4), 10) divides by the length 5 and gives (6,8).
    return makePoint(px(p) / d * l, py(p) / d * l);
}

Point Coords::sub(const Point& a, const Point& b) {
    return makePoint(px(a) - px(b), py(a) - py(b));
}

Point Coords::add(const Point& a, const Point& b) {
    return makePoint(px(a) + px(b), py(a) + py(b));
}
