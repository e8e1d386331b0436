// Archive reading against the compressors themselves: decoding every entry of
// a 50 MB archive through the pack reader, extracting it to files, and
// decompressing the same entries straight from memory with zlib / LZO.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <cstring>
#include <memory>

#include "log_capture.h"
#include "mpxwriter.h"
#include "rqPack.h"
#include "temp_dir.h"

namespace {

constexpr size_t kEntries = 50;
constexpr size_t kEntrySize = 1 << 20;

struct Fixture {
    TempDir dir;
    std::string path[2];
    std::vector<uint8_t> bytes[2];
    std::vector<rqPackEntry> entries[2];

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

void BM_Direct(benchmark::State& state) {
    int m = static_cast<int>(state.range(0));
    Fixture& f = F();
    lzo_init();
    std::unique_ptr<uint8_t[]> out(new uint8_t[kEntrySize]);
    for (auto _ : state) {
        for (const rqPackEntry& e : f.entries[m]) {
            const uint8_t* src = f.bytes[m].data() + e.offset;
            if (m == 0) {
                uLongf len = kEntrySize;
                uncompress(out.get(), &len, src, e.packed);
            } else {
                lzo_uint len = kEntrySize;
                lzo1x_decompress_safe(src, e.packed, out.get(), &len, nullptr);
            }
            benchmark::DoNotOptimize(out[0]);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kEntries * kEntrySize);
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

void BM_Extract(benchmark::State& state) {
    int m = static_cast<int>(state.range(0));
    Fixture& f = F();
    std::string out = (f.dir.path / "out").string() + "/";
    std::filesystem::create_directories(out);
    for (auto _ : state)
        rqPackExtractFiles(f.path[m].c_str(), nullptr, -1, out.c_str());
    testlog::Take();
    state.SetBytesProcessed(int64_t(state.iterations()) * kEntries * kEntrySize);
}

// Both in one run, with the ratio direct time / extraction time (1.0: the
// extraction costs no more than the decompressor itself).
void BM_ExtractVsDirect(benchmark::State& state) {
    int m = static_cast<int>(state.range(0));
    Fixture& f = F();
    lzo_init();
    std::string out = (f.dir.path / "cmp").string() + "/";
    std::filesystem::create_directories(out);
    std::unique_ptr<uint8_t[]> buf(new uint8_t[kEntrySize]);
    double direct = 0, extract = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (const rqPackEntry& e : f.entries[m]) {
            const uint8_t* src = f.bytes[m].data() + e.offset;
            if (m == 0) {
                uLongf len = kEntrySize;
                uncompress(buf.get(), &len, src, e.packed);
            } else {
                lzo_uint len = kEntrySize;
                lzo1x_decompress_safe(src, e.packed, buf.get(), &len, nullptr);
            }
            benchmark::DoNotOptimize(buf[0]);
        }
        auto t1 = std::chrono::steady_clock::now();
        rqPackExtractFiles(f.path[m].c_str(), nullptr, -1, out.c_str());
        auto t2 = std::chrono::steady_clock::now();
        direct += std::chrono::duration<double>(t1 - t0).count();
        extract += std::chrono::duration<double>(t2 - t1).count();
    }
    testlog::Take();
    state.counters["direct_over_extract"] = direct / extract;
}

BENCHMARK(BM_Direct)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntryStream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extract)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractVsDirect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
