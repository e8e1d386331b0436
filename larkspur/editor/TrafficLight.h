// A clickable signal: shows red, yellow or green and moves on to the next
// colour on every click. Nothing in the game reads it.
#pragma once

#include "editor/MapObject.h"
#include "game/TrafficLightColor.h"

namespace editor {

class TrafficLight : public MapObject {
public:
    static constexpr const char* RED_IMAGE = "assets/s/light/red.png";
    static constexpr const char* YELLOW_IMAGE = "assets/s/light/yellow.png";
    static constexpr const char* GREEN_IMAGE = "assets/s/light/green.png";

    void init(std::shared_ptr<nlohmann::json> data);

    game::TrafficLightColor light = game::TrafficLightColor::RED;
    std::shared_ptr<display::Bitmap> light_red;
    std::shared_ptr<display::Bitmap> light_yellow;
    std::shared_ptr<display::Bitmap> light_green;

    virtual game::TrafficLightColor set_light(game::TrafficLightColor c);
    // Red -> yellow -> green -> red.
    virtual void toggleLight();
};

} // namespace editor
