/*
 * Sets up a windowless application with a staged game's assets, grows a track by attaching
 * patterns at the first open end a train would reach, and draws display objects into white bitmaps
 * saved as PNG. A Session must outlive the other calls, because its constructor registers the
 * asset library and its destructor drops every registered library and font.
 */
#include "track_render.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>

#include "DefaultAssetLibrary.h"
#include "display/assets.h"
#include "display/text.h"
#include "game/DeadEnd.h"
#include "game/Switch.h"

namespace track_render {

namespace {
app::Config configFor(int width, int height) {
    app::WindowConfig w;
    w.width = width;
    w.height = height;
    w.title = "Larkspur";
    app::Config c;
    c.fps = 30;
    c.windows = {w};
    return c;
}
} // namespace

// Registration goes through static calls, so it is shared by the whole process until the
// destructor clears it.
Session::Session(const std::string& stageDir, int width, int height) {
    application_.create(configFor(width, height), {true, [] { return 0.0; }});
    display::Assets::registerLibrary("default", std::make_shared<DefaultAssetLibrary>(stageDir));
}

Session::~Session() {
    display::Assets::unregisterAll();
    display::Font::clearRegistry();
}

std::shared_ptr<game::RailsSegment> firstOpenEnd(const game::Pattern& pattern) {
    std::set<const game::RailsSegment*> seen;
    std::function<std::shared_ptr<game::RailsSegment>(const std::shared_ptr<game::RailsSegment>&)>
        walk = [&](const std::shared_ptr<game::RailsSegment>& s)
        -> std::shared_ptr<game::RailsSegment> {
        // The walk is depth-first. The seen set stops a loop or a shared segment from being walked
        // twice, and a dead end yields null so the search backs up to the last switch.
        if (!s || !seen.insert(s.get()).second || std::dynamic_pointer_cast<game::DeadEnd>(s))
            return nullptr;
        if (auto sw = std::dynamic_pointer_cast<game::Switch>(s)) {
            auto set = sw->get_way();
            auto other = set == sw->way_left ? sw->way_right : sw->way_left;
            if (auto end = walk(set->get_next()))
                return end;
            return walk(other->get_next());
        }
        auto n = s->get_next();
        // A plain segment with no next is itself the open end.
        return n ? walk(n) : s;
    };
    return walk(pattern.start);
}

int extend(game::Track& track, int count) {
    for (int i = 0; i < count; ++i) {
        // Growth continues from the pattern appended last when there is one, else from the current
        // pattern.
        auto newest = track.pt_next ? track.pt_next : track.pt_current;
        auto end = newest ? firstOpenEnd(*newest) : nullptr;
        // i is the count appended so far, so if the third pass finds no open end, 2 is returned.
        if (!end)
            return i;
        end->set_next(track.nextPattern(end));
    }
    return count;
}

Picture renderFitted(const display::DisplayObject& object, double scale, int margin) {
    display::Rectangle b = object.getBounds(&object);
    // Example: bounds x -10, y 5, width 100.2, height 50 at scale 2 with margin 20 give 241 x 140
    // pixels. The translation is (40, 10), which is also the returned origin.
    int w = static_cast<int>(std::ceil(b.width * scale)) + 2 * margin;
    int h = static_cast<int>(std::ceil(b.height * scale)) + 2 * margin;
    auto image = std::make_shared<display::BitmapData>(w, h, false, 0xFFFFFFFF);
    display::Matrix m{scale, 0, 0, scale, margin - b.x * scale, margin - b.y * scale};
    image->draw(object, m);
    return {image, {m.tx, m.ty}};
}

void savePng(const display::BitmapData& image, const std::string& path) {
    std::filesystem::path target(path);
    std::filesystem::path tmp = target;
    tmp += ".tmp";
    try {
        image.savePng(tmp.string());
        std::filesystem::rename(tmp, target);
    } catch (...) {
        std::error_code ignored;
        // The error_code overload keeps the cleanup from throwing, so the original exception is
        // the one rethrown.
        std::filesystem::remove(tmp, ignored);
        throw;
    }
}

} // namespace track_render
