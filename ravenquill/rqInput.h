// Keyboard and mouse state of the engine library.
//
// The window procedure feeds the tables from window messages; the host polls
// them from its FrameProc through the rqInp exports. Keys are Windows
// virtual-key codes; buttons are 1 left, 2 right, 3 middle, 4 and 5 the extra
// buttons (the tables hold 7). Nothing is queued: one-shot entries (key-ups,
// button-ups, double clicks) stay set until read or reset.
//
// Internal to the library: its exports are declared in ravenquill.h.
#pragma once

#include <cstdint>

#include "ravenquill.h"

namespace rq::input {

// Events from the window procedure.
void KeyDown(uint8_t vk);
void KeyUp(uint8_t vk); // VK_SNAPSHOT: the caller takes the screenshot
void Char(uint8_t ch);
void ButtonDown(int button);
void ButtonUp(int button);
void DoubleClick(int button);
// wParam of WM_MOUSEWHEEL: the high word holds signed notches * 120.
void Wheel(uintptr_t wParam);
// On re-activation: held keys and buttons, the any-key flag and the current
// button are cleared, then rqInpReset.
void FullReset();
// The start state: every table clear, capture off with an empty text.
void Clear();

// The console's side. The backquote key (0xC0) asks for the console to be
// toggled only while a console exists, so text capture without a console is
// never blocked by a request nobody will take.
void SetConsoleAttached(bool attached);
bool TakeConsoleToggle(); // reads and clears the request
bool TakeEnterSubmit();   // reads and clears the Enter-submit flag
bool Capturing();

} // namespace rq::input
