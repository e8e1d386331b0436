/*
 * Sets up the dial, the needle and the distance label, then maps the speed to a needle angle and
 * the distance to a kilometre text. floatToStringPrecision formats a number by rounding it to an
 * integer and inserting the decimal point.
 */
#include "game/ui/SpeedGauge.h"

#include <cmath>
#include <cstdint>

#include "display/assets.h"
#include "ui/Font.h"

namespace game::ui {

void SpeedGauge::init() {
    max = 20;
    needle = std::make_shared<display::Sprite>();
    bg = std::make_shared<display::Bitmap>(display::Assets::getBitmapData(DIAL_IMAGE), false);
    // The dial is bottom-centred on the origin.
    bg->setX(-bg->width() / 2);
    bg->setY(-bg->height());
    addChild(bg);
    auto hand =
        std::make_shared<display::Bitmap>(display::Assets::getBitmapData(NEEDLE_IMAGE), false);
    // Upright, its lower end 10 px below the pivot.
    hand->setX(-hand->width() / 2);
    hand->setY(10 - hand->height());
    needle->addChild(hand);
    addChild(needle);
    kms = ::ui::Font::getTextField(36, 0x121212);
    addChild(kms);
    // Places the needle and the label; set_total needs bg in place.
    set_value(0);
    set_total(0);
    setAlpha(0.8);
}

double SpeedGauge::set_value(double v) {
    // Example with max 20: 0 gives -90, 5 gives -45 and 20 gives 90; nothing is clamped, so a
    // faster speed turns the needle past the right.
    needle->setRotation(v / max * 180 - 90);
    value = v;
    return v;
}

double SpeedGauge::set_total(double t) {
    // Example: 12500 px is 2.5 km, shown as "2.500 km".
    std::string text = floatToStringPrecision(t / 5000, 3);
    text += " km";
    kms->setText(text);
    kms->setX(-kms->width() / 2);
    // Above the top of the dial, since bg's y is minus its height.
    kms->setY(bg->y() - kms->height());
    total = t;
    return t;
}

std::string SpeedGauge::floatToStringPrecision(double n, int prec) {
    // Example: (0.0625, 3) gives floor(62.5 + 0.5) = 63, padded to "063", so the result is
    // "0.063"; 2.5 gives 2500 and "2.500".
    double scaled = std::floor(n * std::pow(10.0, prec) + 0.5);
    // A 32-bit Int; out of its range (or not a number) it stops at the ends.
    int32_t m = 0;
    if (scaled >= 2147483647.0)
        m = INT32_MAX;
    else if (scaled <= -2147483648.0)
        m = INT32_MIN;
    else if (scaled == scaled)
        m = static_cast<int32_t>(scaled);
    std::string s = std::to_string(m);
    size_t p = prec > 0 ? size_t(prec) : 0;
    if (s.size() > p)
        return s.substr(0, s.size() - p) + "." + s.substr(s.size() - p);
    while (s.size() < p)
        s.insert(s.begin(), '0');
    return "0." + s;
}

} // namespace game::ui
