// Internal: turning SDL events into Win32-numbered messages. Kept apart from the
// window code so it can be driven with hand-made events and no display.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "win.h"

namespace win::detail {

// Virtual-key code of a physical key, as the US layout names it; 0 when the
// key has no code.
uint8_t VirtualKeyFromScancode(SDL_Scancode sc);

// Appends the bytes of a UTF-8 text in a code page (see codepage.h);
// characters the code page lacks are dropped.
void Utf8ToCodePage(std::string_view utf8, uint16_t codePage, std::vector<uint8_t>& out);
void Utf8ToCp1251(std::string_view utf8, std::vector<uint8_t>& out);

class Translator {
public:
    // Finds our window for an SDL window id (nullptr: event is dropped).
    std::function<Window*(uint32_t)> lookup;
    // Cursor in screen coordinates, for WM_MOUSEWHEEL.
    std::function<void(int&, int&)> screenCursor;
    // Whether a window wants *DBLCLK messages.
    std::function<bool(Window*)> wantsDoubleClicks;
    // Client size of a window, for WM_SIZE after a restore.
    std::function<void(Window*, int&, int&)> clientSize;

    void Translate(const SDL_Event& e, std::vector<Message>& out);

private:
    uintptr_t MouseFlags() const;
    uintptr_t buttons_ = 0;     // MK_*BUTTON flags held
    uint16_t mod_ = 0;          // SDL modifier state seen last
    std::vector<uint8_t> text_; // reused for each text event
};

} // namespace win::detail
