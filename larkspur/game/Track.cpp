#include "game/Track.h"

#include <cmath>

#include "display/assets.h"
#include "display/random.h"
#include "game/DeadEnd.h"
#include "game/Switch.h"
#include "game/TunnelSegment.h"

namespace game {

std::vector<std::vector<std::string>> Track::defaultLevelPatterns() {
    return {{"l1-0", "l1-1", "l1-2", "l1-3"}};
}

void Track::checkPatterns() {
    Pattern::check("start.json");
    for (const auto& names : defaultLevelPatterns())
        for (const auto& n : names)
            Pattern::check(n + ".json");
}

void Track::checkImages() {
    for (const char* id :
         {RailsSegment::SLEEPER_IMAGE, Switch::INDICATOR_LEFT, Switch::INDICATOR_RIGHT,
          DeadEnd::IMAGE, TunnelSegment::PORTAL_IMAGE, editor::TrafficLight::RED_IMAGE,
          editor::TrafficLight::YELLOW_IMAGE, editor::TrafficLight::GREEN_IMAGE})
        display::Assets::getBitmapData(id);
}

void Track::init() {
    level_patterns = defaultLevelPatterns();
    level = 0;
    overLayer = std::make_shared<display::Sprite>();
    trainLayer = std::make_shared<display::Sprite>();
    trackLayer = std::make_shared<display::Sprite>();
    addChild(trackLayer);
    addChild(trainLayer);
    addChild(overLayer);
    // The start pattern's coordinates are track coordinates: it is not moved.
    pt_current = display::make<Pattern>("start.json");
    start = pt_current->start;
    pt_current->addAll(*trackLayer, *overLayer);
}

void Track::toggle() {
    if (pt_current)
        pt_current->toggle();
    if (pt_next)
        pt_next->toggle();
}

std::shared_ptr<RailsSegment> Track::nextPattern(const std::shared_ptr<RailsSegment>& seg) {
    // Read first: a pattern that cannot be read leaves the track as it was.
    const auto& names = level_patterns[level];
    auto i = static_cast<size_t>(std::floor(display::Random::next() * names.size()));
    auto added = display::make<Pattern>(names[i] + ".json");
    if (pt_prev)
        pt_prev->remove();
    pt_prev = pt_current;
    pt_current = pt_next;
    pt_next = added;
    // Level patterns start at [0, 0]: moved by the joint, they continue without a gap.
    pt_next->transpose(seg->to);
    pt_next->addAll(*trackLayer, *overLayer);
    return pt_next->start;
}

} // namespace game
