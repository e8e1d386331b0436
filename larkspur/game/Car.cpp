/*
 * Builds a car from a body sprite and two bogies, passes a bogie's derail event on as the car's
 * own, and each frame places and turns the body from where the bogies are. set_track puts both
 * bogies at the track's start and then walks the front one get_length() ahead. move and set_speed
 * go to both bogies.
 */
#include "game/Car.h"

#include <cmath>

#include "display/assets.h"
#include "game/Track.h"

namespace game {

void Car::init(const std::shared_ptr<Track>& t) {
    derailed = false;
    body = std::make_shared<display::Sprite>();
    bogie_front = display::make<Bogie>();
    bogie_back = display::make<Bogie>();
    // Handlers capture a weak pointer, so the bogies and body do not keep the car alive; once the
    // car is gone they do nothing.
    std::weak_ptr<Car> self = std::static_pointer_cast<Car>(shared_from_this());
    for (const auto& b : {bogie_front, bogie_back})
        b->addEventListener(DERAILED, [self](display::Event& e) {
            if (auto c = self.lock())
                c->bogieDerailed(e);
        });
    auto image = std::make_shared<display::Bitmap>(display::Assets::getBitmapData(IMAGE), false);
    // The image starts 30 px behind the back bogie, centred across the track.
    image->setX(-30);
    image->setY(-image->height() / 2);
    body->addChild(image);
    body->addEventListener(display::Event::ENTER_FRAME, [self](display::Event& e) {
        if (auto c = self.lock())
            c->onEnterFrame(e);
    });
    if (t)
        set_track(t);
}

void Car::bogieDerailed(display::Event&) {
    // Runs once for each bogie that derails, so one car can send DERAILED twice; from now on
    // move() leaves both bogies where they are.
    derailed = true;
    display::Event ev(DERAILED);
    dispatchEvent(ev);
}

display::Point Car::getCameraPos() {
    auto t = track.lock();
    display::Rectangle b = body->getBounds(t.get());
    return {b.x + b.width / 2, b.y + b.height / 2};
}

void Car::move(double d) {
    if (derailed)
        return;
    bogie_front->move(d);
    bogie_back->move(d);
}

std::shared_ptr<Track> Car::set_track(const std::shared_ptr<Track>& t) {
    track = t;
    if (!t)
        return t;
    bogie_front->set_track(t);
    bogie_back->set_track(t);
    // Both bogies start on the same point, so walking only the front one 150 px sets them one
    // length apart along the rails; this also adds 150 to the front bogie's total_distance.
    bogie_front->move(get_length());
    // Each body above its own bogies, later cars above earlier ones.
    t->trainLayer->addChild(bogie_front);
    t->trainLayer->addChild(bogie_back);
    t->trainLayer->addChild(body);
    return t;
}

void Car::onEnterFrame(display::Event&) {
    body->setX(bogie_back->x());
    body->setY(bogie_back->y());
    // The body's origin sits on the back bogie and it points at the front one: front at (0, -150)
    // from the back gives atan2(-150, 0) = -90 degrees, straight up.
    body->setRotation(
        std::atan2(bogie_front->y() - bogie_back->y(), bogie_front->x() - bogie_back->x()) * 180 /
        M_PI);
}

double Car::set_speed(double v) {
    bogie_front->set_speed(v);
    bogie_back->set_speed(v);
    speed = v;
    return v;
}

} // namespace game
