// A car: a body on two bogies 150 px apart. The bogies move themselves; the
// body follows them each frame.
#pragma once

#include <memory>

#include "display/display.h"
#include "game/Bogie.h"

namespace game {

class Car : public display::EventDispatcher {
public:
    static constexpr const char* IMAGE = "assets/s/car.png";

    // Puts the car on `track` when one is given.
    void init(const std::shared_ptr<Track>& track = nullptr);

    std::shared_ptr<Bogie> bogie_front; // `length` ahead of the back one
    std::shared_ptr<Bogie> bogie_back;  // the body sits on it
    std::shared_ptr<display::Sprite> body;
    double speed = 0;
    std::weak_ptr<Track> track;
    bool derailed = false;

    virtual void bogieDerailed(display::Event& event);
    // The centre of the body's bounds in the track's space.
    virtual display::Point getCameraPos();
    // Moves both bogies (placement only); a derailed car stays.
    virtual void move(double d);
    virtual double get_length() const { return 150; }
    // Both bogies enter the track's start, the front one then walks `length`
    // ahead; bogies and body join the track's train layer.
    virtual std::shared_ptr<Track> set_track(const std::shared_ptr<Track>& t);
    virtual void onEnterFrame(display::Event& event);
    virtual double set_speed(double v);
};

} // namespace game
