
#include <pthread.h>
#include <sched.h>

#include <ctime>
#include <exception>
#include <string>

#include "rqEngine.h"
#include "rqFiles.h"
#include "rqInput.h"
#include "rqUtils.h"
#include "rqWindow.h"
#include "win.h"
#include "xguard.h"

namespace rq {

EngineState& Engine() {
    static EngineState state;
    return state;
}

EngineHooks& Hooks() {
    static EngineHooks hooks;
    return hooks;
}

namespace {

bool g_inStart = false;

// The log's closing lines still owed by the run in progress: a lost display
// ends the process from inside the loop, and the log must still end as a
// shutdown ends it.
enum class StopLines : uint8_t { None, Both, StoppedOnly };
StopLines g_stopLinesDue = StopLines::None;

void WriteStopLines() {
    const StopLines due = g_stopLinesDue;
    g_stopLinesDue = StopLines::None;
    if (due == StopLines::Both)
        Log(LogSeparator, "-");
    if (due != StopLines::None)
        Log(LogStep, "Ravenquill Stopped.");
}

void PinToFirstProcessor() {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(0, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

void LogException(const char* heading, std::exception_ptr ex) {
    std::string message = "unknown exception";
    try {
        std::rethrow_exception(ex);
    } catch (const std::exception& err) {
        message = err.what();
    } catch (...) {
    }
    Log(LogError, heading);
    Log(LogError, "Message: " + message);
}

void Shutdown() {
    EngineState& e = Engine();
    Log(LogSeparator, "-");
    g_stopLinesDue = StopLines::StoppedOnly;
    // A throwing QuitProc must not skip the rest: the window, the context and
    // the other families are still released and the stop line written.
    if (e.callbacks.quit) {
        try {
            e.callbacks.quit();
        } catch (...) {
            LogException("Error in a Host Callback!", std::current_exception());
        }
    }
    if (Hooks().packReset)
        Hooks().packReset();
    if (Hooks().soundShutdown)
        Hooks().soundShutdown();
    if (Hooks().consoleRelease)
        Hooks().consoleRelease();
    if (Hooks().texturesRelease)
        Hooks().texturesRelease();
    ReleaseContext();
    DestroyEngineWindow();
    g_stopLinesDue = StopLines::None;
    Log(LogStep, "Ravenquill Stopped.");
}

void MainLoop() {
    EngineState& e = Engine();
    while (e.running) {
        PumpMessages();
        uint32_t now = MsTimer();
        // Unsigned difference: the one pass across a wrap of the 32-bit timer
        // still gets its true length.
        e.deltaTime = static_cast<double>(now - static_cast<uint32_t>(e.lastTime)) / 1000.0;
        e.lastTime = now;
        if (Hooks().soundMaintain)
            Hooks().soundMaintain(now);
        if (Hooks().consoleUpdate)
            Hooks().consoleUpdate();
        FrameRoutine();
    }
}

void Start(uint16_t width, uint16_t height, uint8_t frequency, uint8_t antialiasing,
           bool fullscreen, bool vsync, bool log) {
    EngineState& e = Engine();
    // A fresh run state, so a second start in one process begins like the first.
    e.running = true;
    e.active = true;
    e.started = false;
    e.deltaTime = 0.0;
    e.frameCounter = 0;
    e.lastFpsUpdate = 0;
    e.fps = 0;
    input::Clear();

    // Typed characters arrive in the library's code page.
    win::SetTextCodePage(kCodePage);
    e.counterFrequency = PerfFrequency();
    const uint32_t start = MsTimer();

    DisplaySettings& d = e.display;
    d.width = width;
    d.height = height;
    d.frequency = frequency;
    d.antialiasing = antialiasing;
    d.vsync = vsync;
    d.fullscreen = fullscreen;
    d.colorDepth = DesktopColorDepth();

    SetLogEnabled(log);
    if (log)
        rqLogRewrite(LogFileName().c_str());
    Log(LogStep, std::string("Ravenquill Start: [v1.0.1] [Date: ") + rqLocalDate() +
                     "] [Time: " + rqLocalTime() + "]");
    g_stopLinesDue = StopLines::Both;
    xguard::AddLastWords(&WriteStopLines);

    try {
        if (!CreateEngineWindow() || !CreateContext()) {
            Shutdown();
            return;
        }
        // The engine thread runs on processor 0. Threads started after this
        // inherit the mask here (not so on Windows), so it is set once the GL
        // driver's worker threads exist; no host code has run before this.
        PinToFirstProcessor();

        SystemInfo info;
        info.width = d.width;
        info.height = d.height;
        info.colorDepth = d.colorDepth;
        info.frequency = d.frequency;
        info.antialiasing = d.antialiasing;
        info.fullscreen = d.fullscreen;
        info.vsync = e.vsyncSupported && d.vsync;
        GatherSystemInfo(info);
        for (const auto& [level, text] : SystemInfoLines(info))
            Log(level, text);

        if (e.callbacks.init)
            e.callbacks.init();
        Log(LogSeparator, "-");
        if (d.fullscreen)
            SwitchDisplayMode(d.frequency);
        // The keyboard layout is the platform's US layout already.
        ShowEngineWindow();

        if (e.callbacks.load) {
            try {
                e.callbacks.load();
            } catch (...) {
                LogException("Error in the Initialization Block!", std::current_exception());
            }
        }

        e.started = true;
        e.lastTime = MsTimer();
        Log(LogStep, InitializationTimeText(static_cast<uint32_t>(e.lastTime) - start));

        MainLoop();
    } catch (...) {
        // A host callback threw: the engine still shuts down in order and
        // rqStart returns, as no exception may leave an export.
        LogException("Error in a Host Callback!", std::current_exception());
    }
    try {
        Shutdown();
    } catch (...) {
        LogException("Error in the Shutdown!", std::current_exception());
    }
}

} // namespace
} // namespace rq

using rq::Engine;

RQ_API void rqRegProc(rqProc initProc, rqProc loadProc, rqProc reservedProc, rqProc frameProc,
                      rqProc quitProc) {
    Engine().callbacks = rq::Callbacks{initProc, loadProc, reservedProc, frameProc, quitProc};
}

RQ_API void rqSetTimer(uint16_t value) {
    Engine().hostTimer = value;
}

RQ_API uint16_t rqGetTimer() {
    return Engine().hostTimer;
}

RQ_API void rqSetCaption(const char* caption) {
    try {
        Engine().caption = caption ? caption : "";
        rq::SetWindowTitle(Engine().caption);
    } catch (...) {
    }
}

RQ_API void rqSetLogFileName(const char* name) {
    if (!name)
        return;
    bool blank = true;
    for (const char* p = name; *p; ++p)
        if (static_cast<unsigned char>(*p) > 32)
            blank = false;
    if (blank)
        return;
    try {
        rq::SetLogFileName(name);
    } catch (...) {
    }
}

RQ_API rqBool rqIsActive() {
    return Engine().active ? 1 : 0;
}

RQ_API int64_t rqCPUTime() {
    return rq::CounterMs();
}

RQ_API double rqDeltaTime() {
    return Engine().deltaTime;
}

RQ_API void* rqGetHandle() {
    return rq::EngineWindow();
}

RQ_API const char* rqLocalDate() {
    static std::string text;
    try {
        std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        text = rq::FormatShortDate(utc);
    } catch (...) {
    }
    return text.c_str();
}

RQ_API const char* rqLocalTime() {
    static std::string text;
    try {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        text = rq::FormatTime24(local);
    } catch (...) {
    }
    return text.c_str();
}

RQ_API const char* rqVersion() {
    return "Ravenquill v1.0.1";
}

RQ_API void rqStart(uint16_t width, uint16_t height, uint8_t frequency, uint8_t antialiasing,
                    rqBool fullscreen, rqBool vsync, rqBool log) {
    // The engine owns one window and one loop; a call from inside a callback
    // is ignored.
    if (rq::g_inStart)
        return;
    rq::g_inStart = true;
    try {
        rq::Start(width, height, frequency, antialiasing, fullscreen != 0, vsync != 0, log != 0);
    } catch (...) {
    }
    // The run's log is closed: a display lost from now on owes it nothing.
    xguard::RemoveLastWords(&rq::WriteStopLines);
    rq::g_stopLinesDue = rq::StopLines::None;
    rq::g_inStart = false;
}

RQ_API void rqStop() {
    Engine().running = false;
}
