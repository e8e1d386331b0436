#include "Quor.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "DControl.h"
#include "DDraw.h"
#include "DWinApi.h"
#include "dexception.h"

// The sound and music services are built beside this file; until they are,
// their slots stay empty.
#if __has_include("DAudio.h") && __has_include("DMusic.h")
#include "DMusic.h"
#define QUOR_HAS_MUSIC 1
// The viewer build has no sound: nothing there opens or plays audio.
#ifndef QUOR_VIEWER_BUILD
#include "DAudio.h"
#define QUOR_HAS_SOUND 1
#endif
#endif

OEngine Eng;

OEngine::OEngine() {
    FWinApi = new TWinApi();
#ifdef QUOR_HAS_SOUND
    FAudio = new TAudio();
#endif
#ifdef QUOR_HAS_MUSIC
    FMusic = new TMusic();
#endif
    FDraw = new TDraw(FWinApi);
    FControl = new TControl(FWinApi);
    FMetrics.Init();
    FInit = FRender = FUpdate = nullptr;
}

OEngine::~OEngine() {
    FMetrics.Done();
    delete FControl;
    FControl = nullptr;
    delete FDraw;
    FDraw = nullptr;
    delete FWinApi;
    FWinApi = nullptr;
#ifdef QUOR_HAS_MUSIC
    delete FMusic;
#endif
#ifdef QUOR_HAS_SOUND
    delete FAudio;
#endif
    FMusic = nullptr;
    FAudio = nullptr;
}

void OEngine::InitDisplayMode(int32_t width, int32_t height, int32_t flags, int32_t bits) {
    FWidth = width;
    FHeight = height;
    FFlags = flags;
    FBits = bits;
}

void OEngine::InitTitle(const std::string& title) {
    FTitle = title;
    FTitleSet = true;
}

void OEngine::InitInitFunc(TCallback callback) {
    FInit = callback;
}

void OEngine::InitRenderFunc(TCallback callback) {
    FRender = callback ? callback : &NopCallback;
}

void OEngine::InitUpdateFunc(TCallback callback, int32_t interval) {
    FUpdate = callback ? callback : &NopCallback;
    FUpdateInterval = interval;
}

void OEngine::Init() {
    FWinApi->Init(FWidth, FHeight, FBits, FFlags, FTitleSet ? FTitle : std::string());
    FDraw->Init();
    FControl->Init();
    if (FInit)
        FInit(this);
}

namespace {

// Differences of the 32-bit millisecond clock, right across its wrap.
inline int32_t Elapsed(int32_t now, int32_t since) {
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(since));
}

} // namespace

void OEngine::StartLoop() {
    // A step of 0 would never leave the catch-up loop.
    if (FUpdateInterval <= 0)
        RaiseException("OEngine: the update interval must be positive, not " +
                       std::to_string(FUpdateInterval));
    FExiting = false;
    FLastUpdateTime = GetTimer();
    int32_t fpsStart = GetTimer();
    FFps = 0;
    int32_t frames = 0;
    while (!FExiting) {
        const int32_t now = GetTimer();
        while (Elapsed(now, FLastUpdateTime) > FUpdateInterval) {
            Update();
            FLastUpdateTime = static_cast<int32_t>(static_cast<uint32_t>(FLastUpdateTime) +
                                                   static_cast<uint32_t>(FUpdateInterval));
        }
        Render();
        ++frames;
        if (Elapsed(GetTimer(), fpsStart) > 1000) {
            FFps = frames;
            FMetrics.Send("fps", FFps);
            frames = 0;
            fpsStart = GetTimer();
        }
        FWinApi->ReadMessages();
        // The frame's log lines leave together.
        std::fflush(stdout);
    }
}

void OEngine::Run() {
    Init();
    StartLoop();
}

void OEngine::Update() {
#ifdef QUOR_VIEWER_BUILD
    // The viewer build traces every step.
    Log("G", "OEngine.Update");
    if (FUpdate) {
        Log("G", "OEngine.Update proc");
        TMetricDuration d;
        d.Init("update_dt");
        FUpdate(this);
        d.Done();
    }
    Log("G", "OEngine.Update done");
#else
    if (!FUpdate)
        return;
    TMetricDuration d;
    d.Init("update_dt");
    FUpdate(this);
    d.Done();
#endif
}

void OEngine::Render() {
    if (!FRender)
        return;
    TMetricDuration d;
    d.Init("render_dt");
    FRender(this);
    d.Done();
}

int32_t OEngine::Time() const {
    return GetTimer();
}

namespace {

// The time in decimal, "0" put in front up to 10 characters (in front of a
// minus sign too), then the category and the message, at out; returns the
// end. out must hold LogLineSize bytes.
constexpr size_t kTimeDigits = 10;
size_t LogLineSize(const std::string& category, const std::string& message) {
    return 11 + 1 + category.size() + 1 + message.size();
}
char* WriteLogLine(char* out, int32_t time, const std::string& category,
                   const std::string& message) {
    char digits[16];
    const size_t n = size_t(std::to_chars(digits, digits + sizeof digits, time).ptr - digits);
    for (size_t i = n; i < kTimeDigits; ++i)
        *out++ = '0';
    out = std::copy(digits, digits + n, out);
    *out++ = ' ';
    out = std::copy(category.begin(), category.end(), out);
    *out++ = ' ';
    return std::copy(message.begin(), message.end(), out);
}

} // namespace

std::string FormatLogLine(int32_t time, const std::string& category, const std::string& message) {
    std::string line(LogLineSize(category, message), '\0');
    line.resize(size_t(WriteLogLine(line.data(), time, category, message) - line.data()));
    return line;
}

void OEngine::Log(const std::string& category, const std::string& message) {
    // Into standard output's buffer, in one piece: the loop empties it at the
    // end of every frame, a fatal report before its line, and exit at last.
    const size_t size = LogLineSize(category, message) + 1;
    char small[512];
    std::string large;
    char* line = small;
    if (size > sizeof small) {
        large.resize(size);
        line = large.data();
    }
    char* end = WriteLogLine(line, FLastUpdateTime, category, message);
    *end++ = '\n';
    std::fwrite(line, 1, size_t(end - line), stdout);
}

void OEngine::NopCallback(TEngine) {}
