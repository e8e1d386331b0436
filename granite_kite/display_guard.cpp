#include "display_guard.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>

#include "xguard.h"

namespace {

bool g_guarded = false;
// The probe's connection, kept to the end: an X server started without
// -noreset resets whenever its last client leaves, and SFML closes its own
// connection whenever it holds no window or context (the desktop mode query
// before the window, the textures released after it). A connection made while
// the server resets fails.
Display* g_probe = nullptr;

} // namespace

// SFML opens further connections as it needs them and aborts when one fails,
// which is what a server that just went away looks like: that too ends the
// game with the report instead.
extern "C" Display* XOpenDisplay(const char* name) {
    using Open = Display* (*)(const char*);
    static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenDisplay"));
    Display* d = real ? real(name) : nullptr;
    if (!d && g_guarded)
        xguard::ConnectionLost();
    return d;
}

bool displayReachable() {
    if (!g_probe)
        g_probe = XOpenDisplay(nullptr);
    if (!g_probe) {
        std::fputs("Error: cannot open the window: no display\n", stderr);
        return false;
    }
    return true;
}

void guardDisplayConnection() {
    g_guarded = true;
    xguard::Install();
}
