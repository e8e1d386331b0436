// For programs on SDL: call before SDL's video system starts.
#pragma once

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "xguard.h"

namespace xguard {

// Guards the X connection, and leaves the Wayland driver out of SDL's choice
// when no Wayland server can be reached: SDL tries it when X fails, and the
// Wayland library then writes "error: XDG_RUNTIME_DIR is invalid..." on
// standard error before the program's own report. A driver named in
// SDL_VIDEODRIVER stays the user's choice.
inline void PrepareSdlVideo() {
    Install();
    if (WaylandReachable() || std::getenv("SDL_VIDEODRIVER"))
        return;
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name || std::string(name) == "wayland")
            continue;
        drivers += (drivers.empty() ? "" : ",") + std::string(name);
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

} // namespace xguard
