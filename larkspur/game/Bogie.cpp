/*
 * Moves a bogie along the rails each frame by its speed. set_track puts it on the track's start
 * segment, and move walks the segment's waypoints, carrying leftover distance on to the next point
 * and segment. At a segment's end it follows get_next: no next segment stops it, and a dead end
 * derails it with a DERAILED event. A switch starts the shared grinding sound unless it is already
 * playing. A new segment with nothing after it asks the track for the next pattern.
 */
#include "game/Bogie.h"

#include <cmath>

#include "display/random.h"
#include "game/DeadEnd.h"
#include "game/Sounds.h"
#include "game/Switch.h"
#include "game/Track.h"

namespace game {

// Shared by all bogies, so only one grinding sound plays at a time.
bool Bogie::_playingGrindingSound = false;

void Bogie::init() {
    Centered::init(IMAGE);
    addEventListener(display::Event::ENTER_FRAME, [this](display::Event& e) { onEnterFrame(e); });
}

double Bogie::set_speed(double v) {
    speed = v;
    return v;
}

std::shared_ptr<Track> Bogie::set_track(const std::shared_ptr<Track>& t) {
    set_segment(t ? t->start.lock() : nullptr);
    track = t;
    return t;
}

std::shared_ptr<RailsSegment> Bogie::set_segment(std::shared_ptr<RailsSegment> s) {
    segment = std::move(s);
    if (segment) {
        // Every segment the bogie enters is marked locked.
        segment->locked = true;
        point_index = 0;
        const auto& w = segment->getWaypoints();
        // A segment with no waypoints leaves next_point null, and the next move drifts instead.
        next_point = w.empty() ? nullptr : w[0];
    }
    return segment;
}

void Bogie::move(double d) {
    if (!next_point) {
        // Off the rails: drift up the track with a sideways jitter. The jitter
        // is drawn only here, where it is used, so the track's random choices
        // do not depend on how long a train stood waiting.
        double r = display::Random::next();
        setX(x() + (-2 * speed + 4 * speed * r));
        setY(y() - speed);
        return;
    }
    // f is the distance still to walk in this call.
    double f = d;
    while (f > 0) {
        double x0 = x(), y0 = y();
        double ndx = px(next_point) - x0, ndy = py(next_point) - y0;
        double dist = std::sqrt(ndx * ndx + ndy * ndy);
        const auto& way = segment->getWaypoints();
        const Point& target =
            point_index >= 0 && size_t(point_index) < way.size() ? way[point_index] : next_point;
        double tx = px(target) - x0, ty = py(target) - y0;
        // For example, with 3 units to the point and f = 5, the bogie lands on the point and walks
        // the remaining 2 on the next pass. Rotation changes only on partial steps.
        if (dist > f) {
            // A partial step: face the target and walk towards it.
            setRotation(std::atan2(ty, tx) * 180 / M_PI);
            double l = std::sqrt(tx * tx + ty * ty);
            setX(x0 + tx / l * f);
            setY(y0 + ty / l * f);
            break;
        }
        setX(px(target));
        setY(py(target));
        ++point_index;
        f = f - dist;
        if (size_t(point_index) < way.size()) {
            next_point = way[point_index];
            continue;
        }
        // At the segment's end.
        auto n = segment->get_next();
        if (!n) {
            set_segment(nullptr);
            next_point = nullptr;
            break;
        }
        if (dynamic_cast<DeadEnd*>(n.get())) {
            display::Event ev(DERAILED);
            dispatchEvent(ev);
            set_segment(nullptr);
            next_point = nullptr;
            break;
        }
        if (dynamic_cast<Switch*>(n.get()) && !_playingGrindingSound) {
            _playingGrindingSound = true;
            auto channel = playSound("assets/snd/grinding.ogg");
            // Without a channel, the flag is cleared at once so the next switch can try again.
            if (channel)
                channel->addEventListener(display::Event::SOUND_COMPLETE,
                                          [](display::Event&) { _playingGrindingSound = false; });
            else
                _playingGrindingSound = false;
        }
        set_segment(n);
        // The track is extended as it is used: a segment gets a successor only when it is entered
        // with none.
        if (!n->get_next())
            if (auto t = track.lock())
                n->set_next(t->nextPattern(n));
        if (!next_point)
            break; // a segment without waypoints: nothing to follow
    }
    // The whole d is counted even when the bogie stops or derails partway.
    total_distance = total_distance + d;
}

void Bogie::onEnterFrame(display::Event&) {
    move(speed);
}

} // namespace game
