// The whole track: three layers (sleepers, train, tunnels and map objects),
// the start pattern, and random patterns of the current level joined at open
// ends as the train reaches them. Patterns two places behind are taken off the
// layers, so at most three are drawn.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "display/display.h"
#include "game/Pattern.h"

namespace game {

class Track : public display::Sprite {
public:
    void init();

    // Where the bogies are put on the track. Weak: the track does not keep the
    // segments the train has left behind.
    std::weak_ptr<RailsSegment> start;
    std::shared_ptr<display::Sprite> trackLayer; // bottom: segment sprites
    std::shared_ptr<display::Sprite> trainLayer; // middle: bogies and car bodies
    std::shared_ptr<display::Sprite> overLayer;  // top: tunnels and map objects
    std::shared_ptr<Pattern> pt_next;            // the newest pattern
    std::shared_ptr<Pattern> pt_current;         // the one before it
    std::shared_ptr<Pattern> pt_prev;            // taken off at the next append
    int level = 0;
    std::vector<std::vector<std::string>> level_patterns; // names without ".json"

    // Reverses the switches of the current and the next pattern (locked ones
    // keep their way).
    virtual void toggle();
    // Appends a random pattern of the level at the end of `seg`, the open end a
    // bogie has just entered, and returns its entry; the caller links it.
    virtual std::shared_ptr<RailsSegment> nextPattern(const std::shared_ptr<RailsSegment>& seg);

    // The pattern names of every level.
    static std::vector<std::vector<std::string>> defaultLevelPatterns();
    // Reads and checks the start pattern and every level pattern; throws
    // PatternError (or the asset error) for the first bad or missing one.
    static void checkPatterns();
    // Reads every image the track draws (sleepers, switch indicators, dead
    // ends, tunnel portals, traffic lights) into the asset cache; throws the
    // asset error for the first missing or unreadable one.
    static void checkImages();
};

} // namespace game
