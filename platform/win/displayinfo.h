// What is known about the display the windows open on.
#pragma once

#include <string>

namespace win {

// True when windows open on a real display. SDL falls back to its offscreen
// driver when no display can be reached; that counts as none unless the
// offscreen (or dummy) driver was asked for by name in SDL_VIDEODRIVER.
bool HasDisplay();

// The name of display 0 as the system describes it ("" when unknown).
std::string DisplayDeviceName();

} // namespace win
