// Points and vectors of the track: arrays [x, y] of doubles, shared by
// reference and never changed in place. A missing element reads as 0.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using PointData = std::vector<double>;
using Point = std::shared_ptr<const PointData>;

inline Point makePoint(double x, double y) {
    return std::make_shared<const PointData>(PointData{x, y});
}
inline Point makePoint(std::initializer_list<double> v) {
    return std::make_shared<const PointData>(v);
}
// Element i of a point, 0 when missing (a null point reads as empty).
inline double at(const Point& p, size_t i) {
    return p && p->size() > i ? (*p)[i] : 0.0;
}
inline double px(const Point& p) {
    return at(p, 0);
}
inline double py(const Point& p) {
    return at(p, 1);
}
// "[x,y]" as the diagnostics print points.
std::string pointToString(const Point& p);

class Coords {
public:
    static double len(const Point& a, const Point& b);
    // Direction from a to b in degrees, -180..180; 0 along +x, 90 along +y.
    static double ang2(const Point& a, const Point& b);
    // p scaled to length `len` (1 when absent).
    static Point vec(const Point& p, std::optional<double> len = std::nullopt);
    static Point sub(const Point& a, const Point& b);
    static Point add(const Point& a, const Point& b);
};
