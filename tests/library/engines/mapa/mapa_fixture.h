// Maps in a temporary folder (the current directory while a test runs, as map
// file names are relative to it) and a texture upload without GL: a "texture"
// file holds its size as text, "WxH".
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dexception.h"
#include "dmapa.h"
#include "dstream.h"

namespace mapatest {

namespace fs = std::filesystem;

struct Uploads {
    int count = 0;
    std::vector<std::string> files; // in upload order
    std::vector<uint32_t> freed;
};
inline Uploads* gUploads = nullptr;

// The map's clock: tests move it by hand.
inline int64_t gNow = 0;
inline int64_t FakeClock() {
    return gNow;
}

inline TGraphTex FakeUpload(TDraw*, TData data, bool) {
    std::string text;
    char buf[64];
    int32_t n = 0;
    while ((n = data.FStream->Read(buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    int w = 0, h = 0;
    // A texture file that ends too early: what a format that took it reports.
    if (text == "short")
        RaiseException("File " + data.FStream->FName + ": short read");
    // One that no image format takes: texture 0.
    if (text == "none") {
        data.Done();
        return TGraphTex{};
    }
    std::sscanf(text.c_str(), "%dx%d", &w, &h);
    gUploads->files.push_back(data.FStream->FName);
    data.Done();
    return TGraphTex{uint32_t(++gUploads->count), w, h};
}

inline void FakeFree(TDraw*, const TGraphTex& tex) {
    gUploads->freed.push_back(tex.Id);
}

// The map's "objects" as one line of JSON.
inline std::string Objects(TMapa& m) {
    return JsonArrayToString(m.GetJson()->Get("objects", EmptyJsonArray()));
}

struct MapaFixture : ::testing::Test {
    fs::path dir;
    fs::path oldCwd;
    Uploads uploads;
    time_t clock = 1700000000;

    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "mapatest.XXXXXX").string();
        dir = ::mkdtemp(t.data());
        oldCwd = fs::current_path();
        fs::current_path(dir);
        gUploads = &uploads;
        gNow = 1000;
    }
    void TearDown() override {
        fs::current_path(oldCwd);
        fs::remove_all(dir);
        gUploads = nullptr;
    }

    // Writes a file and gives it a stamp of its own, one second after the last,
    // unless sec/nsec are given.
    void Write(const std::string& name, const std::string& text, time_t sec = 0, long nsec = 0) {
        std::ofstream(name, std::ios::binary | std::ios::trunc) << text;
        Stamp(name, sec ? sec : ++clock, nsec);
    }
    static void Stamp(const std::string& name, time_t sec, long nsec) {
        const timespec times[2] = {{sec, nsec}, {sec, nsec}};
        ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
    }

    // A map with the fake upload, loaded from file.
    void Load(TMapa& mapa, const std::string& file, OEngine* engine = nullptr) {
        mapa.TexMan.FUpload = &FakeUpload;
        mapa.TexMan.FFree = &FakeFree;
        mapa.FClock = &FakeClock;
        mapa.Init(engine, file, false);
    }
};

} // namespace mapatest
