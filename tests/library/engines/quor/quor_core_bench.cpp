// The engine's own cost per loop pass: message pump, update dispatch and an
// empty render. BM_LoopPass runs without a window (the pump only looks at the
// queue); BM_LoopPassWindow opens a real one when a display is there (run it
// under Xvfb) and pumps its events. Both also count C++ heap allocations per
// pass, which should be none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "DWinApi.h"
#include "Quor.h"

namespace {
std::atomic<int64_t> gAllocs{0};
}

// Replacing the global allocation functions pairs malloc with free by design.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

int32_t gNow = 0;
int32_t Clock() {
    return gNow;
}

int64_t gPasses = 0;
int64_t gLimit = 0;

void Render(TEngine e) {
    gNow += 30; // one step per pass
    if (++gPasses >= gLimit)
        e->StopLoop();
}

void Update(TEngine) {}

void RunPasses(benchmark::State& state) {
    const TTimerSource old = SetTimerSource(&Clock);
    Eng.InitRenderFunc(&Render);
    Eng.InitUpdateFunc(&Update, 30);
    constexpr int64_t kPasses = 1000;
    int64_t allocs = 0;
    for (auto _ : state) {
        gPasses = 0;
        gLimit = kPasses;
        const int64_t before = gAllocs.load();
        Eng.StartLoop();
        allocs += gAllocs.load() - before;
    }
    const double passes = double(state.iterations()) * kPasses;
    state.counters["ns_per_pass"] =
        benchmark::Counter(passes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_pass"] = double(allocs) / passes;
    SetTimerSource(old);
}

void BM_LoopPass(benchmark::State& state) {
    RunPasses(state);
}
BENCHMARK(BM_LoopPass);

void BM_LoopPassWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    if (!Eng.FWinApi->FWindow)
        Eng.FWinApi->Init(64, 64, 32, 0, "bench");
    RunPasses(state);
}
BENCHMARK(BM_LoopPassWindow);

} // namespace

BENCHMARK_MAIN();
