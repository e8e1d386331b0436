#include "xguard.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace xguard {

namespace {

// Plain data only: the handlers may run while static objects are destroyed.
std::atomic<LastWords> g_lastWords{nullptr};
std::atomic<bool> g_ending{false};
std::atomic<pthread_t> g_endingThread{};

using GetErrorText = int (*)(Display*, int, char*, int);
std::atomic<GetErrorText> g_errorText{nullptr};

void WriteAll(const char* text, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(2, text, size);
        if (n <= 0)
            return;
        text += n;
        size -= static_cast<size_t>(n);
    }
}

// One report per process: another thread meeting the dead connection at the
// same time waits for the first to end it; the first thread meeting it again
// (from the last words) goes on with the report.
[[noreturn]] void End(const char* reason, const char* detail) {
    const pthread_t self = pthread_self();
    if (!g_ending.exchange(true)) {
        g_endingThread.store(self);
        if (LastWords words = g_lastWords.load())
            words();
    } else if (!pthread_equal(g_endingThread.load(), self)) {
        for (;;)
            pause();
    }
    std::fflush(stdout);
    char line[512];
    int n = std::snprintf(line, sizeof line, "Error: %s%s\n", reason, detail);
    if (n > 0)
        WriteAll(line,
                 static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
    _exit(1);
}

int OnConnectionLost(Display*) {
    End("the connection to the display was lost", "");
}

int OnRequestRefused(Display* display, XErrorEvent* e) {
    char text[256] = "";
    if (GetErrorText get = g_errorText.load())
        get(display, e->error_code, text, sizeof text);
    if (!text[0])
        std::snprintf(text, sizeof text, "error %d", static_cast<int>(e->error_code));
    End("the display refused a request: ", text);
}

} // namespace

bool Install() {
    // Once: installed again after SDL's video start, ours would replace the
    // safety net SDL puts in front of it (which restores a switched display
    // mode). Xlib stays loaded for good: SDL unloads the one it loaded when its
    // video system stops, and a reloaded Xlib would have forgotten the handlers.
    static const bool installed = [] {
        void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!xlib)
            return false;
        using SetIO = XIOErrorHandler (*)(XIOErrorHandler);
        using SetError = XErrorHandler (*)(XErrorHandler);
        auto setIO = reinterpret_cast<SetIO>(dlsym(xlib, "XSetIOErrorHandler"));
        auto setError = reinterpret_cast<SetError>(dlsym(xlib, "XSetErrorHandler"));
        g_errorText.store(reinterpret_cast<GetErrorText>(dlsym(xlib, "XGetErrorText")));
        if (!setIO || !setError)
            return false;
        setIO(&OnConnectionLost);
        setError(&OnRequestRefused);
        return true;
    }();
    return installed;
}

void SetLastWords(LastWords lastWords) {
    g_lastWords.store(lastWords);
}

void ConnectionLost() {
    End("the connection to the display was lost", "");
}

bool WaylandReachable() {
    if (const char* socket = std::getenv("WAYLAND_SOCKET"); socket && *socket)
        return true;
    if (const char* name = std::getenv("WAYLAND_DISPLAY"); name && name[0] == '/')
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && runtime[0] == '/';
}

} // namespace xguard
