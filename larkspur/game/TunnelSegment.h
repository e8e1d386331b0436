// A straight piece under a tunnel. Its over-sprite (two portals and the earth
// between them) lies above the train, which disappears inside. A tunnel is
// always an open end of its pattern.
#pragma once

#include <vector>

#include "game/RailsSegment.h"

namespace game {

class TunnelSegment : public RailsSegment {
public:
    TunnelSegment(Point from, Point to);

    static constexpr const char* PORTAL_IMAGE = "assets/s/tunnel-enter.png";

    // A new sprite on every call, origin at `from`; only the y distance to
    // `to` counts.
    std::shared_ptr<display::Sprite> getOverSprite() override;
    // Also takes off the over-sprites it made, which nothing else holds.
    void takeOff() override;

private:
    std::vector<std::weak_ptr<display::Sprite>> overSprites_;
};

} // namespace game
