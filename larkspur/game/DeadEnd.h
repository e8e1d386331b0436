// A buffer stop. A bogie never enters it: it derails at the end of the segment
// before it.
#pragma once

#include "game/RailsSegment.h"

namespace game {

class DeadEnd : public RailsSegment {
public:
    // Its `to` is its own `from` (the same array).
    explicit DeadEnd(Point from);

    static constexpr const char* IMAGE = "assets/s/deadend.png";

    std::shared_ptr<display::Sprite> _deadend_sprite;

    // The buffer image stands just ahead of the point, its bottom edge centred on it.
    std::shared_ptr<display::Sprite> getSprite(bool refresh = false) override;
    void takeOff() override;
};

} // namespace game
