// A piece of rail from `from` to `to`: its Bezier waypoints that the bogies
// follow, its sleepers baked into one cached bitmap, and its links in the
// track graph.
//
// Track coordinates are pixels, x to the right, y down; the track runs towards
// smaller y. Links forward (`next`) are strong and links back (`prev`) weak, so
// whatever lies behind the train is freed once its pattern lets go of it.
#pragma once

#include <memory>
#include <vector>

#include "Coords.h"
#include "display/display.h"

namespace game {

class RailsSegment : public std::enable_shared_from_this<RailsSegment> {
public:
    // Distance between sleepers, px.
    static constexpr int SLEEPER_INTERVAL = 35;
    static constexpr const char* SLEEPER_IMAGE = "assets/s/sleeper.png";

    RailsSegment(Point from, Point to);
    virtual ~RailsSegment() = default;
    RailsSegment(const RailsSegment&) = delete;
    RailsSegment& operator=(const RailsSegment&) = delete;

    Point from;
    Point to; // null until the first updateWaypoints() when not given
    std::weak_ptr<RailsSegment> prev;
    // Null marks an open end. Read through get_next(), which a switch overrides.
    std::shared_ptr<RailsSegment> next;
    std::vector<Point> points;    // Bezier control points
    std::vector<Point> waypoints; // what the bogies follow, point by point
    // Set by the first bogie that enters; a locked switch keeps its way.
    bool locked = false;
    // How far the next sleeper still was when this segment's walk ended.
    double sleeper_left = 0;
    double segments_number = 20;
    std::shared_ptr<display::Sprite> _sprite;

    virtual const std::vector<Point>& getWaypoints();
    virtual std::shared_ptr<RailsSegment> set_next(std::shared_ptr<RailsSegment> segment);
    virtual std::shared_ptr<RailsSegment> get_next();
    virtual Point set_from(Point p);
    virtual Point set_to(Point p);
    // Moves the segment; both points become new arrays, so a point shared with
    // a neighbour is not moved twice. Rebuilds the waypoints, not the sprite.
    virtual void transpose(const Point& v);
    virtual void toggle();
    virtual void updateWaypoints();
    // The sleeper sprite, origin at `from`; built once unless `refresh`.
    virtual std::shared_ptr<display::Sprite> getSprite(bool refresh = false);
    virtual std::shared_ptr<display::Sprite> getOverSprite();
    // Draws this segment and everything reachable through get_next(). A segment
    // reached along a second way is already on the layer and is not drawn again.
    virtual void addAll(display::DisplayObjectContainer& layer,
                        display::DisplayObjectContainer& overLayer);
    // Takes everything this segment drew off its layers; builds nothing.
    virtual void takeOff();

    struct Sleeper {
        Point at;        // in the segment's own frame (origin at `from`)
        double rotation; // degrees: the direction back to the previous sleeper
    };
    // Lays the sleepers along the current waypoints, continuing the spacing of
    // `prev`, and stores what is left of it in `sleeper_left`.
    std::vector<Sleeper> layoutSleepers();

protected:
    // Takes a sprite off its parent, if it has one.
    static void detach(const std::shared_ptr<display::DisplayObject>& o);
    // Sleepers of the current layout drawn into one bitmap, origin at `from`.
    std::shared_ptr<display::Sprite> bakeSleepers();
};

} // namespace game
