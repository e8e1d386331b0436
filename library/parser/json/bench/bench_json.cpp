// Parses the same integer-only documents (about 10 MB and a few KB) with our reader,
// nlohmann::json and RapidJSON's DOM, then prints how our reader compares.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <malloc.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include "djson.h"
#include "dstreammem.h"

namespace {

// Objects of integer fields and arrays of integers, nested a little, as map and
// save files are, repeated until the text reaches the wanted size.
std::string MakeDocument(size_t targetSize) {
    std::string doc = "{\"cells\": [\n";
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return int32_t(seed >> 8) % 200000 - 100000;
    };
    for (int row = 0; doc.size() < targetSize; ++row) {
        if (row)
            doc += ",\n";
        doc += "  {\"id\": " + std::to_string(row) + ", \"x\": " + std::to_string(next()) +
               ", \"y\": " + std::to_string(next()) +
               ", \"flags\": " + std::to_string(next() & 255) + ", \"path\": [";
        for (int k = 0; k < 12; ++k)
            doc += (k ? ", " : "") + std::to_string(next());
        doc += "], \"size\": {\"w\": " + std::to_string(next() & 1023) +
               ", \"h\": " + std::to_string(next() & 1023) + "}}";
    }
    doc += "\n], \"count\": 1}\n";
    return doc;
}

const std::string& Document(int64_t which) {
    static const std::string big = MakeDocument(10 << 20);
    static const std::string small = MakeDocument(4 << 10);
    return which == 0 ? big : small;
}

const char* kSizeNames[] = {"10MB", "4KB"};

void Ours(benchmark::State& state) {
    const std::string& text = Document(state.range(0));
    for (auto _ : state) {
        TJson json;
        json.Init();
        TStreamMem stream;
        stream.Init(const_cast<char*>(text.data()), int64_t(text.size()), false);
        bool ok = ParseJson(&stream, json, true);
        benchmark::DoNotOptimize(ok);
        json.Done();
        stream.Done();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetLabel(kSizeNames[state.range(0)]);
}

void Nlohmann(benchmark::State& state) {
    const std::string& text = Document(state.range(0));
    for (auto _ : state) {
        nlohmann::json json = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetLabel(kSizeNames[state.range(0)]);
}

void RapidJson(benchmark::State& state) {
    const std::string& text = Document(state.range(0));
    for (auto _ : state) {
        rapidjson::Document json;
        json.Parse(text.c_str());
        if (json.HasParseError())
            state.SkipWithError("RapidJSON rejected the document");
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetLabel(kSizeNames[state.range(0)]);
}

BENCHMARK(Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Nlohmann)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(RapidJson)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Console output as usual, and the time per iteration of every run kept by name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                Times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> Times;
};

} // namespace

int main(int argc, char** argv) {
    // By default the allocator keeps freed memory, so that repeated parses measure the
    // parsers rather than the kernel handing out and zeroing fresh pages each time
    // (a tree of the 10 MB document is tens of MB). --fresh-heap keeps glibc's
    // defaults, which return it to the system after every parse.
    bool freshHeap = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--fresh-heap") == 0) {
            freshHeap = true;
            for (int k = i; k < argc; ++k)
                argv[k] = argv[k + 1];
            --argc;
            break;
        }
    if (!freshHeap) {
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nDocument sizes: %zu and %zu bytes, %s heap\n", Document(0).size(),
                Document(1).size(), freshHeap ? "fresh" : "kept");
    for (int size = 0; size < 2; ++size) {
        std::string arg = "/" + std::to_string(size);
        auto find = [&](const char* name) {
            auto it = reporter.Times.find(name + arg);
            return it == reporter.Times.end() ? 0.0 : it->second;
        };
        double ours = find("Ours"), nlohmann = find("Nlohmann"), rapid = find("RapidJson");
        if (ours <= 0 || nlohmann <= 0 || rapid <= 0)
            continue;
        std::printf("%-5s ours / nlohmann::json = %.2f (below 1: ours is faster), "
                    "ours / RapidJSON DOM = %.2f\n",
                    kSizeNames[size], ours / nlohmann, ours / rapid);
    }
    benchmark::Shutdown();
    return 0;
}
