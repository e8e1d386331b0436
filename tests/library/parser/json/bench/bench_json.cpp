// Parses the same integer-only documents (about 10 MB and 4 KB) with our reader,
// RapidJSON's DOM and nlohmann::json, as a program sees it:
// - cold: one parse in a fresh process, as at start-up (each sample is a new process
//   of this program, so the tree's memory is new to the process too);
// - warm: parse and release over and over with the allocator keeping its memory, as
//   a program that reloads a file does;
// - tree: bytes the allocator has handed out and not got back once the parse is done.
// Each benchmark is repeated, the repetitions of all of them in random order; the
// summary at the end gives our figures over RapidJSON's from the minimum and the
// median of the repetitions.
//
//   taskset -c 3 json_bench [--benchmark_filter=cold] [--repetitions=N]
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <malloc.h>
#include <time.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include "djson.h"
#include "dstreammem.h"

extern char** environ;

namespace {

// Objects of integer fields and arrays of integers, nested a little, as map and
// save files are, repeated until the text reaches the wanted size.
std::string MakeDocument(size_t targetSize) {
    std::string doc;
    doc.reserve(targetSize + 4096); // one block: no freed pages for a parse to reuse
    doc = "{\"cells\": [\n";
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return int32_t(seed >> 8) % 200000 - 100000;
    };
    char number[16];
    auto append = [&](int32_t value) {
        doc.append(number, size_t(std::snprintf(number, sizeof number, "%d", value)));
    };
    for (int row = 0; doc.size() < targetSize; ++row) {
        if (row)
            doc += ",\n";
        doc += "  {\"id\": ";
        append(row);
        doc += ", \"x\": ";
        append(next());
        doc += ", \"y\": ";
        append(next());
        doc += ", \"flags\": ";
        append(next() & 255);
        doc += ", \"path\": [";
        for (int k = 0; k < 12; ++k) {
            if (k)
                doc += ", ";
            append(next());
        }
        doc += "], \"size\": {\"w\": ";
        append(next() & 1023);
        doc += ", \"h\": ";
        append(next() & 1023);
        doc += "}}";
    }
    doc += "\n], \"count\": 1}\n";
    return doc;
}

struct TSize {
    const char* Name;
    size_t Bytes;
};
const TSize kSizes[] = {{"10MB", 10 << 20}, {"4KB", 4 << 10}};

const std::string& Document(int size) {
    static std::map<int, std::string> documents;
    auto it = documents.find(size);
    if (it == documents.end())
        it = documents.emplace(size, MakeDocument(kSizes[size].Bytes)).first;
    return it->second;
}

// Each parser as a program uses it: text in, tree kept, tree released.
struct TOurs {
    TJson Json;
    void Parse(const std::string& text) {
        TStreamMem stream;
        stream.Init(const_cast<char*>(text.data()), int64_t(text.size()), false);
        if (!ParseJson(&stream, Json, true))
            std::abort();
        stream.Done();
    }
    void Release() { Json.Done(); }
};

struct TRapidJson {
    std::optional<rapidjson::Document> Doc;
    void Parse(const std::string& text) {
        Doc.emplace();
        Doc->Parse(text.c_str());
        if (Doc->HasParseError())
            std::abort();
    }
    void Release() { Doc.reset(); }
};

struct TNlohmann {
    nlohmann::json Json;
    void Parse(const std::string& text) { Json = nlohmann::json::parse(text); }
    void Release() { Json = nullptr; }
};

const char* kParsers[] = {"ours", "rapidjson", "nlohmann"};

size_t HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct TSample {
    double Seconds = 0;    // wall clock
    double CpuSeconds = 0; // this thread's, which other programs' load does not inflate
    double TreeBytes = 0;
};

double ThreadCpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

template <class TTree> TSample ParseOnce(const std::string& text) {
    TTree tree;
    TSample sample;
    size_t before = HeapInUse();
    double cpuStart = ThreadCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    tree.Parse(text);
    sample.Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sample.CpuSeconds = ThreadCpuSeconds() - cpuStart;
    sample.TreeBytes = double(HeapInUse() - before);
    tree.Release();
    return sample;
}

TSample ParseOnce(int parser, const std::string& text) {
    switch (parser) {
    case 0:
        return ParseOnce<TOurs>(text);
    case 1:
        return ParseOnce<TRapidJson>(text);
    default:
        return ParseOnce<TNlohmann>(text);
    }
}

// The child's side of a cold sample: make the document, give back what making it
// freed, parse once, report seconds and tree bytes on standard output.
int RunChild(int parser, int size) {
    const std::string& text = Document(size);
    malloc_trim(0);
    TSample sample = ParseOnce(parser, text);
    std::printf("%.9f %.9f %.0f\n", sample.Seconds, sample.CpuSeconds, sample.TreeBytes);
    return 0;
}

TSample SpawnChild(int parser, int size) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string parserArg = std::to_string(parser), sizeArg = std::to_string(size);
    char* argv[] = {const_cast<char*>("json_bench"), const_cast<char*>("--child"), parserArg.data(),
                    sizeArg.data(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    TSample sample;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(out.c_str(), "%lf %lf %lf", &sample.Seconds, &sample.CpuSeconds,
                    &sample.TreeBytes) != 3)
        std::abort();
    return sample;
}

void Cold(benchmark::State& state, int parser, int size) {
    TSample sample;
    for (auto _ : state) {
        sample = SpawnChild(parser, size);
        state.SetIterationTime(sample.Seconds);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document(size).size()));
    state.counters["cpu_us"] = sample.CpuSeconds * 1e6;
    state.counters["tree_MB"] = sample.TreeBytes / 1e6;
}

template <class TTree> void WarmLoop(benchmark::State& state, const std::string& text) {
    TTree tree;
    for (auto _ : state) {
        tree.Parse(text);
        tree.Release();
    }
}

void Warm(benchmark::State& state, int parser, int size) {
    const std::string& text = Document(size);
    if (parser == 0)
        WarmLoop<TOurs>(state, text);
    else if (parser == 1)
        WarmLoop<TRapidJson>(state, text);
    else
        WarmLoop<TNlohmann>(state, text);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["tree_MB"] = ParseOnce(parser, text).TreeBytes / 1e6;
}

double Min(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// Console output as usual; the minimum and median of every benchmark kept by name.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Aggregate)
                continue;
            std::string name = run.run_name.function_name;
            if (run.aggregate_name == "min" || run.aggregate_name == "median") {
                Times[name][run.aggregate_name] = run.GetAdjustedRealTime();
                // Cold samples bring the child's CPU time as a counter.
                auto cpu = run.counters.find("cpu_us");
                Cpu[name][run.aggregate_name] =
                    cpu != run.counters.end() ? cpu->second.value : run.GetAdjustedCPUTime();
            }
            auto tree = run.counters.find("tree_MB");
            if (run.aggregate_name == "median" && tree != run.counters.end())
                Tree[name] = tree->second.value;
        }
    }
    std::map<std::string, std::map<std::string, double>> Times;
    std::map<std::string, std::map<std::string, double>> Cpu;
    std::map<std::string, double> Tree;
};

void PrintSummary(SummaryReporter& reporter) {
    std::printf("\nours / RapidJSON DOM (below 1: ours is faster or smaller), from the minimum "
                "and the median\nof the repetitions, in wall-clock and in CPU time; "
                "nlohmann::json / RapidJSON for scale\n");
    for (int size = 0; size < 2; ++size)
        for (const char* mode : {"cold", "warm"}) {
            auto name = [&](int parser) {
                return std::string(mode) + "/" + kParsers[parser] + "/" + kSizes[size].Name;
            };
            if (reporter.Times[name(1)]["median"] <= 0)
                continue;
            for (int parser : {0, 2}) {
                if (reporter.Times[name(parser)]["median"] <= 0)
                    continue;
                auto ratio = [&](auto& table, const char* aggregate) {
                    return table[name(parser)][aggregate] / table[name(1)][aggregate];
                };
                std::printf("%-5s %s %-9s wall min %.2f median %.2f  cpu min %.2f median %.2f",
                            kSizes[size].Name, mode, kParsers[parser], ratio(reporter.Times, "min"),
                            ratio(reporter.Times, "median"), ratio(reporter.Cpu, "min"),
                            ratio(reporter.Cpu, "median"));
                if (reporter.Tree[name(1)] > 0)
                    std::printf("  tree %.2f MB / %.2f MB = %.2f", reporter.Tree[name(parser)],
                                reporter.Tree[name(1)],
                                reporter.Tree[name(parser)] / reporter.Tree[name(1)]);
                std::printf("\n");
            }
        }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(std::atoi(argv[2]), std::atoi(argv[3]));
    // Warm runs keep freed memory in the process (the default gives large blocks back
    // to the system after every parse, which is what the cold runs measure).
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    int repetitions = 10;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--repetitions=", 14) == 0) {
            repetitions = std::max(1, std::atoi(argv[i] + 14));
            for (int k = i; k < argc; ++k)
                argv[k] = argv[k + 1];
            --argc;
            break;
        }
    for (int size = 0; size < 2; ++size)
        for (int parser = 0; parser < 3; ++parser) {
            std::string suffix = std::string(kParsers[parser]) + "/" + kSizes[size].Name;
            benchmark::RegisterBenchmark(("cold/" + suffix).c_str(), Cold, parser, size)
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(repetitions * 2)
                ->ComputeStatistics("min", Min)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("warm/" + suffix).c_str(), Warm, parser, size)
                ->Repetitions(repetitions)
                ->ComputeStatistics("min", Min)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
        }
    // Repetitions of all benchmarks run in random order, so a change in the machine's
    // load during the run falls on every parser alike.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = int(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nDocument sizes: %zu and %zu bytes\n", Document(0).size(), Document(1).size());
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
