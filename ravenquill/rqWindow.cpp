/*
 * The engine's one platform window and its GL context: creation through a replaceable factory,
 * context setup, the frame's buffer swap and FPS count, message handling that feeds input and
 * stops the loop, display-mode switching on activation, and JPEG screenshots with a
 * locale-formatted time in the log. Every function works on g_window and checks it before use.
 * CreateEngineWindow stores in g_glFailure why a context could not be made, and CreateContext
 * reads it to report the failed step, so the two run in that order. HandleMessage is installed as
 * the window procedure, and the active flag that Activate sets decides whether input and painting
 * reach the engine.
 */
#include "rqWindow.h"

#include <GL/gl.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "rqEngine.h"
#include "rqFiles.h"
#include "rqInput.h"
#include "rqTextures.h"
#include "rqUtils.h"
#include "displayinfo.h"
#include "win.h"

#ifndef GL_BGR
// Defined for GL headers that lack it; TakeScreenshot reads pixels in this byte order.
#define GL_BGR 0x80E0
#endif

namespace rq {
namespace {

// The single engine window, null before creation, after DestroyEngineWindow, or when creation
// failed.
std::unique_ptr<win::Window> g_window;
// Why the window came without its GL context, reported by CreateContext.
win::Window::Failure g_glFailure = win::Window::Failure::None;

// Default factory: without a display it reports a Video failure, which CreateEngineWindow treats
// as a window failure rather than a context failure.
std::unique_ptr<win::Window> MakeSystemWindow(const win::WindowDesc& desc,
                                              win::Window::Failure* failure) {
    if (!win::HasDisplay()) {
        *failure = win::Window::Failure::Video;
        return nullptr;
    }
    return win::Window::Create(desc, nullptr, failure);
}

bool WindowProc(const win::Message& m) {
    return HandleMessage(m);
}

} // namespace

win::Window* EngineWindow() {
    return g_window.get();
}

// Returned by reference so a caller can swap the maker before CreateEngineWindow runs.
WindowMaker& WindowFactory() {
    static WindowMaker maker = &MakeSystemWindow;
    return maker;
}

// A depth outside 1..255, such as 0 when no mode is reported, gives 32; 24 stays 24.
uint8_t DesktopColorDepth() {
    int bits = win::GetDesktopMode().bits;
    return static_cast<uint8_t>(bits > 0 && bits < 256 ? bits : 32);
}

bool CreateEngineWindow() {
    EngineState& e = Engine();
    DisplaySettings& d = e.display;
    const bool display = win::HasDisplay();
    // The sample probe runs only with a display; without one the asked count is passed on
    // unchanged.
    if (display && d.antialiasing > 0) {
        // The largest sample count at or below the one asked for; 0 when the
        // probe finds none or cannot run, so the start goes on without it.
        int got = win::ProbeSamples(d.antialiasing);
        d.antialiasing = static_cast<uint8_t>(got > 0 ? got : 0);
    }
    e.className = e.caption.empty() ? std::string("Ravenquill") : e.caption;
    Log(LogStep, "Application: " + e.className);

    win::WindowDesc desc;
    desc.title = e.className;
    desc.width = d.width;
    desc.height = d.height;
    desc.visible = false;
    desc.doubleClicks = true;
    desc.samples = d.antialiasing;
    if (d.fullscreen) {
        desc.x = desc.y = 0;
        desc.borderless = true;
    } else {
        // Centred on the desktop: a 1920-wide screen and an 800-wide window give x = 960 - 400 =
        // 560.
        win::DisplayMode screen = win::GetDesktopMode();
        // A window larger than the screen starts at its top-left corner.
        desc.x = std::max(0, screen.width / 2 - d.width / 2);
        desc.y = std::max(0, screen.height / 2 - d.height / 2);
    }
    using Failure = win::Window::Failure;
    g_glFailure = Failure::None;
    g_window = WindowFactory()(desc, &g_glFailure);
    // Only failures other than the three GL steps end the start here; with one of those the start
    // goes on without a window and CreateContext logs the cause.
    if (!g_window && g_glFailure != Failure::PixelFormat && g_glFailure != Failure::Context &&
        g_glFailure != Failure::MakeCurrent) {
        Log(LogError, "Create Window: Fail");
        return false;
    }
    // A window whose GL context could not be made was made all the same; the
    // context's creation reports the step that failed.
    if (g_window)
        g_window->SetProc(&WindowProc);
    Log(LogStep, "Create Window: Done");
    return true;
}

bool CreateContext() {
    EngineState& e = Engine();
    if (!g_window) {
        // A context that could not be made fails without a line of its own.
        if (g_glFailure == win::Window::Failure::PixelFormat)
            Log(LogError, "Fatal Error: \"ChoosePixelFormat\"");
        else if (g_glFailure == win::Window::Failure::MakeCurrent)
            Log(LogError, "Fatal Error: \"wglMakeCurrent\"");
        return false;
    }
    g_window->MakeCurrent();
    e.vsyncSupported = win::HasSwapControl();
    if (e.vsyncSupported) {
        int want = e.display.vsync ? 1 : 0;
        // The interval is written only when it differs from the one the context already has.
        if (g_window->GetSwapInterval() != want)
            g_window->SetSwapInterval(want);
    }
    e.compressedTexImage2D = win::GetGLProc("glCompressedTexImage2D");
    glClearColor(0, 0, 0, 1);
    // Unpack alignment 1 lets rows of any byte width upload without padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    // The viewport is read as the context first set it, kept in the engine state (TakeScreenshot
    // uses its size), then reset to start at the origin with the same size.
    e.viewport = Viewport{vp[0], vp[1], vp[2], vp[3]};
    glViewport(0, 0, vp[2], vp[3]);
    return true;
}

void FrameRoutine() {
    EngineState& e = Engine();
    if (e.callbacks.frame)
        e.callbacks.frame();
    if (g_window) {
        glFlush();
        glFinish();
        g_window->SwapBuffers();
    }
    ++e.frameCounter;
    uint32_t now = MsTimer();
    // Unsigned subtraction survives the timer's wrap: lastFpsUpdate 0xFFFFFF00 and now 0x000002E8
    // differ by 1000, so the count is published.
    if (now - e.lastFpsUpdate >= 1000u) {
        // fps is the number of frames drawn since the last update, which is at least a second.
        e.fps = static_cast<uint16_t>(e.frameCounter);
        e.lastFpsUpdate = MsTimer();
        e.frameCounter = 0;
    }
}

void ReleaseContext() {
    // The platform window owns its GL context and deletes it together with
    // the window (DestroyEngineWindow), after making it no longer current.
}

void DestroyEngineWindow() {
    EngineState& e = Engine();
    // In fullscreen the mode is left before the window is destroyed.
    if (g_window) {
        if (e.display.fullscreen)
            g_window->LeaveFullscreen();
        g_window.reset();
    }
    e.className.clear();
}

void ShowEngineWindow() {
    if (!g_window)
        return;
    g_window->Show();
    g_window->Focus();
    g_window->SwapBuffers();
}

void PumpMessages() {
    win::Message m;
    while (win::PeekMessage(m)) {
        // A quit message that belongs to no window ends the loop and is still dispatched.
        if (!m.window && m.msg == win::WM_QUIT)
            Engine().running = false;
        win::DispatchMessage(m);
    }
}

void SwitchDisplayMode(uint8_t frequency) {
    // A set hook replaces the whole switch; otherwise the configured frequency is tried first and,
    // when that fails, the same size with 0.
    if (Hooks().setDisplayMode) {
        Hooks().setDisplayMode(frequency);
        return;
    }
    if (!g_window)
        return;
    const DisplaySettings& d = Engine().display;
    if (!g_window->EnterFullscreen(d.width, d.height, frequency))
        g_window->EnterFullscreen(d.width, d.height, 0);
}

void SetWindowTitle(const std::string& title) {
    if (g_window)
        g_window->SetTitle(title);
}

void CursorClientPos(int& x, int& y) {
    x = y = 0;
    if (!g_window)
        return;
    int sx = 0, sy = 0, ox = 0, oy = 0;
    win::GetCursorPos(sx, sy);
    g_window->ClientOrigin(ox, oy);
    // Screen position minus the client origin: cursor 500,300 with origin 100,50 gives 400,250.
    x = sx - ox;
    y = sy - oy;
}

void SetCursorClientPos(int x, int y) {
    if (g_window)
        g_window->SetCursorPos(x, y);
}

namespace {

// The locale's format of an item, in that locale, or in the C locale when the
// named one cannot be loaded.
template <typename Adjust>
std::string FormatInLocale(const std::tm& t, const char* localeName, nl_item item, Adjust adjust) {
    // A null name uses "", the locale of the environment; when neither that nor C loads, the
    // result is empty.
    locale_t loc = newlocale(LC_TIME_MASK, localeName ? localeName : "", locale_t{});
    if (!loc)
        loc = newlocale(LC_TIME_MASK, "C", locale_t{});
    if (!loc)
        return {};
    const std::string format = adjust(std::string(nl_langinfo_l(item, loc)));
    char buf[128];
    // strftime_l returns 0 when the text does not fit 128 bytes, giving an empty string.
    const size_t n = strftime_l(buf, sizeof buf, format.c_str(), &t, loc);
    freelocale(loc);
    return std::string(buf, n);
}

// A time format with the 24-hour clock: 12-hour fields become 24-hour ones
// and the AM/PM field goes with the space before it.
std::string Force24Hours(std::string f) {
    std::string out;
    // Example: "%I:%M:%S %p" becomes "%H:%M:%S". A lone '%' at the end is copied as is, and text
    // after an AM/PM field stays.
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%' || i + 1 >= f.size()) {
            out += f[i];
            continue;
        }
        const char c = f[++i];
        if (c == 'I')
            out += "%H";
        else if (c == 'l')
            out += "%k";
        else if (c == 'r')
            out += "%H:%M:%S";
        else if (c == 'p' || c == 'P') {
            while (!out.empty() && out.back() == ' ')
                out.pop_back();
        } else {
            out += '%';
            out += c;
        }
    }
    return out;
}

} // namespace

std::string FormatTime24(const std::tm& t, const char* localeName) {
    return FormatInLocale(t, localeName, T_FMT, Force24Hours);
}

std::string FormatShortDate(const std::tm& t, const char* localeName) {
    return FormatInLocale(t, localeName, D_FMT, [](std::string f) { return f; });
}

std::string ScreenshotName(std::string_view className, const std::tm& t) {
    // The name is cut to 255 characters and slashes become underscores, so it never names a
    // folder.
    std::string name(className.substr(0, 255));
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    char stamp[80];
    // Fields are not zero-padded, the month gets 1 and the year 1900 added, so 9:07:03 shows as
    // 9-7-3.
    std::snprintf(stamp, sizeof stamp, " %d-%d-%d-%d-%d-%d.jpg", t.tm_mday, t.tm_mon + 1,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return name + stamp;
}

bool WriteJpeg(const std::string& path, const uint8_t* rgb, int width, int height) {
    std::vector<uint8_t> jpeg;
    // Nothing is written when encoding fails; the write replaces any existing file in one step.
    return EncodeJpeg(rgb, width, height, jpeg) && WriteFileAtomic(path, jpeg.data(), jpeg.size());
}

void TakeScreenshot() {
    EngineState& e = Engine();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int w = e.viewport.width, h = e.viewport.height;
    bool ok = false;
    std::string name = ScreenshotName(e.className, local);
    if (g_window && w > 0 && h > 0) {
        // BGR rows, bottom row first, each padded to 4 bytes (GL's default
        // pack alignment), as a device-independent bitmap holds them.
        const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
        // Each row is padded to 4 bytes: a width of 5 gives 15 bytes, rounded to 16.
        std::vector<uint8_t> dib(stride * static_cast<size_t>(h));
        // The pack alignment must match the stride computed above or the rows would be read at
        // wrong offsets.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, w, h, GL_BGR, GL_UNSIGNED_BYTE, dib.data());
        std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
        // Output row y comes from stored row h-1-y, turning the image upright, with blue and red
        // swapped to give RGB.
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = dib.data() + static_cast<size_t>(h - 1 - y) * stride;
            uint8_t* dst = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3;
            for (int x = 0; x < w; ++x) {
                dst[x * 3] = src[x * 3 + 2];
                dst[x * 3 + 1] = src[x * 3 + 1];
                dst[x * 3 + 2] = src[x * 3];
            }
        }
        ok = WriteJpeg(name, rgb.data(), w, h);
    }
    // The screenshot also fails without a window or with an empty viewport; the failure line names
    // the file that was meant to be written.
    if (ok)
        Log(LogStep, "ScreenShot Saved [" + FormatTime24(local) + "]");
    else
        Log(LogError, "ScreenShot: Fail [" + name + "]");
}

namespace {

// Ignored once the loop has stopped. Gaining focus in fullscreen restores the window and re-enters
// the configured mode, then resets all input; losing it minimises the window and leaves
// fullscreen.
void Activate(bool on) {
    EngineState& e = Engine();
    if (!e.running)
        return;
    if (on) {
        e.active = true;
        if (e.display.fullscreen && g_window) {
            g_window->Restore();
            g_window->Show();
            SwitchDisplayMode(e.display.frequency);
        }
        input::FullReset();
    } else {
        e.active = false;
        if (e.display.fullscreen && g_window) {
            g_window->Minimize();
            g_window->LeaveFullscreen();
        }
    }
}

} // namespace

// Close, destroy and quit stop the loop even while inactive; the return is false for messages not
// taken here and for all others while inactive.
bool HandleMessage(const win::Message& m) {
    EngineState& e = Engine();
    switch (m.msg) {
    case win::WM_CLOSE:
    case win::WM_DESTROY:
    case win::WM_QUIT:
        e.running = false;
        return true;
    case win::WM_ACTIVATEAPP:
        Activate(m.wParam != 0);
        return true;
    default:
        break;
    }
    // An inactive application records no input and draws no frames here.
    if (!e.active)
        return false;

    // Extra mouse buttons carry their index in the high word of wParam and become buttons after
    // the three standard ones: index 1 gives 4, index 2 gives 5.
    auto hiword = [](uintptr_t v) { return static_cast<int>((v >> 16) & 0xFFFF); };
    switch (m.msg) {
    case win::WM_PAINT:
        // Painting draws a frame only after the engine has started.
        if (e.started)
            FrameRoutine();
        return true;
    case win::WM_KEYDOWN:
        input::KeyDown(static_cast<uint8_t>(m.wParam));
        return true;
    case win::WM_KEYUP:
        input::KeyUp(static_cast<uint8_t>(m.wParam));
        // The screenshot key acts on release, after the release has been recorded as input.
        if (static_cast<uint8_t>(m.wParam) == win::VK_SNAPSHOT)
            TakeScreenshot();
        return true;
    case win::WM_CHAR:
        input::Char(static_cast<uint8_t>(m.wParam));
        return true;
    case win::WM_LBUTTONDOWN:
        input::ButtonDown(1);
        return true;
    case win::WM_LBUTTONUP:
        input::ButtonUp(1);
        return true;
    case win::WM_LBUTTONDBLCLK:
        input::DoubleClick(1);
        return true;
    case win::WM_RBUTTONDOWN:
        input::ButtonDown(2);
        return true;
    case win::WM_RBUTTONUP:
        input::ButtonUp(2);
        return true;
    case win::WM_RBUTTONDBLCLK:
        input::DoubleClick(2);
        return true;
    case win::WM_MBUTTONDOWN:
        input::ButtonDown(3);
        return true;
    case win::WM_MBUTTONUP:
        input::ButtonUp(3);
        return true;
    case win::WM_MBUTTONDBLCLK:
        input::DoubleClick(3);
        return true;
    case win::WM_XBUTTONDOWN:
        input::ButtonDown(3 + hiword(m.wParam));
        return true;
    case win::WM_XBUTTONUP:
        input::ButtonUp(3 + hiword(m.wParam));
        return true;
    case win::WM_MOUSEWHEEL:
        input::Wheel(m.wParam);
        return true;
    case MM_MCINOTIFY:
        // A successful MCI completion calls the replay hook when one is set.
        if (m.wParam == MCI_NOTIFY_SUCCESSFUL && Hooks().mciReplay)
            Hooks().mciReplay();
        return true;
    default:
        return false;
    }
}

} // namespace rq
