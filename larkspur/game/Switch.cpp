/*
 * Holds two Curve ways leaving the same point and passes waypoints and get_next on to the one that
 * `direction` selects, so bogies follow the chosen branch. toggle and set_direction change the way
 * and its visible indicator. transpose moves both ways. getSprite stacks both way sprites and the
 * indicators into one cached sprite, which addAll puts on the layer before drawing what follows
 * each way.
 */
#include "game/Switch.h"

#include "display/assets.h"

namespace game {

namespace {
std::shared_ptr<display::Bitmap> image(const char* id) {
    return std::make_shared<display::Bitmap>(display::Assets::getBitmapData(id), false);
}
} // namespace

Switch::Switch(Point from, const std::vector<std::shared_ptr<RailsSegment>>& next)
    : RailsSegment(from, nullptr) {
    indRight = image(INDICATOR_RIGHT);
    indLeft = image(INDICATOR_LEFT);
    way_left = std::make_shared<Curve>(from, next.size() > 0 ? next[0] : nullptr);
    way_right = std::make_shared<Curve>(from, next.size() > 1 ? next[1] : nullptr);
}

std::shared_ptr<Curve> Switch::get_way() {
    // Only -1 selects the left way; 0 or any other value selects the right.
    return direction == -1 ? way_left : way_right;
}

int Switch::set_direction(int d) {
    indLeft->setVisible(d == -1);
    indRight->setVisible(d == 1);
    direction = d;
    return d;
}

void Switch::toggle() {
    // Negated as the game's 32-bit Int does: the lowest value stays itself.
    if (!locked)
        set_direction(static_cast<int>(0u - static_cast<unsigned>(direction)));
}

const std::vector<Point>& Switch::getWaypoints() {
    return get_way()->getWaypoints();
}

std::shared_ptr<RailsSegment> Switch::get_next() {
    return get_way()->get_next();
}

// Own waypoints are not rebuilt; each way's transpose rebuilds its own.
void Switch::transpose(const Point& v) {
    set_from(Coords::add(from, v));
    way_left->transpose(v);
    way_right->transpose(v);
}

std::shared_ptr<display::Sprite> Switch::getSprite(bool refresh) {
    if (!_switch_sprite || refresh) {
        auto s = std::make_shared<display::Sprite>();
        // Both ways start at the switch point, the sprite's origin.
        s->addChild(way_left->getSprite(refresh));
        // `refresh` is passed down, so a refresh rebuilds both ways' sleepers too.
        s->addChild(way_right->getSprite(refresh));
        // The indicator hangs below the switch point, on the side the train comes from.
        indLeft->setX(-indLeft->width() / 2);
        indRight->setX(-indLeft->width() / 2);
        s->addChild(indLeft);
        s->addChild(indRight);
        // Matches the indicators to the current direction, as set_direction does.
        indLeft->setVisible(direction == -1);
        indRight->setVisible(direction == 1);
        _switch_sprite = s;
    }
    return _switch_sprite;
}

void Switch::addAll(display::DisplayObjectContainer& layer,
                    display::DisplayObjectContainer& overLayer) {
    auto s = getSprite();
    if (s->parent() == &layer)
        return;
    s->setX(px(from));
    s->setY(py(from));
    layer.addChild(s);
    // Both ways' successors are drawn whatever the direction, so either branch is on screen before
    // the switch is set; the ways themselves are part of the switch sprite.
    for (const auto& way : {way_left, way_right})
        if (auto n = way->get_next())
            n->addAll(layer, overLayer);
}

void Switch::takeOff() {
    // Removes the composite sprite, which carries both ways and the indicators.
    detach(_switch_sprite);
}

} // namespace game
