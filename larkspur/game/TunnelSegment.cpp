/*
 * Builds the tunnel over-sprite anew on each call: a portal image above `from`, a vertically
 * mirrored copy at the y of `to`, and a filled rectangle of earth between them. Each sprite it
 * makes is tracked by a weak pointer, so takeOff can take them all off their layers.
 */
#include "game/TunnelSegment.h"

#include <cmath>

#include "display/assets.h"

namespace game {

TunnelSegment::TunnelSegment(Point from, Point to) : RailsSegment(from, to) {}

std::shared_ptr<display::Sprite> TunnelSegment::getOverSprite() {
    auto image = display::Assets::getBitmapData(PORTAL_IMAGE);
    auto enter = std::make_shared<display::Bitmap>(image, false);
    auto exit = std::make_shared<display::Bitmap>(image, false);
    exit->setScaleY(-1);
    // Example: dy = -300 and a 40 px portal put the exit at y -260, mirrored to cover -300 to
    // -260; the earth starts at -265 with height 230 and ends at -35, inside the entrance, which
    // covers -40 to 0.
    double dy = py(to) - py(from);
    enter->setX(-enter->width() / 2);
    enter->setY(-enter->height());
    exit->setX(-exit->width() / 2);
    exit->setY(exit->height() + dy); // mirrored: its image's bottom edge lies on `to`

    auto s = std::make_shared<display::Sprite>();
    // The earth between the portals reaches 5 px under each of them.
    s->graphics.beginFill(0x764217, 1.0);
    s->graphics.drawRect(exit->x(), exit->y() - 5, exit->width(),
                         std::abs(dy) - 2 * enter->height() + 10);
    s->graphics.endFill();
    s->addChild(enter);
    s->addChild(exit);
    // Expired entries are pruned so the list does not grow with sprites that are no longer held.
    std::erase_if(overSprites_, [](const auto& w) { return w.expired(); });
    overSprites_.push_back(s);
    return s;
}

void TunnelSegment::takeOff() {
    // The base class removes the sleeper sprite.
    RailsSegment::takeOff();
    for (const auto& w : overSprites_)
        detach(w.lock());
}

} // namespace game
