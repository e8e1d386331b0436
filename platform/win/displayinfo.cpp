/*
 * Asks SDL's video system, started through detail::EnsureVideo with its error text discarded,
 * whether windows reach a real display, and for the name of display 0.
 */
#include "displayinfo.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace win {

namespace detail {
bool EnsureVideo(std::string* error);
}

bool HasDisplay() {
    if (!detail::EnsureVideo(nullptr))
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver)
        return false;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)
        return true;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // The driver name may appear anywhere in the variable's value; it need not be the whole value.
    return asked && std::strstr(asked, driver) != nullptr;
}

std::string DisplayDeviceName() {
    if (!detail::EnsureVideo(nullptr))
        return "";
    const char* name = SDL_GetDisplayName(0);
    return name ? name : "";
}

} // namespace win
