/*
 * Runs the application on SDL, drawing with Cairo. create sets up video, audio and cursors unless
 * headless, builds one Window with its own Stage per configured window, and attaches the first
 * stage to Lib. exec calls frame at the configured rate until exit sets exiting_. Each frame feeds
 * SDL events to the stage of the window they name, advances tweens, enter-frame listeners and
 * sounds on the options clock, then present draws each stage into the shared canvas_ and copies it
 * to the window surface. showErrorBox writes to standard error, then tries SDL's message box and
 * falls back to a box drawn here.
 */
#include "app/application.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "display/sound.h"
#include "tween/actuate.h"
#include "xguard_sdl.h"

namespace app {

namespace {

// Set by every constructor and cleared by that same object's destructor, so with two live
// applications the newest one is current.
Application* g_current = nullptr;

double steadySeconds() {
    using namespace std::chrono;
    // t0 is fixed on the first call, so the default clock starts near zero.
    static const auto t0 = steady_clock::now();
    return duration<double>(steady_clock::now() - t0).count();
}

// SDL key symbols to the kit's key codes.
int keyCodeFor(SDL_Keycode k) {
    // Letters become uppercase ASCII codes, e.g. SDLK_c gives 65 + 2 = 67.
    if (k >= SDLK_a && k <= SDLK_z)
        return 65 + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9)
        return 48 + (k - SDLK_0);
    // F1..F12 become 112..123.
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return 112 + (k - SDLK_F1);
    // Keypad 1..9 become 97..105; keypad 0 is matched in the switch below.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return 97 + (k - SDLK_KP_1);
    switch (k) {
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_TAB:
        return 9;
    case SDLK_RETURN:
        return 13;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return 16;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return 17;
    case SDLK_LALT:
    case SDLK_RALT:
        return 18;
    case SDLK_PAUSE:
        return 19;
    case SDLK_CAPSLOCK:
        return 20;
    case SDLK_ESCAPE:
        return 27;
    case SDLK_SPACE:
        return 32;
    case SDLK_PAGEUP:
        return 33;
    case SDLK_PAGEDOWN:
        return 34;
    case SDLK_END:
        return 35;
    case SDLK_HOME:
        return 36;
    case SDLK_LEFT:
        return 37;
    case SDLK_UP:
        return 38;
    case SDLK_RIGHT:
        return 39;
    case SDLK_DOWN:
        return 40;
    case SDLK_INSERT:
        return 45;
    case SDLK_DELETE:
        return 46;
    case SDLK_KP_0:
        return 96;
    case SDLK_KP_MULTIPLY:
        return 106;
    case SDLK_KP_PLUS:
        return 107;
    case SDLK_KP_ENTER:
        return 108;
    case SDLK_KP_MINUS:
        return 109;
    case SDLK_KP_PERIOD:
        return 110;
    case SDLK_KP_DIVIDE:
        return 111;
    case SDLK_SEMICOLON:
        return 186;
    case SDLK_EQUALS:
        return 187;
    case SDLK_COMMA:
        return 188;
    case SDLK_MINUS:
        return 189;
    case SDLK_PERIOD:
        return 190;
    case SDLK_SLASH:
        return 191;
    case SDLK_BACKQUOTE:
        return 192;
    case SDLK_LEFTBRACKET:
        return 219;
    case SDLK_BACKSLASH:
        return 220;
    case SDLK_RIGHTBRACKET:
        return 221;
    case SDLK_QUOTE:
        return 222;
    default:
        // Keys without a mapping get 0; the character argument passed beside it still carries the
        // SDL symbol.
        return 0;
    }
}

// SDL falls back to a driver without a screen (off-screen or dummy windows)
// when it cannot reach the display.
bool screenless() {
    // A null driver name means video is not initialised, which also counts as screenless.
    const char* driver = SDL_GetCurrentVideoDriver();
    return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// An invisible window is only wanted when asked for by name.
bool offscreenUnasked() {
    if (!screenless())
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // Substring match: the driver counts as asked for wherever its name appears in the variable's
    // value.
    return !driver || !asked || !std::strstr(asked, driver);
}

} // namespace

Rect fitOnDisplay(const Rect& usable, int width, int height, int borderLeft, int borderTop,
                  int borderRight, int borderBottom) {
    Rect r;
    // Client size is capped by the usable area minus the borders. Example: usable {0,0,1920,1040},
    // 800 x 600, top border 30, others 0, gives w 800, h 600.
    r.w = std::max(1, std::min(width, usable.w - borderLeft - borderRight));
    r.h = std::max(1, std::min(height, usable.h - borderTop - borderBottom));
    // Centres within the space left after the borders; the example gives x = 560 and y = 30 +
    // (1010 - 600) / 2 = 235. max(0, …) keeps the offset from going negative when the size was
    // forced up to 1.
    r.x = usable.x + borderLeft + std::max(0, (usable.w - borderLeft - borderRight - r.w) / 2);
    r.y = usable.y + borderTop + std::max(0, (usable.h - borderTop - borderBottom - r.h) / 2);
    return r;
}

void Window::resize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (sdl_) {
        auto* sw = static_cast<SDL_Window*>(sdl_);
        // A failed lookup returns a negative index, which falls back to display 0.
        int display = std::max(0, SDL_GetWindowDisplayIndex(sw));
        SDL_Rect usable{};
        // When usable bounds cannot be had, only the size is set, unclamped, and the position is
        // left alone.
        if (SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            // Pre-zeroed, so a window system that reports no borders fits the client area alone.
            int top = 0, left = 0, bottom = 0, right = 0;
            SDL_GetWindowBordersSize(sw, &top, &left, &bottom, &right);
            Rect r = fitOnDisplay({usable.x, usable.y, usable.w, usable.h}, width, height, left,
                                  top, right, bottom);
            width = r.w;
            height = r.h;
            SDL_SetWindowSize(sw, width, height);
            SDL_SetWindowPosition(sw, r.x, r.y);
        } else {
            SDL_SetWindowSize(sw, width, height);
        }
    }
    // The clamped size is stored, so width() may be smaller than the size asked for.
    width_ = width;
    height_ = height;
    if (stage_)
        stage_->setSize(width, height, false);
}

// Construction, not create, makes this the current application.
Application::Application() {
    g_current = this;
}

Application::~Application() {
    if (audioOpen_)
        display::SoundOutput::close();
    display::SoundOutput::stopAll();
    // Detaches Lib only while it still holds the first window's stage, leaving any stage attached
    // since then in place.
    if (display::Lib::stagePtr() && !windows_.empty() &&
        display::Lib::stagePtr() == windows_[0]->stage_)
        display::Lib::attach(nullptr);
    if (canvas_)
        cairo_surface_destroy(canvas_);
    for (auto& w : windows_)
        if (w->sdl_)
            SDL_DestroyWindow(static_cast<SDL_Window*>(w->sdl_));
    if (cursorHand_)
        SDL_FreeCursor(static_cast<SDL_Cursor*>(cursorHand_));
    if (cursorArrow_)
        SDL_FreeCursor(static_cast<SDL_Cursor*>(cursorArrow_));
    // SDL is left initialised when this object never started video or keepDisplay was called;
    // windows and cursors are freed either way.
    if (sdlVideo_ && !keepDisplay_)
        SDL_Quit();
    // Drops the clock given to tweens in create.
    tween::Actuate::setClock(nullptr);
    if (g_current == this)
        g_current = nullptr;
}

Application* Application::current() {
    return g_current;
}

void Application::create(const Config& config, Options options) {
    config_ = config;
    options_ = std::move(options);
    // Without a clock the steady clock is used, for frame timing and tweens alike.
    if (!options_.clock)
        options_.clock = steadySeconds;
    tween::Actuate::setClock(options_.clock);
    if (!options_.headless) {
        // Frames are drawn by Cairo and copied to the window surface; an
        // accelerated surface would make SDL re-create the window on first use.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // A lost display ends the game with one "Error: " line, not Xlib's exit.
        xguard::PrepareSdlVideo();
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            const char* x = std::getenv("DISPLAY");
            const char* wl = std::getenv("WAYLAND_DISPLAY");
            // Both variables unset or empty means there is no display; otherwise SDL failed for
            // some other reason.
            if ((!x || !*x) && (!wl || !*wl))
                throw NoDisplayError();
            throw std::runtime_error(std::string("Cannot open the window system: ") +
                                     SDL_GetError());
        }
        // Set before the next throw so that the destructor still calls SDL_Quit.
        sdlVideo_ = true;
        // SDL can fall back to an invisible driver on its own; unless that driver was named, this
        // counts as having no display.
        if (offscreenUnasked())
            throw NoDisplayError();
        // Without a device the sounds run on the frame clock.
        audioOpen_ = display::SoundOutput::open();
        // Either cursor may be null; present switches cursors only when both exist.
        cursorHand_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
        cursorArrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    }
    for (const auto& wc : config.windows) {
        auto w = std::make_unique<Window>();
        w->config_ = wc;
        // Sizes are at least 1 in headless mode too, since the stage is built from them.
        w->width_ = std::max(1, wc.width);
        w->height_ = std::max(1, wc.height);
        w->stage_ = std::make_shared<display::Stage>(w->width_, w->height_);
        w->stage_->color = wc.background;
        w->stage_->frameRate = config.fps;
        w->stage_->fullScreen = wc.fullscreen;
        if (!options_.headless) {
            Uint32 flags = SDL_WINDOW_SHOWN;
            if (wc.resizable)
                flags |= SDL_WINDOW_RESIZABLE;
            if (wc.borderless)
                flags |= SDL_WINDOW_BORDERLESS;
            if (wc.fullscreen)
                flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
            // Hidden swaps SHOWN for HIDDEN rather than setting both.
            if (wc.hidden.value_or(false))
                flags = (flags & ~SDL_WINDOW_SHOWN) | SDL_WINDOW_HIDDEN;
            if (wc.maximized.value_or(false))
                flags |= SDL_WINDOW_MAXIMIZED;
            if (wc.minimized.value_or(false))
                flags |= SDL_WINDOW_MINIMIZED;
            // Unset coordinates leave the placement to the window system.
            int x = wc.x.value_or(int(SDL_WINDOWPOS_UNDEFINED));
            int y = wc.y.value_or(int(SDL_WINDOWPOS_UNDEFINED));
            SDL_Window* sw = SDL_CreateWindow(wc.title.c_str(), x, y, w->width_, w->height_, flags);
            // Windows already built stay in windows_, so the destructor closes them.
            if (!sw)
                throw std::runtime_error(std::string("Cannot open a window: ") + SDL_GetError());
            w->sdl_ = sw;
        }
        windows_.push_back(std::move(w));
    }
    // Headless windows are attached too, so renderToImage and Lib see the same stage.
    if (!windows_.empty())
        display::Lib::attach(windows_[0]->stage_);
}

Window& Application::window(size_t i) {
    if (i >= windows_.size())
        throw std::out_of_range("no such window");
    return *windows_[i];
}

void Application::exit(int code) {
    exiting_ = true;
    exitCode_ = code;
}

void Application::pollEvents(double waitSeconds) {
    if (!sdlVideo_)
        return;
    SDL_Event e;
    // Example: 0.0163 s waits 16 ms; anything under 1 ms truncates to 0 and polls without
    // blocking.
    int waitMs = int(waitSeconds * 1000);
    bool got = waitMs > 0 ? SDL_WaitEventTimeout(&e, waitMs) : SDL_PollEvent(&e);
    while (got) {
        // Events whose window ID matches no window go to the first window's stage.
        auto stageFor = [this](Uint32 id) -> display::Stage* {
            for (auto& w : windows_)
                if (w->sdl_ && SDL_GetWindowID(static_cast<SDL_Window*>(w->sdl_)) == id)
                    return w->stage_.get();
            return windows_.empty() ? nullptr : windows_[0]->stage_.get();
        };
        switch (e.type) {
        case SDL_QUIT:
            exit(0);
            break;
        case SDL_WINDOWEVENT:
            // Stage sizes follow the window system's report here; passing true is where the
            // "resize" promised by Window::resize reaches the stage.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                for (auto& w : windows_)
                    if (w->sdl_ &&
                        SDL_GetWindowID(static_cast<SDL_Window*>(w->sdl_)) == e.window.windowID) {
                        w->width_ = e.window.data1;
                        w->height_ = e.window.data2;
                        w->stage_->setSize(w->width_, w->height_, true);
                    }
            } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                // Closing any one window ends the whole application with code 0.
                exit(0);
            }
            break;
        case SDL_MOUSEMOTION:
            if (auto* s = stageFor(e.motion.windowID))
                s->mouseMove(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Only the left button reaches the stage.
            if (e.button.button == SDL_BUTTON_LEFT)
                if (auto* s = stageFor(e.button.windowID))
                    s->mouseDown(e.button.x, e.button.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT)
                if (auto* s = stageFor(e.button.windowID))
                    s->mouseUp(e.button.x, e.button.y);
            break;
        case SDL_KEYDOWN:
            if (auto* s = stageFor(e.key.windowID))
                s->keyDown(keyCodeFor(e.key.keysym.sym), uint32_t(e.key.keysym.sym & 0xFFFF));
            break;
        case SDL_KEYUP:
            if (auto* s = stageFor(e.key.windowID))
                s->keyUp(keyCodeFor(e.key.keysym.sym), uint32_t(e.key.keysym.sym & 0xFFFF));
            break;
        default:
            break;
        }
        // Events after an exit request stay in SDL's queue.
        if (exiting_)
            return;
        got = SDL_PollEvent(&e);
    }
}

void Application::frame() {
    double now = options_.clock();
    // The first frame gets dt 0; frames at 1.00 s and 1.05 s pass 0.05 to the sounds.
    double dt = lastFrame_ < 0 ? 0 : now - lastFrame_;
    lastFrame_ = now;
    // Input comes first, so handlers run before tweens and enterFrame in the same frame.
    pollEvents(0);
    if (exiting_)
        return;
    tween::Actuate::update();
    for (auto& w : windows_)
        w->stage_->broadcastEnterFrame();
    display::SoundOutput::update(dt);
    // Listeners or sounds may call exit during the frame; nothing is drawn then.
    if (exiting_)
        return;
    for (auto& w : windows_)
        present(*w);
}

void Application::present(Window& w) {
    if (!w.sdl_)
        return;
    auto* sw = static_cast<SDL_Window*>(w.sdl_);
    // Only the first window's stage drives the cursor, and SDL is called only when the hand/arrow
    // choice changes.
    if (&w == windows_[0].get()) {
        bool hand = w.stage_->pointerOverButton();
        if (hand != handShown_ && cursorHand_ && cursorArrow_) {
            SDL_SetCursor(static_cast<SDL_Cursor*>(hand ? cursorHand_ : cursorArrow_));
            handShown_ = hand;
        }
    }
    // The surface's own size is used so the canvas matches the window's real pixels.
    SDL_Surface* surf = SDL_GetWindowSurface(sw);
    if (!surf)
        return;
    int width = surf->w, height = surf->h;
    // One canvas_ serves all windows and is remade whenever the window being presented has another
    // size.
    if (!canvas_ || cairo_image_surface_get_width(canvas_) != width ||
        cairo_image_surface_get_height(canvas_) != height) {
        if (canvas_)
            cairo_surface_destroy(canvas_);
        canvas_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    }
    cairo_t* cr = cairo_create(canvas_);
    w.stage_->renderTo(cr);
    cairo_destroy(cr);
    cairo_surface_flush(canvas_);
    // Cairo RGB24 keeps 32 bits per pixel with an unused top byte, which is read as XRGB8888 and
    // converted to the surface's format.
    SDL_ConvertPixels(
        width, height, SDL_PIXELFORMAT_XRGB8888, cairo_image_surface_get_data(canvas_),
        cairo_image_surface_get_stride(canvas_), surf->format->format, surf->pixels, surf->pitch);
    SDL_UpdateWindowSurface(sw);
}

int Application::exec() {
    // An fps below 1 counts as 1; 30 gives a period of about 0.0333 s.
    double period = 1.0 / std::max(1, config_.fps);
    double next = options_.clock();
    while (!exiting_) {
        frame();
        if (exiting_)
            break;
        // Deadlines step from the previous deadline, not from now, so frame timing does not drift.
        next += period;
        double now = options_.clock();
        // Example: period 0.0333, next 1.0333, now 1.1: next is below 1.0667, so it jumps to 1.1.
        // A lag of under one period is still caught up.
        if (next < now - period)
            next = now; // fell behind: do not try to catch up
        // Headless frames run back to back without waiting.
        if (options_.headless)
            continue;
        // Wait for the next frame, handling input as it arrives.
        while (!exiting_ && (now = options_.clock()) < next)
            pollEvents(next - now);
    }
    return exitCode_;
}

void Application::renderTo(cairo_t* cr) {
    // Draws nothing when there are no windows.
    if (!windows_.empty())
        windows_[0]->stage_->renderTo(cr);
}

std::shared_ptr<display::BitmapData> Application::renderToImage() {
    auto& w = window(0);
    // The opaque image is prefilled with 0xFFFFFFFF under the stage; window(0) throws out_of_range
    // when there is no window.
    auto img = std::make_shared<display::BitmapData>(w.width(), w.height(), false, 0xFFFFFFFF);
    cairo_t* cr = cairo_create(img->surface());
    w.stage_->renderTo(cr);
    cairo_destroy(cr);
    cairo_surface_flush(img->surface());
    return img;
}

void System::exit(int code) {
    // Without a current application, std::exit ends the process at once.
    if (auto* a = Application::current())
        a->exit(code);
    else
        std::exit(code);
}

namespace {

// A plain box of our own, for systems where SDL has no native one (no helper
// program, no usable X fonts): the text, an OK button, and Return, Escape,
// Space, a click on OK or closing the window to dismiss it.
bool ownErrorBox(const std::string& text) {
    // Width is fixed; height grows with the line count, e.g. three lines give 16*3 + 3*20 + 30 =
    // 138.
    const int w = 480, pad = 16, lineH = 20, buttonW = 90, buttonH = 30;
    // Wrap by characters (UTF-8 aware enough: break only at spaces).
    std::vector<std::string> lines;
    {
        std::string line, word;
        auto flush = [&] {
            if (!word.empty()) {
                // A word moves to a new line when it, plus a space, would take the line past 60
                // bytes, e.g. 55 + 1 + 6 = 62. A single longer word stays whole on a line of its
                // own.
                if (!line.empty() && (line.size() + 1 + word.size()) > 60) {
                    lines.push_back(line);
                    line.clear();
                }
                line += (line.empty() ? "" : " ") + word;
                word.clear();
            }
        };
        for (char c : text) {
            if (c == ' ' || c == '\n') {
                flush();
                if (c == '\n') {
                    // Each newline ends a line, even an empty one, so blank lines are kept.
                    lines.push_back(line);
                    line.clear();
                }
            } else {
                word += c;
            }
        }
        flush();
        if (!line.empty())
            lines.push_back(line);
    }
    // Extra lines are dropped, which caps the height at 16*3 + 20*20 + 30 = 478.
    if (lines.size() > 20)
        lines.resize(20);
    const int h = pad * 3 + int(lines.size()) * lineH + buttonH;
    SDL_Window* win = SDL_CreateWindow("Error", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                       h, SDL_WINDOW_SHOWN);
    if (!win)
        return false;
    // Button in the bottom-right corner: bx = 480 - 16 - 90 = 374.
    const int bx = w - pad - buttonW, by = h - pad - buttonH;
    auto draw = [&] {
        SDL_Surface* surf = SDL_GetWindowSurface(win);
        if (!surf)
            return;
        // Each draw makes a fresh surface of the window surface's size and frees it after the
        // copy.
        cairo_surface_t* cs = cairo_image_surface_create(CAIRO_FORMAT_RGB24, surf->w, surf->h);
        cairo_t* cr = cairo_create(cs);
        cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
        cairo_paint(cr);
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 14);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (size_t i = 0; i < lines.size(); ++i) {
            // Baselines sit 14 px into each 20 px line, matching the font size.
            cairo_move_to(cr, pad, pad + 14 + double(i) * lineH);
            cairo_show_text(cr, lines[i].c_str());
        }
        // The half-pixel offset puts the 1 px outline on pixel centres.
        cairo_rectangle(cr, bx + 0.5, by + 0.5, buttonW - 1, buttonH - 1);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_text_extents_t te;
        cairo_text_extents(cr, "OK", &te);
        // Centred horizontally by the text's advance; the +5 lowers the baseline to roughly
        // mid-height.
        cairo_move_to(cr, bx + (buttonW - te.x_advance) / 2, by + buttonH / 2 + 5);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_show_text(cr, "OK");
        cairo_destroy(cr);
        cairo_surface_flush(cs);
        SDL_ConvertPixels(surf->w, surf->h, SDL_PIXELFORMAT_XRGB8888,
                          cairo_image_surface_get_data(cs), cairo_image_surface_get_stride(cs),
                          surf->format->format, surf->pixels, surf->pitch);
        cairo_surface_destroy(cs);
        SDL_UpdateWindowSurface(win);
    };
    draw();
    for (bool open = true; open;) {
        SDL_Event e;
        // With no event for 200 ms the box is redrawn anyway, so it repaints even when no expose
        // event comes.
        if (!SDL_WaitEventTimeout(&e, 200)) {
            draw();
            continue;
        }
        switch (e.type) {
        case SDL_QUIT:
            open = false;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                open = false;
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
                draw();
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_ESCAPE ||
                e.key.keysym.sym == SDLK_SPACE || e.key.keysym.sym == SDLK_KP_ENTER)
                open = false;
            break;
        case SDL_MOUSEBUTTONUP:
            // Any release inside the button closes the box, wherever the press began.
            if (e.button.x >= bx && e.button.x < bx + buttonW && e.button.y >= by &&
                e.button.y < by + buttonH)
                open = false;
            break;
        default:
            break;
        }
    }
    SDL_DestroyWindow(win);
    return true;
}

} // namespace

void showErrorBox(const std::string& text) {
    // The text always reaches standard error first, even when no box can be shown.
    std::fprintf(stderr, "Error: %s\n", text.c_str());
    std::fflush(stderr);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return;
    // Drawn on the window's own surface: an accelerated one would make SDL
    // destroy the box's window and make it again for GL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    xguard::PrepareSdlVideo();
    // When an application kept the display, video is still up and this reuses its connection.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return;
    // Nobody could see a box there, so nobody would ever dismiss it.
    if (screenless())
        return;
    // A nonzero result means SDL had no native box; the box drawn here is tried instead.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text.c_str(), nullptr) != 0)
        ownErrorBox(text);
    // The video subsystem stays up: the process ends right after the box, and
    // shutting it down would unload the X libraries with blocks of theirs still
    // held, which leak checkers then cannot attribute to any library.
}

} // namespace app
