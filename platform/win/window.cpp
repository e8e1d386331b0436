// Windows, the GL context and the message queue on SDL2.
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "translate.h"
#include "win.h"
#include "xguard_sdl.h"

namespace win {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    WindowProc proc;
    bool doubleClicks = false;
    bool fullscreen = false;
    bool fullscreenDesktop = false; // covering the screen without a mode switch
    int samples = 0;
    // Windowed placement to go back to after full screen.
    int savedX = 0, savedY = 0, savedW = 0, savedH = 0;
    bool savedBorderless = false;
};

namespace {

// Over one of our windows the position comes from its own motion events: the
// global query can lag behind pointer moves that produce no button events
// (seen on X servers without input-extension raw events).
void ScreenCursor(int& x, int& y) {
    if (SDL_Window* focus = SDL_GetMouseFocus()) {
        int mx = 0, my = 0, wx = 0, wy = 0;
        SDL_GetMouseState(&mx, &my);
        SDL_GetWindowPosition(focus, &wx, &wy);
        x = wx + mx;
        y = wy + my;
        return;
    }
    SDL_GetGlobalMouseState(&x, &y);
}

struct Runtime {
    std::unordered_map<uint32_t, Window*> windows;
    // Pending messages from head on; the storage is reused once drained, so a
    // steady flow of events allocates nothing.
    std::vector<Message> queue;
    size_t head = 0;
    detail::Translator translator;
    std::vector<Message> scratch;
    bool videoUp = false;

    Runtime() {
        translator.lookup = [this](uint32_t id) -> Window* {
            auto it = windows.find(id);
            return it == windows.end() ? nullptr : it->second;
        };
        translator.screenCursor = [](int& x, int& y) { ScreenCursor(x, y); };
        translator.wantsDoubleClicks = [](Window* w) { return w->impl()->doubleClicks; };
        translator.clientSize = [](Window* w, int& cw, int& ch) {
            cw = w->Width();
            ch = w->Height();
        };
        scratch.reserve(16);
        queue.reserve(64);
    }
};

Runtime& RT() {
    // Never destroyed: windows owned by static objects (an engine's global)
    // may still be closed during exit, after any function-local static made
    // later would be gone. The system reclaims the connection at exit.
    static Runtime* rt = new Runtime;
    return *rt;
}

} // namespace

namespace detail {

// SDL's video system, started on first use.
bool EnsureVideo(std::string* error) {
    Runtime& rt = RT();
    if (rt.videoUp)
        return true;
    // Ctrl+C and kill must end the program as usual, not turn into a quit event
    // that a game may ignore.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Full-screen windows are minimised by the engines themselves, if at all.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The first click into an inactive window is a click, as on Windows.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A lost display ends the program with one "Error: " line, not Xlib's exit.
    xguard::PrepareSdlVideo();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    rt.videoUp = true;
    return true;
}

} // namespace detail

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<Window> Window::Create(const WindowDesc& d, std::string* error, Failure* failure) {
    auto fail = [&](Failure step) -> std::unique_ptr<Window> {
        if (error)
            *error = SDL_GetError();
        if (failure)
            *failure = step;
        return nullptr;
    };
    if (failure)
        *failure = Failure::None;
    if (!detail::EnsureVideo(error))
        return fail(Failure::Video);
    const int colour = d.colorBits >= 24 ? 8 : 5;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, colour);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, colour);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, colour);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, d.colorBits >= 32 ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, d.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, d.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A legacy (1.x-style) context: immediate mode and display lists.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, d.samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, d.samples > 0 ? d.samples : 0);

    Uint32 flags = SDL_WINDOW_OPENGL | (d.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (d.borderless)
        flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* sw = SDL_CreateWindow(d.title.c_str(), d.x, d.y, d.width, d.height, flags);
    if (!sw) {
        // X picks the GL visual as it makes the window: when a window
        // without GL can be made, it was the pixel format that failed.
        const std::string why = SDL_GetError();
        SDL_Window* plain = SDL_CreateWindow(d.title.c_str(), d.x, d.y, 1, 1, SDL_WINDOW_HIDDEN);
        if (plain)
            SDL_DestroyWindow(plain);
        SDL_SetError("%s", why.c_str());
        return fail(plain ? Failure::PixelFormat : Failure::Window);
    }
    SDL_GLContext gl = SDL_GL_CreateContext(sw);
    if (!gl) {
        auto result = fail(Failure::Context);
        SDL_DestroyWindow(sw);
        return result;
    }
    if (SDL_GL_MakeCurrent(sw, gl) != 0) {
        auto result = fail(Failure::MakeCurrent);
        SDL_GL_DeleteContext(gl);
        SDL_DestroyWindow(sw);
        return result;
    }
    if (d.swapInterval >= 0)
        SDL_GL_SetSwapInterval(d.swapInterval);

    auto impl = std::make_unique<Impl>();
    impl->window = sw;
    impl->gl = gl;
    impl->doubleClicks = d.doubleClicks;
    int s = 0;
    if (d.samples > 0 && SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &s) == 0)
        impl->samples = s;
    std::unique_ptr<Window> w(new Window(std::move(impl)));
    RT().windows[SDL_GetWindowID(sw)] = w.get();
    return w;
}

Window::~Window() {
    Runtime& rt = RT();
    rt.windows.erase(SDL_GetWindowID(impl_->window));
    // Messages still queued for this window must not reach a dead object.
    rt.queue.erase(std::remove_if(rt.queue.begin() + static_cast<std::ptrdiff_t>(rt.head),
                                  rt.queue.end(),
                                  [this](const Message& m) { return m.window == this; }),
                   rt.queue.end());
    if (impl_->fullscreen && !impl_->fullscreenDesktop)
        SDL_SetWindowFullscreen(impl_->window, 0);
    if (SDL_GL_GetCurrentContext() == impl_->gl)
        SDL_GL_MakeCurrent(impl_->window, nullptr);
    SDL_GL_DeleteContext(impl_->gl);
    SDL_DestroyWindow(impl_->window);
}

Window::Impl* Window::impl() const {
    return impl_.get();
}

void Window::SetProc(WindowProc proc) {
    impl_->proc = std::move(proc);
}

void Window::SwapBuffers() {
    SDL_GL_SwapWindow(impl_->window);
}
void Window::MakeCurrent() {
    SDL_GL_MakeCurrent(impl_->window, impl_->gl);
}

int Window::Width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return w;
}

int Window::Height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return h;
}

void Window::ClientOrigin(int& x, int& y) const {
    SDL_GetWindowPosition(impl_->window, &x, &y);
}

void Window::Move(int x, int y, int width, int height) {
    SDL_SetWindowSize(impl_->window, width, height);
    SDL_SetWindowPosition(impl_->window, x, y);
}

void Window::SetTitle(const std::string& title) {
    SDL_SetWindowTitle(impl_->window, title.c_str());
}
std::string Window::Title() const {
    return SDL_GetWindowTitle(impl_->window);
}
void Window::Show() {
    SDL_ShowWindow(impl_->window);
}
void Window::Hide() {
    SDL_HideWindow(impl_->window);
}
void Window::Minimize() {
    SDL_MinimizeWindow(impl_->window);
}
void Window::Restore() {
    SDL_RestoreWindow(impl_->window);
}

void Window::Focus() {
    SDL_RaiseWindow(impl_->window);
    SDL_SetWindowInputFocus(impl_->window);
}

bool Window::Visible() const {
    return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_SHOWN) != 0;
}
bool Window::Focused() const {
    return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool Window::EnterFullscreen(int width, int height, int refresh) {
    SDL_Window* sw = impl_->window;
    if (!impl_->fullscreen) {
        SDL_GetWindowPosition(sw, &impl_->savedX, &impl_->savedY);
        SDL_GetWindowSize(sw, &impl_->savedW, &impl_->savedH);
        impl_->savedBorderless = (SDL_GetWindowFlags(sw) & SDL_WINDOW_BORDERLESS) != 0;
    }
    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(0, &desktop);
    if (width <= 0 || height <= 0 || (width == desktop.w && height == desktop.h && refresh == 0)) {
        // The desktop mode needs no switch: a frameless window covering the
        // screen. (Done by hand rather than through the window manager's
        // full-screen state, which does nothing when no manager runs.)
        if (impl_->fullscreen && !impl_->fullscreenDesktop)
            SDL_SetWindowFullscreen(sw, 0);
        SDL_SetWindowBordered(sw, SDL_FALSE);
        SDL_SetWindowSize(sw, desktop.w, desktop.h);
        SDL_SetWindowPosition(sw, 0, 0);
        SDL_RaiseWindow(sw);
        impl_->fullscreen = true;
        impl_->fullscreenDesktop = true;
        return true;
    }
    SDL_DisplayMode want{};
    want.w = width;
    want.h = height;
    want.refresh_rate = refresh;
    SDL_DisplayMode got{};
    if (!SDL_GetClosestDisplayMode(0, &want, &got))
        return false;
    SDL_SetWindowDisplayMode(sw, &got);
    if (SDL_SetWindowFullscreen(sw, SDL_WINDOW_FULLSCREEN) != 0)
        return false;
    impl_->fullscreen = true;
    impl_->fullscreenDesktop = false;
    return true;
}

void Window::LeaveFullscreen() {
    if (!impl_->fullscreen)
        return;
    if (!impl_->fullscreenDesktop)
        SDL_SetWindowFullscreen(impl_->window, 0);
    SDL_SetWindowBordered(impl_->window, impl_->savedBorderless ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowSize(impl_->window, impl_->savedW, impl_->savedH);
    SDL_SetWindowPosition(impl_->window, impl_->savedX, impl_->savedY);
    impl_->fullscreen = false;
    impl_->fullscreenDesktop = false;
}

bool Window::Fullscreen() const {
    return impl_->fullscreen;
}

void Window::SetCursorPos(int x, int y) {
    SDL_WarpMouseInWindow(impl_->window, x, y);
}

bool Window::SetSwapInterval(int interval) {
    MakeCurrent();
    return SDL_GL_SetSwapInterval(interval) == 0;
}

int Window::GetSwapInterval() const {
    return SDL_GL_GetSwapInterval();
}
int Window::Samples() const {
    return impl_->samples;
}
uint32_t Window::Id() const {
    return SDL_GetWindowID(impl_->window);
}

int ProbeSamples(int wanted) {
    if (wanted <= 0 || !detail::EnsureVideo(nullptr))
        return 0;
    for (int n = wanted; n > 0; --n) {
        WindowDesc d;
        d.title = "probe";
        d.width = d.height = 1;
        d.visible = false;
        d.samples = n;
        SDL_GLContext prev = SDL_GL_GetCurrentContext();
        SDL_Window* prevWin = SDL_GL_GetCurrentWindow();
        std::unique_ptr<Window> w = Window::Create(d);
        const int got = w ? w->Samples() : 0;
        w.reset();
        if (prev)
            SDL_GL_MakeCurrent(prevWin, prev);
        if (got >= n)
            return n;
    }
    return 0;
}

void* GetGLProc(const char* name) {
    if (!detail::EnsureVideo(nullptr))
        return nullptr;
    return SDL_GL_GetProcAddress(name);
}

bool HasSwapControl() {
    if (!SDL_GL_GetCurrentContext())
        return false;
    // SDL answers -1 only when the platform has no swap control at all.
    return SDL_GL_GetSwapInterval() >= 0 && (SDL_GL_ExtensionSupported("GLX_EXT_swap_control") ||
                                             SDL_GL_ExtensionSupported("GLX_MESA_swap_control") ||
                                             SDL_GL_ExtensionSupported("GLX_SGI_swap_control") ||
                                             SDL_GL_SetSwapInterval(SDL_GL_GetSwapInterval()) == 0);
}

// ---------------------------------------------------------------------------
// Message queue

bool PeekMessage(Message& out) {
    Runtime& rt = RT();
    if (rt.videoUp) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            rt.scratch.clear();
            rt.translator.Translate(e, rt.scratch);
            for (const Message& m : rt.scratch)
                rt.queue.push_back(m);
        }
    }
    if (rt.head >= rt.queue.size()) {
        rt.queue.clear();
        rt.head = 0;
        return false;
    }
    out = rt.queue[rt.head++];
    if (rt.head == rt.queue.size()) {
        rt.queue.clear();
        rt.head = 0;
    }
    return true;
}

bool DispatchMessage(const Message& msg) {
    if (!msg.window)
        return false;
    Window::Impl* impl = msg.window->impl();
    if (!impl->proc)
        return false;
    return impl->proc(msg);
}

void PostMessage(const Message& msg) {
    RT().queue.push_back(msg);
}

void PostQuitMessage(int exitCode) {
    RT().queue.push_back(Message{nullptr, WM_QUIT, static_cast<uintptr_t>(exitCode), 0});
}

// ---------------------------------------------------------------------------
// Screen and cursor

DisplayMode GetDesktopMode() {
    DisplayMode m;
    if (!detail::EnsureVideo(nullptr))
        return m;
    SDL_DisplayMode d{};
    if (SDL_GetDesktopDisplayMode(0, &d) != 0)
        return m;
    m.width = d.w;
    m.height = d.h;
    m.bits = static_cast<int>(SDL_BITSPERPIXEL(d.format));
    if (m.bits == 24)
        m.bits = 32; // X reports depth 24 for 32-bit pixels
    m.refresh = d.refresh_rate;
    return m;
}

bool HasDisplayMode(int width, int height, int refresh) {
    if (!detail::EnsureVideo(nullptr))
        return false;
    const int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode d{};
        if (SDL_GetDisplayMode(0, i, &d) != 0)
            continue;
        if (d.w == width && d.h == height && (refresh == 0 || d.refresh_rate == refresh))
            return true;
    }
    // Without a mode list (some X servers) the desktop mode is still usable.
    DisplayMode desk = GetDesktopMode();
    return n <= 0 && desk.width == width && desk.height == height;
}

void ShowCursor(bool show) {
    if (detail::EnsureVideo(nullptr))
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void GetCursorPos(int& x, int& y) {
    x = y = 0;
    if (detail::EnsureVideo(nullptr))
        ScreenCursor(x, y);
}

} // namespace win
