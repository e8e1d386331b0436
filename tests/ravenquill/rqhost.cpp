// A small host of libravenquill.so, bound at load time as a game binds it.
// It prints each callback it receives, so tests can follow the engine's
// order, and paints its window in two flat halves (red over blue) so
// screenshots show which way up they are.
//
//   rqhost [--caption TEXT] [--size WxH] [--stop-frame N] [--stop-in init|load]
//          [--aa N] [--vsync] [--fullscreen] [--nolog] [--log NAME]
//          [--throw-load] [--throw-frame N] [--throw-quit] [--capture TEXT]
//          [--no-callbacks]
//
// Escape ends the run (rqStop); M moves the cursor to (10, 20) in the window;
// key-ups, button-ups (with the cursor), double clicks and wheel notches are
// printed as they are read.
#include <pthread.h>
#include <sched.h>
#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "ravenquill.h"

namespace {

std::string g_caption = "RQ Host";
int g_width = 320, g_height = 240;
long g_stopFrame = 0;
std::string g_stopIn;
int g_aa = 0;
bool g_vsync = false, g_fullscreen = false, g_log = true, g_throwLoad = false;
bool g_capture = false, g_throwQuit = false;
long g_throwFrame = 0;
std::string g_captureText;
std::string g_lastCapture;
long g_frames = 0;

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vprintf(format, ap);
    va_end(ap);
    std::putchar('\n');
    std::fflush(stdout);
}

void Init() {
    // The engine thread runs pinned to processor 0, and callbacks run on it.
    cpu_set_t set;
    CPU_ZERO(&set);
    const bool pinned = pthread_getaffinity_np(pthread_self(), sizeof set, &set) == 0 &&
                        CPU_COUNT(&set) == 1 && CPU_ISSET(0, &set);
    Say("init handle=%s cpu0=%d", rqGetHandle() ? "yes" : "no", pinned ? 1 : 0);
    if (g_stopIn == "init")
        rqStop();
}

void Load() {
    Say("load delta=%g", rqDeltaTime());
    if (g_capture)
        rqInpBeginReadKeys(g_captureText.c_str());
    if (g_stopIn == "load")
        rqStop();
    if (g_throwLoad)
        throw std::runtime_error("the level file is missing");
}

void Paint() {
    glViewport(0, 0, g_width, g_height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f); // blue: lower half
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, g_height / 2, g_width, g_height - g_height / 2);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f); // red: upper half
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

void Frame() {
    ++g_frames;
    if (g_frames <= 3)
        Say("frame %ld delta-ok=%d", g_frames, rqDeltaTime() >= 0.0 ? 1 : 0);
    Paint();
    for (int vk = 1; vk < 256; ++vk) {
        if (!rqInpKeyUp(static_cast<uint8_t>(vk)))
            continue;
        Say("keyup %d", vk);
        if (vk == 'M')
            rqInpSetMousePos(10, 20);
    }
    for (uint8_t b = 1; b <= 5; ++b) {
        if (rqInpMouseUp(b)) {
            rqPoint at{};
            rqInpGetMousePos(&at);
            Say("buttonup %d at %d,%d", b, at.x, at.y);
        }
        if (rqInpMouseDblClick(b))
            Say("dblclick %d", b);
    }
    if (uint16_t w = rqInpMouseWheel()) {
        Say("wheel %d", static_cast<int16_t>(w));
        rqInpReset();
    }
    if (g_capture && g_lastCapture != rqInpGetReadKeys()) {
        g_lastCapture = rqInpGetReadKeys();
        Say("text [%s] caret %u", g_lastCapture.c_str(), rqInpGetCaretPos());
    }
    if (rqInpKeyPress(0x1B))
        rqStop();
    if (g_throwFrame > 0 && g_frames == g_throwFrame)
        throw std::runtime_error("frame failed");
    if (g_stopFrame > 0 && g_frames == g_stopFrame) {
        Say("stop at %ld", g_frames);
        rqStop();
    }
}

void Quit() {
    Say("quit frames=%ld", g_frames);
    if (g_throwQuit)
        throw std::runtime_error("quit failed");
}

} // namespace

int main(int argc, char** argv) {
    bool callbacks = true;
    std::string logName;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "rqhost: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--caption")
            g_caption = next();
        else if (a == "--size")
            std::sscanf(next().c_str(), "%dx%d", &g_width, &g_height);
        else if (a == "--stop-frame")
            g_stopFrame = std::atol(next().c_str());
        else if (a == "--stop-in")
            g_stopIn = next();
        else if (a == "--aa")
            g_aa = std::atoi(next().c_str());
        else if (a == "--vsync")
            g_vsync = true;
        else if (a == "--fullscreen")
            g_fullscreen = true;
        else if (a == "--nolog")
            g_log = false;
        else if (a == "--log")
            logName = next();
        else if (a == "--throw-load")
            g_throwLoad = true;
        else if (a == "--throw-frame")
            g_throwFrame = std::atol(next().c_str());
        else if (a == "--throw-quit")
            g_throwQuit = true;
        else if (a == "--capture") {
            g_capture = true;
            g_captureText = next();
        } else if (a == "--no-callbacks")
            callbacks = false;
        else {
            std::fprintf(stderr, "rqhost: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (callbacks)
        rqRegProc(Init, Load, nullptr, Frame, Quit);
    rqSetCaption(g_caption.c_str());
    if (!logName.empty())
        rqSetLogFileName(logName.c_str());
    Say("version %s timer %u", rqVersion(), rqGetTimer());
    rqStart(static_cast<uint16_t>(g_width), static_cast<uint16_t>(g_height), 0,
            static_cast<uint8_t>(g_aa), g_fullscreen, g_vsync, g_log);
    Say("returned");
    return 0;
}
