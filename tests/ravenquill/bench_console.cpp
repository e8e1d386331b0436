// A 102 KB configuration file of 400 printed lines (255 characters each),
// run twice and drawn once, as a host's frame would: the console rebuilds its
// text geometry once for the frame. For comparison, the same lines with the
// geometry rebuilt after each one, as it was when every print rebuilt it.
// The argument is the viewport height: 768 keeps 20 lines, 8300 the most, 255.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "log_capture.h"
#include "rqConsole.h"
#include "rqEngine.h"
#include "temp_dir.h"

namespace {

struct Console {
    TempDir dir;
    std::string file = dir / "long.cfg";
    std::string text;
    rqTexture font{};

    explicit Console(int height) {
        for (int i = 0; i < 400; ++i) {
            std::string line = "echo ^3" + std::to_string(i) + "^0 ";
            line.resize(255, 'x');
            text += line + "\n";
        }
        WriteFile(file, text);
        rq::Engine().viewport = rq::Viewport{0, 0, 1024, height};
        rqConsoleCreate(&font, 0x202020, 0xFFFFFF);
    }
    ~Console() {
        rq::console::Release();
        testlog::Clear();
    }
};

void BM_ExecTwiceThenDraw(benchmark::State& state) {
    Console c(static_cast<int>(state.range(0)));
    state.counters["file_bytes"] = static_cast<double>(c.text.size());
    for (auto _ : state) {
        rqConsoleExecFile(c.file.c_str());
        rqConsoleExecFile(c.file.c_str());
        benchmark::DoNotOptimize(rq::console::Geometry().data());
    }
}
BENCHMARK(BM_ExecTwiceThenDraw)->Arg(768)->Arg(8300)->Unit(benchmark::kMillisecond);

void BM_RebuildEveryLine(benchmark::State& state) {
    Console c(static_cast<int>(state.range(0)));
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = c.text.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(c.text.substr(start, end - start));
    for (auto _ : state) {
        for (int run = 0; run < 2; ++run)
            for (const std::string& line : lines) {
                rq::console::Execute(line);
                benchmark::DoNotOptimize(rq::console::Geometry().data());
            }
    }
}
BENCHMARK(BM_RebuildEveryLine)->Arg(768)->Arg(8300)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
