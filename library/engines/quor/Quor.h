// The engine object: owns the window, sound, music, drawing and input
// services, holds the program's init/update/render callbacks and runs the
// fixed-step loop. There is one, the global Eng.
#pragma once

#include <cstdint>
#include <string>

#include "DMetrics.h"
#include "QuorBase.h"

class TWinApi;
class TAudio;
class TMusic;
class TDraw;
class TControl;

class OEngine;
using TEngine = OEngine*;
using TCallback = void (*)(TEngine engine);

// Log levels (the log line carries none).
constexpr int32_t LOG_NORMAL = 1;
constexpr int32_t LOG_LOW = 2;

class OEngine {
public:
    // Makes the services (no window yet); the callbacks start empty.
    OEngine();
    ~OEngine();
    OEngine(const OEngine&) = delete;
    OEngine& operator=(const OEngine&) = delete;

    void InitDisplayMode(int32_t width, int32_t height, int32_t flags, int32_t bits);
    void InitTitle(const std::string& title);
    void InitInitFunc(TCallback callback);
    // nullptr means NopCallback.
    void InitRenderFunc(TCallback callback);
    // nullptr means NopCallback; interval is the fixed step in milliseconds.
    void InitUpdateFunc(TCallback callback, int32_t interval);

    // Opens the window and its context, readies drawing and input, then runs
    // the init callback.
    void Init();
    // Runs until StopLoop: catch-up updates at the fixed step, one render per
    // pass, the frames-per-second count, then the message pump.
    void StartLoop();
    // The loop ends after the pass in progress.
    void StopLoop() { FExiting = true; }
    void Run();

    void Update();
    void Render();

    int32_t Time() const;
    int32_t LastUpdateTime() const { return FLastUpdateTime; }
    // "<LastUpdateTime, 10 digits> <category> <message>" on standard output.
    void Log(const std::string& category, const std::string& message);

    static void NopCallback(TEngine engine);

    TWinApi* FWinApi = nullptr;
    TAudio* FAudio = nullptr;
    TMusic* FMusic = nullptr;
    TDraw* FDraw = nullptr;
    TControl* FControl = nullptr;
    TMetrics FMetrics;
    TCallback FInit = nullptr;
    TCallback FRender = nullptr;
    TCallback FUpdate = nullptr;
    int32_t FUpdateInterval = 0;
    int32_t FLastUpdateTime = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FBits = 0;
    int32_t FFlags = 0;
    std::string FTitle;
    int32_t FFps = 0;
    bool FExiting = false;
    void* FUser = nullptr;

private:
    bool FTitleSet = false;
};

extern OEngine Eng;

// The engine log line for a time, without the line end (exposed for tests).
std::string FormatLogLine(int32_t time, const std::string& category, const std::string& message);
