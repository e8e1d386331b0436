/*
 * Builds a rail segment's path and its picture. updateWaypoints turns `from` and `to` into Bezier
 * control points and samples them; layoutSleepers walks those samples at a fixed spacing carried
 * over from `prev`; bakeSleepers draws the result into one bitmap, which getSprite caches. addAll
 * puts the cached sprites on the layers by following get_next, and takeOff removes them again.
 */
#include "game/RailsSegment.h"

#include <cmath>

#include "Bezier.h"
#include "display/assets.h"
#include "display/bitmapdata.h"

namespace game {

RailsSegment::RailsSegment(Point from, Point to) : from(std::move(from)), to(std::move(to)) {}

const std::vector<Point>& RailsSegment::getWaypoints() {
    return waypoints;
}

// Returns its argument so links can be chained in one expression; `prev` of the new segment is not
// set here.
std::shared_ptr<RailsSegment> RailsSegment::set_next(std::shared_ptr<RailsSegment> segment) {
    next = segment;
    return segment;
}

std::shared_ptr<RailsSegment> RailsSegment::get_next() {
    return next;
}

Point RailsSegment::set_from(Point p) {
    from = p;
    return p;
}

Point RailsSegment::set_to(Point p) {
    to = p;
    return p;
}

// A null `to` stays null here, and updateWaypoints then gives it its default.
void RailsSegment::transpose(const Point& v) {
    set_from(Coords::add(from, v));
    if (to)
        set_to(Coords::add(to, v));
    updateWaypoints();
}

void RailsSegment::toggle() {}

void RailsSegment::updateWaypoints() {
    // A segment without `to` gets one 400 px towards smaller y, straight ahead, and keeps it from
    // then on.
    if (!to)
        set_to(makePoint(px(from), py(from) - 400));
    // Only when both x and y differ; a run along either axis keeps just the two end points, a
    // straight line.
    if (px(from) != px(to) && py(from) != py(to)) {
        // An S-bend: leaves and arrives parallel to the y axis, turning half way.
        double m = py(from) + (py(to) - py(from)) * 0.5;
        // Example: from (0, 0) to (100, -200) gives m = -100 and control points (0, 0), (0, -100),
        // (100, -100), (100, -200).
        points = {from, makePoint(px(from), m), makePoint(px(to), m), to};
    } else {
        points = {from, to};
    }
    // t accumulates 1/20 steps; the twentieth sum is just above 1, so the end
    // point itself is never a waypoint (it is the next segment's first).
    waypoints.clear();
    for (double t = 0; t <= 1; t = 1 / segments_number + t)
        waypoints.push_back(Bezier::calc(t, points));
}

std::vector<RailsSegment::Sleeper> RailsSegment::layoutSleepers() {
    // Waypoints relative to `from`, the sprite's origin.
    std::vector<Point> local;
    local.reserve(waypoints.size());
    for (const auto& w : waypoints)
        local.push_back(Coords::sub(w, from));

    auto before = prev.lock();
    // A sleeper always sits at `from` itself.
    std::vector<Point> at{makePoint(0, 0)};
    Point c = makePoint(0, 0);
    // `left` is the distance still to go before the next sleeper; it starts at SLEEPER_INTERVAL
    // less prev's sleeper_left, so a prev leaving 10 makes the first step 25 px.
    double left = SLEEPER_INTERVAL - (before ? before->sleeper_left : 0);
    // With zero or one waypoint there is nothing to walk, and only the origin sleeper is laid.
    if (local.size() != 1) {
        size_t i = 1;
        while (i < local.size()) {
            const Point& target = local[i];
            double d = Coords::len(c, target);
            // A waypoint farther than `left` gets a sleeper `left` px towards it, the spacing
            // restarts and the same waypoint is tried again; otherwise c reaches it and `left`
            // shrinks by d. Example: a straight 100 px walk with left 35 lays sleepers at 35 and
            // 70 and ends with left 5.
            if (d > left) {
                c = Coords::add(c, Coords::vec(Coords::sub(target, c), left));
                at.push_back(c);
                left = SLEEPER_INTERVAL;
            } else {
                left = left - d;
                c = target;
                ++i;
            }
        }
    }
    // The walk stops at the last waypoint, so the stretch from there to `to` is not counted.
    sleeper_left = left;

    // The first sleeper turns towards where the previous segment ended.
    Point r = makePoint(0, 1);
    if (before) {
        const auto& pw = before->getWaypoints();
        // Prev's last waypoint, relative to this `from`; an empty list gives a default Point
        // instead.
        r = Coords::sub(pw.empty() ? Point() : pw.back(), from);
    }
    std::vector<Sleeper> out;
    out.reserve(at.size());
    for (const auto& s : at) {
        // Each sleeper is turned against the one before it, the first against r.
        out.push_back({s, Coords::ang2(s, r)});
        r = s;
    }
    return out;
}

std::shared_ptr<display::Sprite> RailsSegment::bakeSleepers() {
    auto image = display::Assets::getBitmapData(SLEEPER_IMAGE);
    auto container = std::make_shared<display::Sprite>();
    for (const auto& s : layoutSleepers()) {
        auto bitmap = std::make_shared<display::Bitmap>(image, false);
        bitmap->setX(-bitmap->width() / 2);
        bitmap->setY(-bitmap->height() / 2);
        auto holder = std::make_shared<display::Sprite>();
        holder->setX(px(s.at));
        holder->setY(py(s.at));
        holder->setRotation(s.rotation);
        holder->addChild(bitmap);
        container->addChild(holder);
    }
    // One bitmap per segment instead of one sprite per sleeper.
    int w = static_cast<int>(std::ceil(container->width()));
    int h = static_cast<int>(std::ceil(container->height()));
    // Rotated sleepers reach left of and above `from`, so the bounds can be negative; drawing
    // shifted by -b puts them inside the bitmap, and placing it at b puts each pixel back where
    // its sleeper was.
    display::Rectangle b = container->getBounds(container.get());
    auto data = std::make_shared<display::BitmapData>(w, h, true, 0);
    display::Matrix m;
    m.translate(-b.x, -b.y);
    data->draw(*container, m);
    auto baked = std::make_shared<display::Bitmap>(data);
    baked->setX(b.x);
    baked->setY(b.y);
    auto result = std::make_shared<display::Sprite>();
    result->addChild(baked);
    return result;
}

std::shared_ptr<display::Sprite> RailsSegment::getSprite(bool refresh) {
    // A refresh rebuilds the waypoints first, so the sleepers follow the current `from` and `to`.
    if (_sprite && !refresh)
        return _sprite;
    updateWaypoints();
    _sprite = bakeSleepers();
    return _sprite;
}

std::shared_ptr<display::Sprite> RailsSegment::getOverSprite() {
    return nullptr;
}

void RailsSegment::addAll(display::DisplayObjectContainer& layer,
                          display::DisplayObjectContainer& overLayer) {
    auto s = getSprite();
    // This works because getSprite returns the same cached sprite each time.
    if (s->parent() == &layer)
        return; // reached along a second way: drawn already, and so is what follows
    // Placed on every call, so a moved segment lands at its new place.
    s->setX(px(from));
    s->setY(py(from));
    layer.addChild(s);
    if (auto o = getOverSprite()) {
        o->setX(px(from));
        o->setY(py(from));
        overLayer.addChild(o);
    }
    if (auto n = get_next())
        n->addAll(layer, overLayer);
}

void RailsSegment::detach(const std::shared_ptr<display::DisplayObject>& o) {
    if (o && o->parent())
        o->parent()->removeChild(o.get());
}

void RailsSegment::takeOff() {
    // Only the sleeper sprite; the base class draws no over-sprite.
    detach(_sprite);
}

} // namespace game
