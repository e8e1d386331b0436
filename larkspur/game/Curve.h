// The ordinary piece of rail, which finds its own end point.
#pragma once

#include "game/RailsSegment.h"

namespace game {

class Curve : public RailsSegment {
public:
    // Ends at next's own start point (the same array) when `next` is given,
    // else at `to`, else 400 px straight ahead.
    explicit Curve(Point from, std::shared_ptr<RailsSegment> next = nullptr, Point to = nullptr);
};

} // namespace game
