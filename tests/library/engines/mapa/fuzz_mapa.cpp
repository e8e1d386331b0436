// Map documents from arbitrary bytes: the input is cut at NUL bytes into a main
// file, two files it may include, a "texture" and a second main file to reload
// with (and again once it has settled). A first load may end fatally (trapped);
// a reload must never, and the merged document must read back as it was dumped.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dexception.h"
#include "djsonmerge.h"
#include "dmapa.h"
#include "dstreammem.h"

namespace {

namespace fs = std::filesystem;

const char* const FILES[] = {"m.json", "a.json", "b.json", "t.tex"};

TGraphTex FakeUpload(TDraw*, TData data, bool) {
    char text[32] = {};
    if (data.FStream)
        data.FStream->Read(text, sizeof text - 1);
    data.Done();
    int w = 0, h = 0;
    std::sscanf(text, "%dx%d", &w, &h);
    return TGraphTex{1, w, h};
}

void FakeFree(TDraw*, const TGraphTex&) {}

int64_t gNow = 0;
int64_t FakeClock() {
    return gNow;
}

void Put(const std::string& name, const std::string& bytes, time_t stamp) {
    FILE* f = std::fopen(name.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    utimensat(AT_FDCWD, name.c_str(), times, 0);
}

void ReadsBack(TMapa& m) {
    const std::string line = JsonToString(m.GetJson());
    std::string copy = line;
    TStreamMem mem;
    mem.Init(copy.data(), int64_t(copy.size()) - 1, false);
    TJson again;
    again.Init();
    ParseJson(&mem, again, false);
    if (JsonToString(&again) != line)
        std::abort();
    again.Done();
}

void Animate(TMapaObject& o) {
    for (int32_t dt : {0, 30, -5, 1000, INT32_MAX, 7})
        if (o.Anim)
            o.Anim->Animate(dt);
    for (TMapaObject& s : o.Sub)
        Animate(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFatalTrap trap;
    // The maps name their files relative to the current directory: work in a
    // folder of our own, and give libFuzzer its directory back after each run
    // (it writes corpus and crash files relative to it).
    static const fs::path home = fs::current_path();
    static const fs::path work = [] {
        std::string t = (fs::temp_directory_path() / "mapafuzz.XXXXXX").string();
        return fs::path(::mkdtemp(t.data()));
    }();
    fs::current_path(work);
    struct TBack {
        ~TBack() { fs::current_path(home); }
    } back;
    static time_t stamp = 1700000000;

    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && parts.size() < 5)
            parts.emplace_back();
        else
            parts.back() += char(data[i]);
    }
    ++stamp;
    for (size_t i = 0; i < 4; ++i) {
        if (i < parts.size())
            Put(FILES[i], parts[i], stamp);
        else
            fs::remove(FILES[i]);
    }

    TMapa m;
    m.TexMan.FUpload = &FakeUpload;
    m.TexMan.FFree = &FakeFree;
    m.FClock = &FakeClock;
    try {
        m.Init(nullptr, "m.json", false);
    } catch (const EFatalError&) {
        return 0;
    }
    ReadsBack(m);
    for (TMapaObject& o : m.FObjects)
        Animate(o);
    if (parts.size() > 4) {
        Put("m.json", parts[4], ++stamp);
        try {
            m.Reload();
            // Left alone: tried once more, and a failure reported.
            gNow += TMapa::SETTLE_MS;
            m.Reload();
        } catch (const EFatalError&) {
            std::abort(); // a loaded map survives every reload
        }
        ReadsBack(m);
        for (TMapaObject& o : m.FObjects)
            Animate(o);
    }
    return 0;
}
