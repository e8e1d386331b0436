// Parses the same documents with our reader, RapidJSON's DOM and nlohmann::json, as
// a program sees it. Documents: integer-only maps (about 10 MB and 4 KB), small
// arrays nested up to 400 deep (10 MB), texts full of escapes (10 MB); the releases
// use the 10 MB map and a 100 MB nested document.
// - cold: one parse in a fresh process, as at start-up (each sample is a new process
//   of this program, so the tree's memory is new to the process too);
// - warm: parse and release over and over with the allocator keeping its memory, as
//   a program that reloads a file does;
// - tree: bytes the allocator has handed out and not got back once the parse is done;
// - release-cold, release-warm: only the release of a parsed tree, in a fresh process
//   and in one whose allocator keeps its memory.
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

// A small generator of pseudo-random numbers, the same sequence every run.
struct TRandom {
    uint32_t Seed = 12345;
    int32_t Next() {
        Seed = Seed * 1103515245u + 12345u;
        return int32_t(Seed >> 8);
    }
    // 0 .. n - 1
    int32_t Below(int32_t n) { return Next() % n; }
};

struct TWriter {
    std::string Doc;
    void Number(int32_t value) {
        char number[16];
        Doc.append(number, size_t(std::snprintf(number, sizeof number, "%d", value)));
    }
};

// Objects of integer fields and arrays of integers, nested a little, as map and
// save files are, repeated until the text reaches the wanted size.
std::string MakeMap(size_t targetSize) {
    TWriter w;
    std::string& doc = w.Doc;
    doc.reserve(targetSize + 4096); // one block: no freed pages for a parse to reuse
    doc = "{\"cells\": [\n";
    TRandom random;
    auto next = [&random] { return random.Next() % 200000 - 100000; };
    for (int row = 0; doc.size() < targetSize; ++row) {
        if (row)
            doc += ",\n";
        doc += "  {\"id\": ";
        w.Number(row);
        doc += ", \"x\": ";
        w.Number(next());
        doc += ", \"y\": ";
        w.Number(next());
        doc += ", \"flags\": ";
        w.Number(next() & 255);
        doc += ", \"path\": [";
        for (int k = 0; k < 12; ++k) {
            if (k)
                doc += ", ";
            w.Number(next());
        }
        doc += "], \"size\": {\"w\": ";
        w.Number(next() & 1023);
        doc += ", \"h\": ";
        w.Number(next() & 1023);
        doc += "}}";
    }
    doc += "\n], \"count\": 1}\n";
    return doc;
}

// Small arrays nested up to 400 deep: towers of levels, each level one to four
// integers, half the time a small array of one to four integers, then the next
// level; on the way out a quarter of the levels get one more integer behind it.
std::string MakeNested(size_t targetSize) {
    TWriter w;
    std::string& doc = w.Doc;
    doc.reserve(targetSize + 65536);
    doc = "{\"towers\": [\n";
    TRandom random;
    auto integers = [&](int count) {
        for (int k = 0; k < count; ++k) {
            if (k)
                doc += ", ";
            w.Number(random.Below(1000));
        }
    };
    for (int tower = 0; doc.size() < targetSize; ++tower) {
        if (tower)
            doc += ",\n";
        int depth = 1 + random.Below(400);
        for (int level = 0; level < depth; ++level) {
            doc += '[';
            integers(1 + random.Below(4));
            if (random.Below(2)) {
                doc += ", [";
                integers(1 + random.Below(4));
                doc += ']';
            }
            if (level + 1 < depth)
                doc += ", ";
        }
        doc += ']';
        for (int level = 1; level < depth; ++level) {
            if (random.Below(4) == 0) {
                doc += ", ";
                w.Number(random.Below(1000));
            }
            doc += ']';
        }
    }
    doc += "\n]}\n";
    return doc;
}

// Records of texts in which every other word carries an escape: quotes, backslashes,
// line breaks, tabs, slashes and \u escapes, as texts of dialogues and paths are.
std::string MakeEscaped(size_t targetSize) {
    TWriter w;
    std::string& doc = w.Doc;
    doc.reserve(targetSize + 4096);
    doc = "{\"lines\": [\n";
    TRandom random;
    const char* words[] = {"the",  "door", "opens", "onto",  "a",   "garden", "where", "lanterns",
                           "hang", "from", "old",   "trees", "and", "nobody", "waits"};
    const char* escapes[] = {"\\\"", "\\\\", "\\n", "\\t", "\\/", "\\u00e9", "\\r\\n"};
    auto text = [&](int wordCount) {
        doc += '"';
        for (int k = 0; k < wordCount; ++k) {
            if (k)
                doc += ' ';
            doc += words[random.Below(15)];
            if (random.Below(2) == 0)
                doc += escapes[random.Below(7)];
        }
        doc += '"';
    };
    for (int row = 0; doc.size() < targetSize; ++row) {
        if (row)
            doc += ",\n";
        doc += "  {\"id\": ";
        w.Number(row);
        doc += ", \"speaker\": ";
        text(1 + random.Below(2));
        doc += ", \"text\": ";
        text(4 + random.Below(12));
        doc += ", \"path\": \"data\\\\maps\\\\";
        doc += words[random.Below(15)];
        doc += ".json\"}";
    }
    doc += "\n]}\n";
    return doc;
}

enum TShape { SHAPE_MAP, SHAPE_NESTED, SHAPE_ESCAPED };

struct TDocumentKind {
    const char* Name;
    TShape Shape;
    size_t Bytes;
    bool Parses;   // cold and warm parses
    bool Releases; // releases of the parsed tree
};
const TDocumentKind kDocuments[] = {
    {"map10MB", SHAPE_MAP, 10 << 20, true, true},
    {"map4KB", SHAPE_MAP, 4 << 10, true, false},
    {"nested10MB", SHAPE_NESTED, 10 << 20, true, false},
    {"escaped10MB", SHAPE_ESCAPED, 10 << 20, true, false},
    {"nested100MB", SHAPE_NESTED, 100 << 20, false, true},
};
constexpr int DOCUMENTS = int(std::size(kDocuments));

const std::string& Document(int kind) {
    static std::map<int, std::string> documents;
    auto it = documents.find(kind);
    if (it == documents.end()) {
        const TDocumentKind& k = kDocuments[kind];
        std::string text = k.Shape == SHAPE_MAP      ? MakeMap(k.Bytes)
                           : k.Shape == SHAPE_NESTED ? MakeNested(k.Bytes)
                                                     : MakeEscaped(k.Bytes);
        it = documents.emplace(kind, std::move(text)).first;
    }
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

// One parse (mode MODE_PARSE: timed, with the tree's bytes) or one release of a
// parsed tree (MODE_RELEASE: only the release timed).
enum TMode { MODE_PARSE, MODE_RELEASE };

template <class TTree> TSample Once(const std::string& text, TMode mode) {
    TTree tree;
    TSample sample;
    size_t before = HeapInUse();
    if (mode == MODE_RELEASE)
        tree.Parse(text);
    double cpuStart = ThreadCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    if (mode == MODE_PARSE)
        tree.Parse(text);
    else
        tree.Release();
    sample.Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sample.CpuSeconds = ThreadCpuSeconds() - cpuStart;
    if (mode == MODE_PARSE) {
        sample.TreeBytes = double(HeapInUse() - before);
        tree.Release();
    }
    return sample;
}

TSample Once(int parser, const std::string& text, TMode mode) {
    switch (parser) {
    case 0:
        return Once<TOurs>(text, mode);
    case 1:
        return Once<TRapidJson>(text, mode);
    default:
        return Once<TNlohmann>(text, mode);
    }
}

// The child's side of a cold sample: make the document, give back what making it
// freed, parse (and release) once, report seconds and tree bytes on standard output.
int RunChild(int parser, int kind, TMode mode) {
    const std::string& text = Document(kind);
    malloc_trim(0);
    TSample sample = Once(parser, text, mode);
    std::printf("%.9f %.9f %.0f\n", sample.Seconds, sample.CpuSeconds, sample.TreeBytes);
    return 0;
}

TSample SpawnChild(int parser, int kind, TMode mode) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string parserArg = std::to_string(parser), kindArg = std::to_string(kind),
                modeArg = std::to_string(int(mode));
    char* argv[] = {const_cast<char*>("json_bench"),
                    const_cast<char*>("--child"),
                    parserArg.data(),
                    kindArg.data(),
                    modeArg.data(),
                    nullptr};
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

// A fresh process per sample: a parse at start-up, or the release of a tree that
// the process parsed last.
void Cold(benchmark::State& state, int parser, int kind, TMode mode) {
    TSample sample;
    for (auto _ : state) {
        sample = SpawnChild(parser, kind, mode);
        state.SetIterationTime(sample.Seconds);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document(kind).size()));
    state.counters["cpu_us"] = sample.CpuSeconds * 1e6;
    if (mode == MODE_PARSE)
        state.counters["tree_MB"] = sample.TreeBytes / 1e6;
}

template <class TTree> void WarmLoop(benchmark::State& state, const std::string& text) {
    TTree tree;
    for (auto _ : state) {
        tree.Parse(text);
        tree.Release();
    }
}

void Warm(benchmark::State& state, int parser, int kind) {
    const std::string& text = Document(kind);
    if (parser == 0)
        WarmLoop<TOurs>(state, text);
    else if (parser == 1)
        WarmLoop<TRapidJson>(state, text);
    else
        WarmLoop<TNlohmann>(state, text);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["tree_MB"] = Once(parser, text, MODE_PARSE).TreeBytes / 1e6;
}

// Releases in a process whose allocator keeps what it got back, as a program that
// reloads its file does; only the release is timed.
void WarmRelease(benchmark::State& state, int parser, int kind) {
    const std::string& text = Document(kind);
    TSample sample;
    for (auto _ : state) {
        sample = Once(parser, text, MODE_RELEASE);
        state.SetIterationTime(sample.Seconds);
    }
    state.counters["cpu_us"] = sample.CpuSeconds * 1e6;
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
                // Samples of child processes and timed releases bring their CPU time
                // as a counter.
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

const char* kModes[] = {"cold", "warm", "release-cold", "release-warm"};

void PrintSummary(SummaryReporter& reporter) {
    std::printf("\nours / RapidJSON DOM (below 1: ours is faster or smaller), from the minimum "
                "and the median\nof the repetitions, in wall-clock and in CPU time; "
                "nlohmann::json / RapidJSON for scale\n");
    for (int kind = 0; kind < DOCUMENTS; ++kind)
        for (const char* mode : kModes) {
            auto name = [&](int parser) {
                return std::string(mode) + "/" + kParsers[parser] + "/" + kDocuments[kind].Name;
            };
            if (reporter.Times[name(1)]["median"] <= 0)
                continue;
            for (int parser : {0, 2}) {
                if (reporter.Times[name(parser)]["median"] <= 0)
                    continue;
                auto ratio = [&](auto& table, const char* aggregate) {
                    return table[name(parser)][aggregate] / table[name(1)][aggregate];
                };
                std::printf("%-11s %-12s %-9s wall min %.2f median %.2f  cpu min %.2f median %.2f",
                            kDocuments[kind].Name, mode, kParsers[parser],
                            ratio(reporter.Times, "min"), ratio(reporter.Times, "median"),
                            ratio(reporter.Cpu, "min"), ratio(reporter.Cpu, "median"));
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
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(std::atoi(argv[2]), std::atoi(argv[3]), TMode(std::atoi(argv[4])));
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
    auto common = [&](benchmark::internal::Benchmark* b, int times) {
        b->Repetitions(times)
            ->ComputeStatistics("min", Min)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
    };
    for (int kind = 0; kind < DOCUMENTS; ++kind) {
        const TDocumentKind& document = kDocuments[kind];
        for (int parser = 0; parser < 3; ++parser) {
            std::string suffix = std::string(kParsers[parser]) + "/" + document.Name;
            if (document.Parses) {
                common(benchmark::RegisterBenchmark(("cold/" + suffix).c_str(), Cold, parser, kind,
                                                    MODE_PARSE)
                           ->UseManualTime()
                           ->Iterations(1),
                       repetitions * 2);
                common(benchmark::RegisterBenchmark(("warm/" + suffix).c_str(), Warm, parser, kind),
                       repetitions);
            }
            // nlohmann::json's trees of the large documents take gigabytes; releases
            // compare with RapidJSON only.
            if (document.Releases && parser < 2) {
                int large = document.Bytes > (32u << 20);
                common(benchmark::RegisterBenchmark(("release-cold/" + suffix).c_str(), Cold,
                                                    parser, kind, MODE_RELEASE)
                           ->UseManualTime()
                           ->Iterations(1),
                       large ? repetitions : repetitions * 2);
                common(benchmark::RegisterBenchmark(("release-warm/" + suffix).c_str(), WarmRelease,
                                                    parser, kind)
                           ->UseManualTime()
                           ->Iterations(large ? 2 : 10),
                       repetitions);
            }
        }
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
    std::printf("\nDocument sizes:");
    for (int kind = 0; kind < DOCUMENTS; ++kind)
        std::printf(" %s %zu bytes%s", kDocuments[kind].Name, Document(kind).size(),
                    kind + 1 < DOCUMENTS ? "," : "\n");
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
