// Archive reading against the compressors themselves. The comparison that
// counts: extracting every entry of a 50 MB archive to files against a plain
// loop that reads the same packed bytes from the archive, decompresses each
// entry in one call with zlib / LZO into a reused buffer and writes it the
// same way (a temporary file, synced and renamed), one thread on both sides.
// Output goes under TMPDIR (default /tmp).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <lzo/lzo1x.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "log_capture.h"
#include "mpxwriter.h"
#include "rqPack.h"
#include "rqUtils.h"
#include "temp_dir.h"

namespace {

constexpr size_t kEntries = 50;
constexpr size_t kEntrySize = 1 << 20;

struct Fixture {
    TempDir dir;
    std::string path[2];
    std::vector<uint8_t> bytes[2];
    std::vector<rqPackEntry> entries[2];
    std::vector<std::string> names;

    Fixture() {
        // Word salad compresses about as well as game data does.
        static const char* words[] = {"sprite", "tile",   "roof", "bird", "0.25", "frame", "  ",
                                      "\n",     "layer=", "{",    "}",    "256",  "alpha"};
        uint32_t x = 1;
        std::vector<mpx::Input> inputs;
        for (size_t e = 0; e < kEntries; ++e) {
            mpx::Input in{"entry" + std::to_string(e) + ".dat", {}};
            while (in.data.size() < kEntrySize) {
                x = x * 1664525u + 1013904223u;
                const char* w = words[(x >> 24) % 13];
                in.data.insert(in.data.end(), w, w + std::strlen(w));
                if ((x & 0xFF) < 40)
                    in.data.push_back(static_cast<uint8_t>(x >> 8));
            }
            in.data.resize(kEntrySize);
            names.push_back(in.name);
            inputs.push_back(std::move(in));
        }
        for (int m = 0; m < 2; ++m) {
            path[m] = dir / ("bench" + std::to_string(m) + ".mpx");
            mpx::Build(inputs, static_cast<uint8_t>(m), "", bytes[m]);
            mpx::Write(path[m], inputs, static_cast<uint8_t>(m), "");
            rqPackReset(0);
            for (const auto& in : inputs) {
                rqPackEntry* e = nullptr;
                rqPackFileExists(path[m].c_str(), in.name.c_str(), &e);
                entries[m].push_back(*e);
            }
        }
        rqPackReset(0);
        testlog::Take();
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

void BM_EntryStream(benchmark::State& state) {
    int m = static_cast<int>(state.range(0));
    Fixture& f = F();
    rqPackReset(0);
    rqPackFileExists(f.path[m].c_str(), "", nullptr);
    for (auto _ : state) {
        for (const rqPackEntry& e : f.entries[m]) {
            auto s = PackEntryStream(nullptr, nullptr, &e);
            benchmark::DoNotOptimize(s->Data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kEntries * kEntrySize);
}

// The plain loop: pread, one decompression call, one whole-file write.
void PlainExtract(int m, const Fixture& f, const std::string& out, uint8_t* in, uint8_t* buf) {
    int fd = ::open(f.path[m].c_str(), O_RDONLY | O_CLOEXEC);
    for (size_t i = 0; i < f.entries[m].size(); ++i) {
        const rqPackEntry& e = f.entries[m][i];
        if (::pread(fd, in, e.packed, e.offset) != static_cast<ssize_t>(e.packed))
            std::abort();
        size_t len = e.unpacked;
        if (m == 0) {
            uLongf n = kEntrySize;
            uncompress(buf, &n, in, e.packed);
            len = n;
        } else {
            lzo_uint n = kEntrySize;
            lzo1x_decompress_safe(in, e.packed, buf, &n, nullptr);
            len = n;
        }
        if (!rq::WriteFileAtomic(out + f.names[i], buf, len))
            std::abort();
    }
    ::close(fd);
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Both in one run, alternating which goes first; per iteration the ratio
// plain time / extraction time (1.0: extraction costs what the plain loop
// does). Counters: that ratio's minimum and median, and each side's median.
void BM_ExtractVsPlainLoop(benchmark::State& state) {
    const int m = static_cast<int>(state.range(0));
    Fixture& f = F();
    lzo_init();
    const std::string plainOut = (f.dir.path / "plain").string() + "/";
    const std::string extractOut = (f.dir.path / "extract").string() + "/";
    std::filesystem::create_directories(plainOut);
    std::filesystem::create_directories(extractOut);
    std::unique_ptr<uint8_t[]> in(new uint8_t[kEntrySize * 2]), buf(new uint8_t[kEntrySize]);
    rqPackReset(0);
    std::vector<double> ratios, plainTimes, extractTimes;
    bool plainFirst = true;
    for (auto _ : state) {
        double plain = 0, extract = 0;
        for (int side = 0; side < 2; ++side) {
            auto t0 = std::chrono::steady_clock::now();
            if ((side == 0) == plainFirst) {
                PlainExtract(m, f, plainOut, in.get(), buf.get());
                plain = Seconds(std::chrono::steady_clock::now() - t0);
            } else {
                rqPackExtractFiles(f.path[m].c_str(), nullptr, -1, extractOut.c_str());
                extract = Seconds(std::chrono::steady_clock::now() - t0);
            }
        }
        plainFirst = !plainFirst;
        ratios.push_back(plain / extract);
        plainTimes.push_back(plain);
        extractTimes.push_back(extract);
    }
    testlog::Take();
    // Both sides wrote the same bytes.
    for (const std::string& name : f.names)
        if (ReadBytes(plainOut + name) != ReadBytes(extractOut + name))
            state.SkipWithError(("different output for " + name).c_str());
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = Median(ratios);
    state.counters["plain_ms"] = Median(plainTimes) * 1000;
    state.counters["extract_ms"] = Median(extractTimes) * 1000;
}

BENCHMARK(BM_EntryStream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractVsPlainLoop)->Arg(0)->Arg(1)->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
