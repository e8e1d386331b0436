// Archive reading against the compressors themselves.
//
// BM_EntryStream: decoding entries into memory, both methods.
//
// BM_Extract: extracting every entry of an archive to files against a plain
// inflate-and-write loop over the same archive (pread the packed bytes,
// inflate each entry in one call into a reused buffer, create the file,
// write it, close it: no temporary file, no sync), both in one run, taking
// turns at going first, each into a fresh folder. Shapes: 2,000 entries of
// 2 KB, 50 of 1 MB, and the roof-runner game's own data packed as one
// archive (skipped when its stage folder has not been built). Counters: the
// ratio extraction time / plain time per iteration (1.0: extraction costs
// what the plain loop does), its minimum and median, and each side's median.
//
// Output goes under TMPDIR (default /tmp): give it the file system the
// figures are for.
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
#include <map>
#include <memory>
#include <vector>

#include "log_capture.h"
#include "mpxwriter.h"
#include "rqPack.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Word salad compresses about as well as game data does.
std::vector<uint8_t> Salad(size_t size, uint32_t& x) {
    static const char* words[] = {"sprite", "tile",   "roof", "bird", "0.25", "frame", "  ",
                                  "\n",     "layer=", "{",    "}",    "256",  "alpha"};
    std::vector<uint8_t> data;
    data.reserve(size + 8);
    while (data.size() < size) {
        x = x * 1664525u + 1013904223u;
        const char* w = words[(x >> 24) % 13];
        data.insert(data.end(), w, w + std::strlen(w));
        if ((x & 0xFF) < 40)
            data.push_back(static_cast<uint8_t>(x >> 8));
    }
    data.resize(size);
    return data;
}

// One archive of the benchmark and what the plain loop needs to read it.
struct Archive {
    std::string path;
    std::vector<std::string> names;
    std::vector<rqPackEntry> entries;
    size_t largest = 0;
    size_t bytes = 0;
};

Archive Pack(const TempDir& dir, const std::string& file, std::vector<mpx::Input> inputs,
             uint8_t method) {
    Archive a;
    a.path = dir / file;
    if (!mpx::Write(a.path, inputs, method, ""))
        std::abort();
    rqPackReset(0);
    for (const mpx::Input& in : inputs) {
        rqPackEntry* e = nullptr;
        if (!rqPackFileExists(a.path.c_str(), in.name.c_str(), &e))
            std::abort();
        a.names.push_back(in.name);
        a.entries.push_back(*e);
        a.largest = std::max(a.largest, in.data.size());
        a.bytes += in.data.size();
    }
    rqPackReset(0);
    testlog::Take();
    return a;
}

struct Fixture {
    TempDir dir;
    Archive stream[2];          // 50 x 1 MB, zlib and LZO
    Archive small, large, game; // extraction shapes, zlib
    std::string gameMissing;    // why there is no game archive

    Fixture() {
        uint32_t x = 1;
        std::vector<mpx::Input> large;
        for (size_t e = 0; e < 50; ++e)
            large.push_back({"entry" + std::to_string(e) + ".dat", Salad(size_t{1} << 20, x)});
        std::vector<mpx::Input> small;
        for (size_t e = 0; e < 2000; ++e)
            small.push_back({"small" + std::to_string(e) + ".txt", Salad(2048, x)});
        for (int m = 0; m < 2; ++m)
            stream[m] =
                Pack(dir, "stream" + std::to_string(m) + ".mpx", large, static_cast<uint8_t>(m));
        this->large = stream[0];
        this->small = Pack(dir, "small.mpx", small, 0);

        // The game's data as the packer would store it: names relative to
        // the data folder, in lower case, folders included.
        const fs::path data = fs::path(GAME_STAGE_DIR) / "data";
        std::vector<mpx::Input> game;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(data, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file())
                continue;
            std::string name = it->path().lexically_relative(data).generic_string();
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            game.push_back({name, ReadBytes(it->path().string())});
        }
        std::sort(game.begin(), game.end(),
                  [](const mpx::Input& a, const mpx::Input& b) { return a.name < b.name; });
        if (game.empty())
            gameMissing = "no game data under " + data.string() + " (build amberteapot first)";
        else
            this->game = Pack(dir, "game.mpx", game, 0);
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

void BM_EntryStream(benchmark::State& state) {
    int m = static_cast<int>(state.range(0));
    const Archive& a = F().stream[m];
    rqPackReset(0);
    rqPackFileExists(a.path.c_str(), "", nullptr);
    for (auto _ : state) {
        for (const rqPackEntry& e : a.entries) {
            auto s = PackEntryStream(nullptr, nullptr, &e);
            benchmark::DoNotOptimize(s->Data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.bytes));
}

// The plain loop: pread, one inflate call, create, write, close.
void PlainExtract(const Archive& a, const std::string& out, uint8_t* in, uint8_t* buf) {
    int fd = ::open(a.path.c_str(), O_RDONLY | O_CLOEXEC);
    for (size_t i = 0; i < a.entries.size(); ++i) {
        const rqPackEntry& e = a.entries[i];
        if (::pread(fd, in, e.packed, e.offset) != static_cast<ssize_t>(e.packed))
            std::abort();
        uLongf n = a.largest;
        if (uncompress(buf, &n, in, e.packed) != Z_OK)
            std::abort();
        int file =
            ::open((out + a.names[i]).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (file < 0 || ::write(file, buf, n) != static_cast<ssize_t>(n))
            std::abort();
        ::close(file);
    }
    ::close(fd);
}

// A fresh output folder with the entries' subfolders in place (extraction
// writes into folders, it does not make them).
std::string FreshFolder(const Archive& a, const fs::path& where) {
    fs::remove_all(where);
    for (const std::string& name : a.names)
        fs::create_directories((where / name).parent_path());
    return where.string() + "/";
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_Extract(benchmark::State& state, Archive Fixture::*shape) {
    Fixture& f = F();
    if (shape == &Fixture::game && !f.gameMissing.empty()) {
        state.SkipWithError(f.gameMissing.c_str());
        for (auto _ : state) {
        }
        return;
    }
    const Archive& a = f.*shape;
    std::unique_ptr<uint8_t[]> in(new uint8_t[a.largest * 2 + 1024]), buf(new uint8_t[a.largest]);
    rqPackReset(0);
    std::vector<double> ratios, plainTimes, extractTimes;
    bool plainFirst = true;
    std::string plainOut, extractOut;
    for (auto _ : state) {
        state.PauseTiming();
        plainOut = FreshFolder(a, f.dir.path / "plain");
        extractOut = FreshFolder(a, f.dir.path / "extract");
        state.ResumeTiming();
        double plain = 0, extract = 0;
        for (int side = 0; side < 2; ++side) {
            auto t0 = std::chrono::steady_clock::now();
            if ((side == 0) == plainFirst) {
                PlainExtract(a, plainOut, in.get(), buf.get());
                plain = Seconds(std::chrono::steady_clock::now() - t0);
            } else {
                rqPackExtractFiles(a.path.c_str(), nullptr, -1, extractOut.c_str());
                extract = Seconds(std::chrono::steady_clock::now() - t0);
            }
        }
        plainFirst = !plainFirst;
        ratios.push_back(extract / plain);
        plainTimes.push_back(plain);
        extractTimes.push_back(extract);
    }
    testlog::Take();
    // Both sides wrote the same bytes, and extraction left nothing else.
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(extractOut))
        files += e.is_regular_file();
    if (files != a.names.size())
        state.SkipWithError("extraction left other files beside its own");
    for (const std::string& name : a.names)
        if (ReadBytes(plainOut + name) != ReadBytes(extractOut + name))
            state.SkipWithError(("different output for " + name).c_str());
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = Median(ratios);
    state.counters["plain_ms"] = Median(plainTimes) * 1000;
    state.counters["extract_ms"] = Median(extractTimes) * 1000;
}

BENCHMARK(BM_EntryStream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Extract, 2000x2KB, &Fixture::small)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Extract, 50x1MB, &Fixture::large)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Extract, game, &Fixture::game)->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
