// The engine window, its GL context, the frame routine and screenshots
// (internal). rqStart calls them in this order: CreateEngineWindow,
// CreateContext, ..., ReleaseContext, DestroyEngineWindow.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "win.h"

namespace rq {

// Runs the multisample probe when antialiasing is asked for, then creates the
// hidden window (class name and title: the caption, "Ravenquill" when unset).
// Logs "Application: ..." and "Create Window: Done" or "Create Window: Fail".
bool CreateEngineWindow();
// Swap interval, entry points, clear colour and the viewport. False when no
// context exists.
bool CreateContext();
// FrameProc, flush, finish, swap, frame counting.
void FrameRoutine();
void ReleaseContext();
// Restores the display mode in full screen and destroys the window.
void DestroyEngineWindow();
// Shows the window and presents one frame (start-up step 11).
void ShowEngineWindow();
// The engine window procedure: true when the message was handled here.
bool HandleMessage(const win::Message& m);
// Removes and dispatches every pending message.
void PumpMessages();
// Switches to the start mode with the given refresh rate (the MCI family's
// SetDisplayMode when present, else the window's own switch).
void SwitchDisplayMode(uint8_t frequency);

// The engine window, nullptr outside start-up..shutdown.
win::Window* EngineWindow();

// How the engine window is made: the system's window, or a stand-in in tests.
// Fills failure with the failing step when it returns nullptr.
using WindowMaker = std::unique_ptr<win::Window> (*)(const win::WindowDesc& desc,
                                                     win::Window::Failure* failure);
WindowMaker& WindowFactory();
// Window title at once (rqSetCaption after the window exists).
void SetWindowTitle(const std::string& title);

// Cursor relative to the client area; (0, 0) without a window.
void CursorClientPos(int& x, int& y);
void SetCursorClientPos(int x, int y);

// Reads the frame and writes "<class name> d-m-yyyy-h-m-s.jpg".
void TakeScreenshot();
// The screenshot file name for a class name and a local time. Path
// separators in the caption become '_' so the file stays in the current folder.
std::string ScreenshotName(std::string_view className, const std::tm& t);
// Writes 24-bit rows (top row first, RGB) as a JPEG with the encoder's
// default settings, through a temporary file. False on any failure.
bool WriteJpeg(const std::string& path, const uint8_t* rgb, int width, int height);

// The time with the 24-hour clock forced, and the short date, as the user's
// time locale (LC_TIME, LC_ALL or LANG; a locale name may be given instead)
// writes them; the C locale's forms when that locale is not installed.
std::string FormatTime24(const std::tm& t, const char* localeName = "");
std::string FormatShortDate(const std::tm& t, const char* localeName = "");

} // namespace rq
