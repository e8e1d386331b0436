// A fork into two ways. The player's key reverses it until the first bogie
// enters and locks it; the way selected then is the way the whole train takes.
#pragma once

#include <vector>

#include "game/Curve.h"

namespace game {

class Switch : public RailsSegment {
public:
    // `next`: the segments the switch leads to, in record order; the left way
    // goes to the first, the right way to the second (a missing one gives a way
    // 400 px straight ahead with no successor).
    Switch(Point from, const std::vector<std::shared_ptr<RailsSegment>>& next);

    static constexpr const char* INDICATOR_LEFT = "assets/s/switch-indicator-left.png";
    static constexpr const char* INDICATOR_RIGHT = "assets/s/switch-indicator-right.png";

    std::shared_ptr<display::Sprite> _switch_sprite;
    std::shared_ptr<Curve> way_left;  // taken while `direction` is -1
    std::shared_ptr<Curve> way_right; // taken for every other direction
    std::shared_ptr<display::Bitmap> indLeft;
    std::shared_ptr<display::Bitmap> indRight;
    int direction = -1; // -1 left, 1 right; written through set_direction

    const std::vector<Point>& getWaypoints() override;
    std::shared_ptr<RailsSegment> get_next() override;
    void transpose(const Point& v) override;
    void toggle() override;
    std::shared_ptr<display::Sprite> getSprite(bool refresh = false) override;
    void addAll(display::DisplayObjectContainer& layer,
                display::DisplayObjectContainer& overLayer) override;
    void takeOff() override;

    virtual std::shared_ptr<Curve> get_way();
    // Shows the indicator of the new way (none for a value other than -1 and 1).
    virtual int set_direction(int d);
};

} // namespace game
