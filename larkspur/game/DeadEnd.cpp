/*
 * A zero-length segment whose sprite is built once and reused until a refresh is asked for;
 * takeOff detaches it.
 */
#include "game/DeadEnd.h"

#include "display/assets.h"

namespace game {

DeadEnd::DeadEnd(Point from) : RailsSegment(from, from) {}

std::shared_ptr<display::Sprite> DeadEnd::getSprite(bool refresh) {
    if (_deadend_sprite && !refresh)
        return _deadend_sprite;
    auto s = std::make_shared<display::Sprite>();
    auto bitmap = std::make_shared<display::Bitmap>(display::Assets::getBitmapData(IMAGE), false);
    bitmap->setX(-bitmap->width() / 2);
    bitmap->setY(-bitmap->height());
    s->addChild(bitmap);
    // Kept so that takeOff detaches the sprite built last.
    _deadend_sprite = s;
    return s;
}

void DeadEnd::takeOff() {
    detach(_deadend_sprite);
}

} // namespace game
