/*
 * Works out a curve's end point before the base constructor runs, then links the successor with
 * set_next.
 */
#include "game/Curve.h"

namespace game {

namespace {
Point endOf(const Point& from, const std::shared_ptr<RailsSegment>& next, const Point& to) {
    if (next)
        return next->from;
    if (to)
        return to;
    // For example, (0, 0) gives (0, -400).
    return makePoint(px(from), py(from) - 400);
}
} // namespace

Curve::Curve(Point from, std::shared_ptr<RailsSegment> next, Point to)
    : RailsSegment(from, endOf(from, next, to)) {
    set_next(std::move(next));
}

} // namespace game
