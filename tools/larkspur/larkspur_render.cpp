// Draws a track pattern, or the track grown by a number of patterns, into a
// PNG file with the game's own drawing code and assets, no window needed.
//
//   larkspur_render [--stage DIR] [--scale S] [--seed N] [--pattern NAME | --track COUNT] OUT.png
//
// --pattern draws one pattern file at its own coordinates ("start.json" by
// default); --track draws the track as the game builds it: the start pattern
// and COUNT random patterns joined at open ends (the last three stay drawn).
// --seed fixes the random choices (1 by default). The stage folder defaults to
// the build's staged game.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "display/random.h"
#include "track_render.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: larkspur_render [--stage DIR] [--scale S] [--seed N] "
                         "[--pattern NAME | --track COUNT] OUT.png\n");
    return 2;
}

bool number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

} // namespace

int main(int argc, char** argv) {
    std::string stage = LARKSPUR_STAGE, pattern = "start.json", out;
    double scale = 1, seed = 1, track = -1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--stage" && hasValue)
            stage = argv[++i];
        else if (a == "--pattern" && hasValue)
            pattern = argv[++i];
        else if (a == "--scale" && hasValue) {
            if (!number(argv[++i], scale) || !(scale > 0 && scale <= 4))
                return usage();
        } else if (a == "--seed" && hasValue) {
            if (!number(argv[++i], seed) || seed < 0)
                return usage();
        } else if (a == "--track" && hasValue) {
            if (!number(argv[++i], track) || track < 0 || track > 1000)
                return usage();
        } else if (!a.empty() && a[0] != '-' && out.empty())
            out = a;
        else
            return usage();
    }
    if (out.empty())
        return usage();
    try {
        track_render::Session session(stage);
        display::Random::seed(static_cast<uint64_t>(seed));
        auto holder = std::make_shared<display::Sprite>();
        if (track >= 0) {
            auto t = display::make<game::Track>();
            int added = track_render::extend(*t, static_cast<int>(track));
            if (added < track)
                std::fprintf(stderr, "larkspur_render: only %d patterns could be joined\n", added);
            holder->addChild(t);
        } else {
            auto p = display::make<game::Pattern>(pattern);
            auto layer = std::make_shared<display::Sprite>();
            auto over = std::make_shared<display::Sprite>();
            p->addAll(*layer, *over);
            holder->addChild(layer);
            holder->addChild(over);
        }
        auto picture = track_render::renderFitted(*holder, scale);
        track_render::savePng(*picture.image, out);
        std::printf("%s: %d x %d, track origin at (%g, %g)\n", out.c_str(), picture.image->width(),
                    picture.image->height(), picture.origin.x, picture.origin.y);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Error: %s\n", e.what());
        return 1;
    }
    return 0;
}
