#include "display_guard.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

bool g_guarded = false;

[[noreturn]] void endForDisplay(const std::string& reason) {
    std::string line = "Error: " + reason + "\n";
    std::fflush(stdout);
    ssize_t ignored = ::write(2, line.data(), line.size());
    (void)ignored;
    _exit(1);
}

int onConnectionLost(Display*) {
    endForDisplay("the connection to the display was lost");
}

int onRequestRefused(Display* display, XErrorEvent* e) {
    char text[256] = "";
    XGetErrorText(display, e->error_code, text, sizeof text);
    endForDisplay(std::string("the display refused a request: ") + text);
}

} // namespace

// SFML opens further connections as it needs them and aborts when one fails,
// which is what a server that just went away looks like: that too ends the
// game with the report instead.
extern "C" Display* XOpenDisplay(const char* name) {
    using Open = Display* (*)(const char*);
    static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenDisplay"));
    Display* d = real ? real(name) : nullptr;
    if (!d && g_guarded)
        endForDisplay("the connection to the display was lost");
    return d;
}

bool displayReachable() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fputs("Error: cannot open the window: no display\n", stderr);
        return false;
    }
    XCloseDisplay(d);
    return true;
}

void guardDisplayConnection() {
    g_guarded = true;
    XSetIOErrorHandler(&onConnectionLost);
    XSetErrorHandler(&onRequestRefused);
}
