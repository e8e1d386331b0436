// One frame's drawing of the track at the game's window size (540 x 960):
// three joined patterns through the kit's renderer, as the game screen shows
// them (design space scaled by 0.5, the camera on a joint); then whole frames
// of a running game (its rules, the train, the gauge and the texts, drawn).
// Counts the allocations a frame makes once everything is built. Last, a soak:
// ten minutes of game time on the injected clock, crash after crash, with the
// heap in use measured along the way.
//
// Run pinned to one core, e.g.
//   taskset -c 2 build/tests/larkspur/larkspur_track_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

#include "ApplicationMain.h"
#include "Main.h"
#include "display/random.h"
#include "game/GameMain.h"
#include "game/GameOver.h"
#include "menu/Item.h"
#include "menu/PauseMenu.h"
#include "track_render.h"

// Every allocation of the process goes through malloc, calloc or realloc;
// C++ new is counted on its own as well, to tell our code's allocations from
// those inside cairo and pixman.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
namespace {
std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_news{0};
} // namespace
extern "C" void* malloc(size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
// GCC sees the replaced pair through inlining and takes free() for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

struct Scene {
    track_render::Session session{LARKSPUR_STAGE, 540, 960};
    std::shared_ptr<display::Sprite> screen = std::make_shared<display::Sprite>();
    std::shared_ptr<game::Track> track;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 540, 960);
    cairo_t* cr = cairo_create(target);

    // `fit`: the whole of the three patterns in view instead of the game's camera.
    explicit Scene(bool fit) {
        display::Random::seed(1);
        track = display::make<game::Track>();
        track_render::extend(*track, 3); // three patterns on the layers
        screen->addChild(track);
        display::Lib::current()->addChild(screen);
        if (fit) {
            display::Rectangle b = track->getBounds(track.get());
            double s = std::min(540 / b.width, 960 / b.height);
            screen->setScaleX(s);
            screen->setScaleY(s);
            track->setX(-b.x);
            track->setY(-b.y);
        } else {
            // The game's camera, here on the joint of the two older patterns.
            screen->setScaleX(0.5);
            screen->setScaleY(0.5);
            const Point& p = track->pt_current->start->from;
            track->setX(540 - px(p));
            track->setY(1920 - py(p) - 300);
        }
    }
    ~Scene() {
        cairo_destroy(cr);
        cairo_surface_destroy(target);
    }
    void frame() {
        session.application().renderTo(cr);
        cairo_surface_flush(target);
    }
};

// Runs `frame` once per iteration, after ten to warm caches and pools, and
// reports the allocations per frame and the share of frames whose own C++
// code allocated at all.
template <class Frame> void measure(benchmark::State& state, Frame frame) {
    for (int i = 0; i < 10; ++i)
        frame();
    uint64_t all = g_allocations.load(), news = g_news.load();
    int allocating = 0;
    for (auto _ : state) {
        uint64_t before = g_news.load();
        frame();
        allocating += g_news.load() != before;
    }
    double frames = double(state.iterations());
    state.counters["new_per_frame"] = double(g_news.load() - news) / frames;
    state.counters["malloc_per_frame"] = double(g_allocations.load() - all) / frames;
    state.counters["frames_with_new"] = allocating / frames;
}

void run(benchmark::State& state, bool fit) {
    Scene scene(fit);
    measure(state, [&] { scene.frame(); });
    state.counters["sprites"] = scene.track->trackLayer->numChildren();
}

void BM_TrackFrameCamera(benchmark::State& state) {
    run(state, false);
}
BENCHMARK(BM_TrackFrameCamera)->Unit(benchmark::kMillisecond);

void BM_TrackFrameAllInView(benchmark::State& state) {
    run(state, true);
}
BENCHMARK(BM_TrackFrameAllInView)->Unit(benchmark::kMillisecond);

// The whole game, started as the program starts it, without a window.
struct Game {
    double now = 0;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 540, 960);
    cairo_t* cr = cairo_create(target);
    Game() {
        ApplicationMain::setUp(ApplicationMain::makeConfig(), {true, [this] { return now; }},
                               LARKSPUR_STAGE);
    }
    ~Game() {
        game::GameMain::instance.reset();
        ApplicationMain::tearDown();
        cairo_destroy(cr);
        cairo_surface_destroy(target);
    }
    // Rules, train and sounds of one frame (no drawing).
    void step() {
        now += 1.0 / 30;
        ApplicationMain::application->frame();
    }
    void render() {
        ApplicationMain::application->renderTo(cr);
        cairo_surface_flush(target);
    }
    // A running game: key chosen, the prompt gone, the train at full speed.
    std::shared_ptr<game::GameMain> start(uint64_t seed) {
        display::Random::seed(seed);
        auto g = display::make<game::GameMain>();
        Main::Instance->setState(g, false);
        display::Lib::stage()->keyDown('X');
        g->train->set_speed(5);
        for (int i = 0; i < 90; ++i)
            step();
        return g;
    }
};

// Seed 6 runs for minutes without meeting a dead end.
constexpr uint64_t RUNNING_SEED = 6;

// Frames that allocate: joining a pattern, a new play of a sound.
void BM_GameFrame(benchmark::State& state) {
    Game session;
    auto g = session.start(RUNNING_SEED);
    measure(state, [&] {
        session.step();
        session.render();
    });
    state.counters["km"] = g->train->get_totalDistance() / 5000;
    state.counters["derailed"] = g->derailed;
}
// Fixed length: 30 s of game time, so the train is still running at the end.
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond)->Iterations(900);

void BM_GameRender(benchmark::State& state) {
    Game session;
    session.start(RUNNING_SEED);
    measure(state, [&] { session.render(); });
}
BENCHMARK(BM_GameRender)->Unit(benchmark::kMillisecond);

// Ten minutes of game time: crash after crash. Each game runs until the crash
// screen, which starts the next one; every fourth game is left through the
// pause menu for a new one instead. Nothing is drawn. The heap in use is
// measured after every minute.
void BM_Soak10GameMinutes(benchmark::State& state) {
    for (auto _ : state) {
        Game session;
        display::Random::seed(1);
        auto* stage = display::Lib::stage();
        auto click = [&](const display::DisplayObject& o) {
            auto b = o.getBounds(nullptr);
            stage->mouseDown(b.x + b.width / 2, b.y + b.height / 2);
            stage->mouseUp(b.x + b.width / 2, b.y + b.height / 2);
        };
        Main::Instance->setState(display::make<game::GameMain>(), false);
        const int minute = 30 * 60;
        size_t heapAfterMinute = 0, heapMax = 0;
        int games = 1, crashes = 0, sinceStart = 0;
        for (int frame = 0; frame < 10 * minute; ++frame) {
            session.step();
            ++sinceStart;
            if (frame % minute == 0 && frame > 0) {
                size_t heap = mallinfo2().uordblks;
                heapAfterMinute = heapAfterMinute ? heapAfterMinute : heap;
                heapMax = std::max(heapMax, heap);
            }
            auto current = Main::Instance->currentState;
            bool switching = Main::Instance->stateLayer->numChildren() > 1; // a fade runs
            if (auto g = std::dynamic_pointer_cast<game::GameMain>(current)) {
                if (g->choosenKey == 0 && sinceStart > 15)
                    stage->keyDown('X');
                if (g->choosenKey && !g->train->derailed && g->train->speed < 5)
                    g->train->set_speed(5);
                if (games % 4 == 0 && sinceStart == 300)
                    stage->keyDown(27); // Escape, then "Новая игра" below
            } else if (auto over = std::dynamic_pointer_cast<game::GameOver>(current)) {
                if (!switching) {
                    ++crashes;
                    ++games;
                    sinceStart = -30;            // the switch to the new game
                    click(*over->getChildAt(1)); // "Повторить"
                }
            } else if (auto pause = std::dynamic_pointer_cast<menu::PauseMenu>(current);
                       pause && !switching) {
                ++games;
                sinceStart = -30;
                pause->items.at(1)->act(); // "Новая игра"
            }
        }
        size_t heapAtEnd = mallinfo2().uordblks;
        state.counters["games"] = games;
        state.counters["crashes"] = crashes;
        state.counters["heap_after_1min_kB"] = double(heapAfterMinute) / 1024;
        state.counters["heap_after_10min_kB"] = double(heapAtEnd) / 1024;
        state.counters["heap_max_kB"] = double(std::max(heapMax, heapAtEnd)) / 1024;
        state.counters["growth_kB"] = (double(heapAtEnd) - double(heapAfterMinute)) / 1024;
    }
}
BENCHMARK(BM_Soak10GameMinutes)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
