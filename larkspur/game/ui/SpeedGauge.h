// The speed gauge with the distance counter. Its origin is the bottom centre
// of the dial, which is also the needle's pivot.
#pragma once

#include <memory>
#include <string>

#include "display/display.h"
#include "display/text.h"

namespace game::ui {

class SpeedGauge : public display::Sprite {
public:
    static constexpr const char* DIAL_IMAGE = "assets/s/gauge/bg.png";
    static constexpr const char* NEEDLE_IMAGE = "assets/s/gauge/needle.png";

    void init();

    std::shared_ptr<display::Bitmap> bg;
    std::shared_ptr<display::Sprite> needle;
    std::shared_ptr<display::TextField> kms;
    double value = 0; // px per frame
    double total = 0; // px
    double max = 20;  // speed at full deflection

    // Turns the needle: 0 points left, `max` / 2 up, `max` right.
    virtual double set_value(double v);
    // Shows the distance in kilometres of 5000 px, centred above the dial.
    virtual double set_total(double t);

    // n with `prec` decimals, rounded half up: (0.0625, 3) -> "0.063".
    static std::string floatToStringPrecision(double n, int prec);
};

} // namespace game::ui
