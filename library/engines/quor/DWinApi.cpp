/*
 * Implements the window service on the win layer: a replaceable millisecond clock, a window that
 * opens a GL context and routes messages, and TWinApi, which owns that window. Each message the
 * system window hands to its procedure goes to WndProc, then to TWinApi::OnWindowEvent (input
 * service, engine handler, close check), then to the subscribers until one claims it.
 * TWinApi::Init must run before the window is used, and calling it again replaces the window.
 */
#include "DWinApi.h"

#include <GL/gl.h>

#include <algorithm>

#include "DControl.h"
#include "Quor.h"
#include "QuorBase.h"
#include "dexception.h"
#include "displayinfo.h"
#include "win.h"

namespace {

int32_t RealTimer() {
    // Counter * 1000 / frequency, truncated, kept as the low 32 bits.
    const uint64_t c = win::QueryPerformanceCounter();
    const uint64_t f = win::QueryPerformanceFrequency();
    // Divides before multiplying so counter * 1000 cannot overflow: counter 25,000,123 at
    // frequency 10,000,000 gives 2000 + 500 = 2500 ms.
    const uint64_t ms = (c / f) * 1000 + (c % f) * 1000 / f;
    // Narrowing through uint32_t keeps the low 32 bits without signed overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

TTimerSource gTimer = nullptr;

} // namespace

int32_t GetTimer() {
    return gTimer ? gTimer() : RealTimer();
}

TTimerSource SetTimerSource(TTimerSource source) {
    // The old source is returned so a caller can restore it.
    TTimerSource old = gTimer;
    gTimer = source;
    return old;
}

// ---------------------------------------------------------------------------
// TWindow

TWindow::TWindow(TWinApi* api) : FWinApi(api) {}

TWindow::TWindow(TWinApi* api, int32_t x, int32_t y, int32_t width, int32_t height,
                 const std::string& title)
    : FWinApi(api) {
    win::WindowDesc d;
    d.title = title;
    d.x = x;
    d.y = y;
    d.width = width;
    d.height = height;
    d.colorBits = 32;
    d.depthBits = 24;
    d.stencilBits = 8;
    // Preset so the exception has a reason even when Create is never called.
    std::string error = "no display";
    // Without a display SDL would open an invisible off-screen window.
    if (win::HasDisplay())
        FSysWindow = win::Window::Create(d, &error);
    if (!FSysWindow)
        RaiseException("cannot open the window: " + error);
    FHandle = FSysWindow.get();
    FSysWindow->SetProc([this](const win::Message& m) {
        return WndProc(m.msg, static_cast<int32_t>(m.wParam), static_cast<int32_t>(m.lParam));
    });
    win::ShowCursor(true);
    FSysWindow->Focus();
    glViewport(0, 0, width, height);
}

TWindow::~TWindow() = default;

bool TWindow::WndProc(uint32_t msg, int32_t wParam, int32_t lParam) {
    TWindowEvent event{FHandle, msg, wParam, lParam};
    // Its answer is not used here, so subscribers see every message.
    FWinApi->OnWindowEvent(&event);
    // By index: handlers subscribed meanwhile are offered the event too.
    for (size_t i = 0; i < FHandlers.size(); ++i) {
        if (FHandlers[i](&event))
            return true;
    }
    return false;
}

void TWindow::Subscribe(TOnWindowEvent handler) {
    FHandlers.push_back(std::move(handler));
}

void TWindow::SwapBuffers() {
    if (FSysWindow)
        FSysWindow->SwapBuffers();
}

TVec2i TWindow::GetSize() const {
    if (!FSysWindow)
        return {0, 0};
    return {FSysWindow->Width(), FSysWindow->Height()};
}

TVec2i TWindow::GetPos() const {
    if (!FSysWindow)
        return {0, 0};
    int x = 0, y = 0;
    FSysWindow->ClientOrigin(x, y);
    return {x, y};
}

void TWindow::SetDisplayMode(int32_t width, int32_t height, bool fullscreen) {
    if (!FSysWindow)
        return;
    // Full screen always takes the desktop size: SetDisplayMode(800, 600, true) on a 1920 x 1080
    // desktop uses 1920 x 1080. A 0 size in a window does the same.
    if (fullscreen || width == 0 || height == 0) {
        const win::DisplayMode desk = win::GetDesktopMode();
        width = desk.width;
        height = desk.height;
    }
    if (fullscreen) {
        FSysWindow->EnterFullscreen(width, height);
    } else {
        // A windowed program never changes the desktop's mode: the window
        // takes the size instead.
        FSysWindow->Move(0, 0, width, height);
    }
    win::ShowCursor(true);
    FSysWindow->Show();
    FSysWindow->Focus();
    glViewport(0, 0, width, height);
    // Drains every pending GL error flag so a later glGetError reports only what follows.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The bitmap font's 256 lists are reserved as the window always had them;
    // the engine draws its text with textured fonts, so they stay empty.
    if (List == 0) {
        // glGenLists returns 0 on failure, so the loop is skipped and the next call tries again.
        List = glGenLists(256);
        for (uint32_t i = 0; i < 256 && List != 0; ++i) {
            glNewList(List + i, GL_COMPILE);
            glEndList();
        }
    }
}

void TWindow::SetTitle(const std::string& title) {
    if (FSysWindow)
        FSysWindow->SetTitle(title);
}

// ---------------------------------------------------------------------------
// TWinApi

TWinApi::TWinApi() : FOnWindowEvent(&TWinApi::EmptyEventHandler) {}

TWinApi::~TWinApi() {
    delete FWindow;
}

void TWinApi::Init(int32_t width, int32_t height, int32_t /*bits*/, int32_t flags,
                   const std::string& title) {
    const TVec2i screen = GetScreenSize();
    // Example: an 800 x 600 window on a 1920 x 1080 screen opens at (560, 240); a window wider
    // than the screen gets x 0.
    const int32_t x = std::max((screen.X - width) / 2, 0);
    const int32_t y = std::max((screen.Y - height) / 2, 0);
    delete FWindow;
    FWindow = new TWindow(this, x, y, width, height, title);
    if (flags & QUOR_FULLSCREEN)
        FWindow->SetDisplayMode(screen.X, screen.Y, true);
}

bool TWinApi::OnWindowEvent(PWindowEvent event) {
    // The input service sees each event before the engine handler, whatever that handler answers.
    if (Eng.FControl)
        Eng.FControl->OnWindowEvent(event);
    // The constructor installs EmptyEventHandler, but an empty handler may be assigned later, so
    // it is tested.
    const bool handled = FOnWindowEvent ? FOnWindowEvent(event) : false;
    // Closing the window ends the loop; the window itself stays until exit.
    if (event->Msg == win::WM_CLOSE)
        Eng.StopLoop();
    return handled;
}

bool TWinApi::EmptyEventHandler(PWindowEvent) {
    return false;
}

void TWinApi::ReadMessages() {
    win::Message m;
    while (win::PeekMessage(m))
        win::DispatchMessage(m);
}

TVec2i TWinApi::GetScreenSize() {
    const win::DisplayMode mode = win::GetDesktopMode();
    return {mode.width, mode.height};
}

TVec2i TWinApi::GetMouse() {
    int x = 0, y = 0;
    win::GetCursorPos(x, y);
    return {x, y};
}

void TWinApi::SetTitle(const std::string& title) {
    if (FWindow)
        FWindow->SetTitle(title);
}
