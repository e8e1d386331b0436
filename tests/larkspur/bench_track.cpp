// One frame's drawing of the track at the game's window size (540 x 960):
// three joined patterns through the kit's renderer, as the game screen will
// show them (design space scaled by 0.5, the camera on a joint). Also counts
// the allocations a frame makes once the track is built.
//
// Run pinned to one core, e.g.
//   taskset -c 2 build/tests/larkspur/larkspur_track_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "display/random.h"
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

void run(benchmark::State& state, bool fit) {
    Scene scene(fit);
    for (int i = 0; i < 10; ++i)
        scene.frame(); // warm caches and pools
    uint64_t all = g_allocations.load(), news = g_news.load();
    for (auto _ : state)
        scene.frame();
    double frames = double(state.iterations());
    state.counters["new_per_frame"] = double(g_news.load() - news) / frames;
    state.counters["malloc_per_frame"] = double(g_allocations.load() - all) / frames;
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

} // namespace

BENCHMARK_MAIN();
