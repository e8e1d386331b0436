// One bogie of a car, the only part of the train that really moves. It walks
// the waypoints of the track's segments, locks every segment it enters, has
// the track append the next pattern at an open end, and leaves the rails at
// the end of the segment before a dead end; from then on it only drifts.
#pragma once

#include <memory>

#include "common/Centered.h"
#include "game/RailsSegment.h"

namespace game {

class Track;

// The event a derailing bogie sends, and its car and train after it.
inline constexpr const char* DERAILED = "derailed";

class Bogie : public common::Centered {
public:
    static constexpr const char* IMAGE = "assets/s/bogie.png";
    // A grinding sound is playing (one for all bogies of all games).
    static bool _playingGrindingSound;

    void init();

    std::shared_ptr<RailsSegment> segment; // null once off the rails
    std::weak_ptr<Track> track;
    double speed = 0; // px per frame
    Point next_point; // the waypoint ahead; null means off the rails
    int point_index = 0;
    // Sum of the distances asked of move() while on the rails.
    double total_distance = 0;

    virtual double set_speed(double v);
    // Enters the track's start segment; the position stays where it is.
    virtual std::shared_ptr<Track> set_track(const std::shared_ptr<Track>& t);
    virtual void move(double d);
    // Enters `s` (locking it) and aims at its first waypoint.
    virtual std::shared_ptr<RailsSegment> set_segment(std::shared_ptr<RailsSegment> s);
    virtual void onEnterFrame(display::Event& event);
};

} // namespace game
