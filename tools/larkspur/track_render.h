// Looking at the track without a game screen: the kit without a window, the
// staged game's assets, the track grown pattern by pattern at its open ends,
// and pictures of display objects. Used by the larkspur_render tool, the tests
// and the benchmark.
#pragma once

#include <memory>
#include <string>

#include "app/application.h"
#include "display/bitmapdata.h"
#include "game/Pattern.h"
#include "game/Track.h"

namespace track_render {

// A windowless application with the assets of a staged game folder (the one
// holding "manifest"). One at a time.
class Session {
public:
    explicit Session(const std::string& stageDir, int width = 540, int height = 960);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    app::Application& application() { return application_; }

private:
    app::Application application_;
};

// The open end a train reaches first in `pattern`: the way a switch is set to
// is tried before the other; dead ends lead nowhere. Null when there is none.
std::shared_ptr<game::RailsSegment> firstOpenEnd(const game::Pattern& pattern);

// Appends `count` patterns to the track, each at the first open end of the
// newest one, as the train would. Returns how many could be appended.
int extend(game::Track& track, int count);

struct Picture {
    std::shared_ptr<display::BitmapData> image;
    display::Point origin; // where the object's (0, 0) lies in the image
};

// Draws `object`'s content at `scale` on white, `margin` px around its bounds.
// Throws std::invalid_argument when the picture would exceed the kit's image size.
Picture renderFitted(const display::DisplayObject& object, double scale = 1, int margin = 20);

// Writes a PNG through a temporary file in the same folder.
void savePng(const display::BitmapData& image, const std::string& path);

} // namespace track_render
