// The engine's window service: one window with a GL context, the message pump,
// and the window events that reach the input service and the subscribers.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dvector2i.h"

namespace win {
class Window;
}

// One window message.
struct TWindowEvent {
    void* Handle = nullptr; // the window
    uint32_t Msg = 0;
    int32_t WParam = 0;
    int32_t LParam = 0;

    bool IsKeyDown() const { return Msg == 256; }
    bool IsKeyUp() const { return Msg == 257; }
    bool IsLeftClickDown() const { return Msg == 513; }
    bool IsLeftClickUp() const { return Msg == 514; }
    bool IsRightClickDown() const { return Msg == 516; }
    bool IsRightClickUp() const { return Msg == 517; }
    bool IsMiddleClickDown() const { return Msg == 519; }
    bool IsMiddleClickUp() const { return Msg == 520; }
    // The virtual-key code of a key message.
    int32_t Key() const { return WParam; }
};
using PWindowEvent = TWindowEvent*;

// A handler: true means the event was handled and goes no further.
using TOnWindowEvent = std::function<bool(PWindowEvent)>;

// Lets a plain function stand where a handler is expected.
struct TOnWindowEventProxy {
    bool (*OnEvent)(PWindowEvent event) = nullptr;
    bool Call(PWindowEvent event) const { return OnEvent ? OnEvent(event) : false; }
};

// Milliseconds of the high-resolution counter as a signed 32-bit count (wraps
// after about 24.8 days; compare differences, not values).
int32_t GetTimer();
// Replaces the clock GetTimer reads (nullptr: the real one); returns the old one.
using TTimerSource = int32_t (*)();
TTimerSource SetTimerSource(TTimerSource source);

class TWinApi;

class TWindow {
public:
    // Opens the window at (x, y) with a client area of width x height and makes
    // its GL context current. Failing to get one is fatal: a program spinning
    // without a window could not even be closed.
    TWindow(TWinApi* api, int32_t x, int32_t y, int32_t width, int32_t height,
            const std::string& title);
    // A window object without a system window (used by tests of the event path).
    explicit TWindow(TWinApi* api);
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    // Hands one message on: input service and engine handler first, then the
    // subscribers in order until one returns true (the result).
    bool WndProc(uint32_t msg, int32_t wParam, int32_t lParam);
    void Subscribe(TOnWindowEvent handler);

    void SwapBuffers();
    // Client-area size: one unit is one pixel.
    TVec2i GetSize() const;
    // Top-left corner of the client area on the screen.
    TVec2i GetPos() const;
    // Switches to full screen (the desktop's mode when asked or when a size is
    // 0) and covers it from (0, 0); otherwise just sizes the window.
    void SetDisplayMode(int32_t width, int32_t height, bool fullscreen);
    void SetTitle(const std::string& title);

    TWinApi* FWinApi;
    // A deque: a handler may subscribe another while it runs without moving
    // the one being called.
    std::deque<TOnWindowEvent> FHandlers;
    void* FHandle = nullptr;
    uint32_t List = 0; // first of 256 display lists; set by SetDisplayMode

private:
    std::unique_ptr<win::Window> FSysWindow;
};

class TWinApi {
public:
    TWinApi();
    virtual ~TWinApi();
    TWinApi(const TWinApi&) = delete;
    TWinApi& operator=(const TWinApi&) = delete;

    // Opens the window centred on the screen (at 0 when it is larger);
    // bits is not used, the pixel format is fixed.
    void Init(int32_t width, int32_t height, int32_t bits, int32_t flags, const std::string& title);
    // The input service first, then the engine-level handler's answer.
    bool OnWindowEvent(PWindowEvent event);
    static bool EmptyEventHandler(PWindowEvent event);
    // Dispatches every pending message; never waits.
    void ReadMessages();
    TVec2i GetScreenSize();
    // Cursor in screen coordinates.
    TVec2i GetMouse();
    void SetTitle(const std::string& title);

    TWindow* FWindow = nullptr;
    TOnWindowEvent FOnWindowEvent;
    TOnWindowEventProxy FOnWindowEventProxy;
};
