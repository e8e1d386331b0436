// Per-frame drawing cost of the main menu and of a fade at 540 x 960.
#include <benchmark/benchmark.h>

#include "ApplicationMain.h"
#include "Main.h"
#include "menu/MenuMain.h"

namespace {

// Drives the app from a hand-set clock and draws into a 540 by 960 image surface.
struct Session {
    double now = 0;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 540, 960);
    Session() {
        // The lambda hands the app this session's now as its time, so step alone decides how much
        // time passes.
        ApplicationMain::setUp(ApplicationMain::makeConfig(), {true, [this] { return now; }},
                               LARKSPUR_STAGE);
    }
    ~Session() {
        // The app is torn down before the surface it draws into is destroyed.
        ApplicationMain::tearDown();
        cairo_surface_destroy(target);
    }
    void step(double dt) {
        now += dt;
        ApplicationMain::application->frame();
    }
    void render() {
        cairo_t* cr = cairo_create(target);
        ApplicationMain::application->renderTo(cr);
        cairo_destroy(cr);
        // Flushing finishes pending drawing on the surface, so it falls inside the timed loop.
        cairo_surface_flush(target);
    }
};

void BM_MainMenu(benchmark::State& state) {
    Session s;
    s.step(1); // the opening fade is over
    for (auto _ : state)
        s.render();
}
BENCHMARK(BM_MainMenu)->Unit(benchmark::kMicrosecond);

void BM_MainMenuWholeFrame(benchmark::State& state) {
    Session s;
    s.step(1);
    for (auto _ : state) {
        // A step of 0 runs the frame logic without moving time, so the measurement covers logic
        // plus drawing.
        s.step(0);
        s.render();
    }
}
BENCHMARK(BM_MainMenuWholeFrame)->Unit(benchmark::kMicrosecond);

void BM_FadeOverMenu(benchmark::State& state) {
    Session s;
    s.step(1);
    Main::Instance->setState(display::make<menu::MenuMain>());
    // Entering a new menu state starts a fade that this quarter second carries half way.
    s.step(0.25); // half way to black: a translucent overlay over the menu
    for (auto _ : state)
        s.render();
}
BENCHMARK(BM_FadeOverMenu)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
