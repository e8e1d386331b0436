/*
 * Builds the clickable light. init reads the record through MapObject, sets its type to
 * "trafficlight", stacks the three images at one spot and shows the colour read from "light". Each
 * click advances the colour through set_light, which also writes it back into the record.
 */
#include "editor/TrafficLight.h"

#include "display/assets.h"

namespace editor {

namespace {
std::shared_ptr<display::Bitmap> image(const char* id) {
    return std::make_shared<display::Bitmap>(display::Assets::getBitmapData(id), false);
}

// "light" 1 means yellow and 2 means green. Anything else, including a missing value, text or 1.5,
// is red.
game::TrafficLightColor colorOf(const nlohmann::json& record) {
    if (record.is_object())
        if (auto it = record.find("light"); it != record.end() && it->is_number()) {
            double v = it->get<double>();
            if (v == 1)
                return game::TrafficLightColor::YELLOW;
            if (v == 2)
                return game::TrafficLightColor::GREEN;
        }
    return game::TrafficLightColor::RED;
}
} // namespace

void TrafficLight::init(std::shared_ptr<nlohmann::json> record) {
    MapObject::init(std::move(record));
    set_objectType("trafficlight");
    light_red = image(RED_IMAGE);
    light_yellow = image(YELLOW_IMAGE);
    light_green = image(GREEN_IMAGE);
    // The green image's size places all three: the light's foot on its point.
    double x = -light_green->width() / 2, y = -light_green->height();
    for (const auto& b : {light_red, light_yellow, light_green}) {
        b->setX(x);
        b->setY(y);
        addChild(b);
    }
    // set_light writes the colour back at once, so an unreadable "light" is replaced by red's
    // value.
    set_light(colorOf(*data));
    // The listener lives in this object, so `this` outlives every call.
    addEventListener(display::MouseEvent::CLICK, [this](display::Event&) { toggleLight(); });
}

game::TrafficLightColor TrafficLight::set_light(game::TrafficLightColor c) {
    light_red->setVisible(c == game::TrafficLightColor::RED);
    light_yellow->setVisible(c == game::TrafficLightColor::YELLOW);
    light_green->setVisible(c == game::TrafficLightColor::GREEN);
    if (data->is_object())
        (*data)["light"] = static_cast<int>(c);
    light = c;
    return c;
}

void TrafficLight::toggleLight() {
    switch (light) {
    case game::TrafficLightColor::RED:
        set_light(game::TrafficLightColor::YELLOW);
        break;
    case game::TrafficLightColor::YELLOW:
        set_light(game::TrafficLightColor::GREEN);
        break;
    case game::TrafficLightColor::GREEN:
        set_light(game::TrafficLightColor::RED);
        break;
    }
}

} // namespace editor
