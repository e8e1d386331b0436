// The engine's run state and the seams between its families (internal; not
// part of the exported interface).
//
// rqStart drives start-up, the loop and shutdown from rqCore.cpp. Families
// that live in their own sources plug their per-frame and shutdown work in
// through Hooks(): each sets its entries once, from a static initialiser in
// its own .cpp, e.g.
//
//     static const bool registered = [] {
//         rq::Hooks().soundMaintain = &SoundMaintain;
//         rq::Hooks().soundShutdown = &SoundShutdown;
//         return true;
//     }();
//
// Unset entries are skipped, so the core runs with any subset of families.
#pragma once

#include <cstdint>
#include <string>

#include "ravenquill.h"

#ifndef RAVENQUILL_CODEPAGE
#define RAVENQUILL_CODEPAGE 1251
#endif

namespace rq {

// The one code page of the library's texts: typed characters arrive in it,
// and the system fonts and the console's glyph sheet draw its characters.
constexpr uint16_t kCodePage = RAVENQUILL_CODEPAGE;

struct DisplaySettings {
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t colorDepth = 0;   // desktop bits per pixel, read when rqStart begins
    uint8_t frequency = 0;    // refresh rate in Hz, 0 = default
    uint8_t antialiasing = 0; // samples; the multisample probe may lower it
    bool vsync = false;
    bool fullscreen = false;
};

struct Callbacks {
    rqProc init = nullptr;
    rqProc load = nullptr;
    rqProc reserved = nullptr; // stored, never called
    rqProc frame = nullptr;
    rqProc quit = nullptr;
};

struct Viewport {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct EngineState {
    DisplaySettings display;
    Callbacks callbacks;
    bool running = true;
    bool active = true;
    bool started = false;
    uint64_t counterFrequency = 0;
    uint64_t lastTime = 0;   // the millisecond timer at the last loop pass
    double deltaTime = 0.0;  // seconds between the two latest passes
    uint16_t hostTimer = 60; // rqSetTimer / rqGetTimer; the engine never reads it

    // Window side (rqWindow.cpp).
    std::string caption;   // rqSetCaption keeps its own copy; empty = not set
    std::string className; // the caption in use once the window exists
    bool vsyncSupported = false;
    Viewport viewport; // read once at context creation
    uint32_t frameCounter = 0;
    uint32_t lastFpsUpdate = 0;
    uint16_t fps = 0;
    void* compressedTexImage2D = nullptr; // glCompressedTexImage2D, or nullptr
};

EngineState& Engine();

// Work of other families that the core sequences call.
struct EngineHooks {
    void (*soundMaintain)(uint32_t now) = nullptr; // once per loop pass
    void (*soundShutdown)() = nullptr;             // shutdown step 4
    void (*consoleUpdate)() = nullptr;             // once per loop pass
    void (*consoleRelease)() = nullptr;            // shutdown step 5
    void (*texturesRelease)() = nullptr;           // shutdown step 6
    void (*packReset)() = nullptr;                 // shutdown step 3: rqPackReset(False)
    // The full-screen display-mode switch: start width, height and colour depth
    // with the given refresh rate (falling back to the default rate).
    bool (*setDisplayMode)(uint8_t frequency) = nullptr;
    void (*mciReplay)() = nullptr; // MM_MCINOTIFY with MCI_NOTIFY_SUCCESSFUL
};

EngineHooks& Hooks();

// Window message numbers the engine handles beyond the platform's list.
constexpr uint32_t MM_MCINOTIFY = 0x03B9;
constexpr uintptr_t MCI_NOTIFY_SUCCESSFUL = 0x0001;

} // namespace rq
