// A generated map of 5,000 objects across 20 includes: the full load with its
// merges, and the per-frame "did a file change" check. Textures go through a
// fake upload (no GL). BM_LoadAndMergeLogged writes the load's engine log lines
// to /dev/null as the viewer writes them to its console; BM_LoadLogRatio sets
// such loads beside loads without a log.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Quor.h"
#include "dmapa.h"

namespace {

namespace fs = std::filesystem;

constexpr int INCLUDES = 20;
constexpr int PER_INCLUDE = 250;

TGraphTex FakeUpload(TDraw*, TData data, bool) {
    data.Done();
    return TGraphTex{1, 64, 64};
}
void FakeFree(TDraw*, const TGraphTex&) {}

// Writes the map into a fresh folder and makes it the current directory.
struct GeneratedMap {
    fs::path dir;
    GeneratedMap() {
        std::string t = (fs::temp_directory_path() / "mapabench.XXXXXX").string();
        dir = ::mkdtemp(t.data());
        fs::current_path(dir);
        std::ofstream main("main.json");
        main << "{ includes: [";
        for (int i = 0; i < INCLUDES; ++i)
            main << (i ? ", " : "") << "\"part" << i << ".json\"";
        main << "],\n macros: { red: { color: \"ff0000ff\" }, big: { w: 64, h: 64 } },\n"
                " animations: { spin: { tex: \"t0.tex\", dt: 100, sprite: { w: 4, h: 4, c: 16 } } "
                "},\n objects: [], edit: { launch: [\"true\"] } }\n";
        for (int i = 0; i < 8; ++i)
            std::ofstream("t" + std::to_string(i) + ".tex") << "64x64";
        for (int i = 0; i < INCLUDES; ++i) {
            std::ofstream part("part" + std::to_string(i) + ".json");
            part << "{ macros: { m" << i << ": { y: " << i << " } },\n objects: [\n";
            for (int k = 0; k < PER_INCLUDE; ++k) {
                const int n = i * PER_INCLUDE + k;
                part << "  { x: " << n % 800 << ", y: " << n % 600 << ", macro: [\"red\", \"m" << i
                     << "\"], ";
                if (n % 10 == 0)
                    part << "texture: \"t" << n % 8 << ".tex\", sprite: {}, macro2: [\"big\"] ";
                else if (n % 50 == 1)
                    part << "anim: \"spin\", w: 32, h: 32 ";
                else
                    part << "shape: { type: circle, radius: " << 5 + n % 20 << " } ";
                part << "}" << (k + 1 < PER_INCLUDE ? "," : "") << "\n";
            }
            part << "] }\n";
        }
    }
    ~GeneratedMap() {
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(dir);
    }
};

void Setup(TMapa& m) {
    m.TexMan.FUpload = &FakeUpload;
    m.TexMan.FFree = &FakeFree;
}

void BM_LoadAndMerge(benchmark::State& state) {
    GeneratedMap map;
    for (auto _ : state) {
        TMapa m;
        Setup(m);
        m.Init(nullptr, "main.json", false);
        if (m.FObjects.size() != size_t(INCLUDES * PER_INCLUDE))
            state.SkipWithError("wrong object count");
        benchmark::DoNotOptimize(m.FObjects.data());
    }
}
BENCHMARK(BM_LoadAndMerge)->Unit(benchmark::kMillisecond);

void BM_LoadAndMergeLogged(benchmark::State& state) {
    GeneratedMap map;
    std::fflush(stdout);
    const int saved = dup(1);
    if (!std::freopen("/dev/null", "w", stdout))
        state.SkipWithError("no /dev/null");
    for (auto _ : state) {
        TMapa m;
        Setup(m);
        m.Init(&Eng, "main.json", false);
        benchmark::DoNotOptimize(m.FObjects.data());
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
}
BENCHMARK(BM_LoadAndMergeLogged)->Unit(benchmark::kMillisecond);

// The same load with its log (to /dev/null) beside one without, in turns that
// swap which goes first; each pair gives a ratio, and the counters the least
// and the median of them.
void BM_LoadLogRatio(benchmark::State& state) {
    GeneratedMap map;
    std::fflush(stdout);
    const int saved = dup(1);
    if (!std::freopen("/dev/null", "w", stdout))
        state.SkipWithError("no /dev/null");
    const auto load = [](TEngine engine) {
        const auto start = std::chrono::steady_clock::now();
        {
            TMapa m;
            Setup(m);
            m.Init(engine, "main.json", false);
            benchmark::DoNotOptimize(m.FObjects.data());
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> ratios;
    for (auto _ : state) {
        const bool loggedFirst = ratios.size() % 2 == 1;
        const double first = load(loggedFirst ? &Eng : nullptr);
        const double second = load(loggedFirst ? nullptr : &Eng);
        ratios.push_back(loggedFirst ? first / second : second / first);
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty()) {
        state.counters["ratio_min"] = ratios.front();
        state.counters["ratio_median"] = ratios[ratios.size() / 2];
    }
}
BENCHMARK(BM_LoadLogRatio)->Unit(benchmark::kMillisecond)->MinTime(2);

// What the viewer does every frame when nothing changed.
void BM_ChangeCheck(benchmark::State& state) {
    GeneratedMap map;
    TMapa m;
    Setup(m);
    m.Init(nullptr, "main.json", false);
    state.counters["files"] = double(m.FDeps.size());
    for (auto _ : state) {
        if (m.Reload())
            state.SkipWithError("reloaded without a change");
    }
}
BENCHMARK(BM_ChangeCheck)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
