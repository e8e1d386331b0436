// The application object: opens the window described by the project settings,
// owns the stage, and runs the frame loop at the project's frame rate.
//
// Each frame: window and input events (dispatched on the stage), tweens and
// timers, "enterFrame" to every listening object on the stage, sound
// completions, then drawing. Without a window (Options::headless) frames are
// run by hand with frame(), on the clock given in the options, and the stage can
// be drawn into an image.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/bitmapdata.h"
#include "display/display.h"

namespace app {

struct WindowConfig {
    bool allowHighDPI = false;
    int antialiasing = 0;
    uint32_t background = 0xFFFFFF;
    bool borderless = false;
    bool depthBuffer = false;
    int display = 0;
    bool fullscreen = false;
    bool hardware = true;
    int height = 600;
    std::optional<bool> hidden, maximized, minimized;
    std::string parameters = "{}";
    bool resizable = true;
    bool stencilBuffer = true;
    std::string title;
    bool vsync = false;
    int width = 800;
    std::optional<int> x, y;
};

struct Config {
    std::string build;
    std::string company;
    std::string file;
    int fps = 30;
    std::string name;
    std::string orientation;
    std::string packageName;
    std::string version;
    std::vector<WindowConfig> windows;
};

struct Options {
    bool headless = false;
    // Seconds; the tween library runs on the same clock. Default: a steady clock.
    std::function<double()> clock;
};

// Thrown by Application::create when there is no display to open a window on.
class NoDisplayError : public std::runtime_error {
public:
    NoDisplayError() : std::runtime_error("cannot open the window: no display") {}
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

// Where a window's client area of width x height goes on a display whose
// usable area is `usable`, with frame borders of the given sizes around it:
// at most as large as fits (at least 1 x 1), frame included, and centred.
Rect fitOnDisplay(const Rect& usable, int width, int height, int borderLeft = 0, int borderTop = 0,
                  int borderRight = 0, int borderBottom = 0);

class Window {
public:
    int width() const { return width_; }
    int height() const { return height_; }
    bool fullscreen() const { return config_.fullscreen; }
    const WindowConfig& config() const { return config_; }
    std::shared_ptr<display::Stage> stage() const { return stage_; }
    // Resizes the window and its stage (sizes below 1 become 1). A real
    // window is kept no larger than its display and centred on it. The
    // stage's "resize" follows when the window system reports the new size;
    // callers that need it at once dispatch it themselves.
    void resize(int width, int height);

private:
    friend class Application;
    WindowConfig config_;
    int width_ = 0, height_ = 0;
    std::shared_ptr<display::Stage> stage_;
    void* sdl_ = nullptr; // SDL_Window*
};

class Application {
public:
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application being run (null when none).
    static Application* current();

    // Opens the windows of the settings; throws NoDisplayError without a
    // display and std::runtime_error when the window system cannot. The first
    // window's stage becomes Lib's stage. A lost connection to the display, or
    // a request it refuses, ends the process at once with "Error: " and the
    // reason on standard error and exit code 1 (nothing static is torn down).
    void create(const Config& config, Options options = {});
    Window& window(size_t i = 0);
    size_t windowCount() const { return windows_.size(); }
    const Config& config() const { return config_; }

    // Runs frames until exit(); returns the exit code.
    int exec();
    // One frame (input events first when there is a window).
    void frame();
    void exit(int code);
    bool exiting() const { return exiting_; }
    int exitCode() const { return exitCode_; }

    // Leaves the window system connected when the application goes (its
    // windows still close), so an error box shown next uses this connection:
    // an X server that resets when its last client leaves (xvfb-run's, a
    // display manager's) could otherwise still be resetting when the box
    // connects again, and the box would open nowhere.
    void keepDisplay() { keepDisplay_ = true; }

    // Draws the first window's stage into a new opaque image.
    std::shared_ptr<display::BitmapData> renderToImage();
    // Draws into a caller-owned cairo context (benchmarks).
    void renderTo(cairo_t* cr);

private:
    void pollEvents(double waitSeconds);
    void present(Window& w);

    Config config_;
    Options options_;
    std::vector<std::unique_ptr<Window>> windows_;
    bool sdlVideo_ = false;
    bool keepDisplay_ = false;
    bool audioOpen_ = false;
    bool exiting_ = false;
    int exitCode_ = 0;
    double lastFrame_ = -1;
    cairo_surface_t* canvas_ = nullptr;
    void* cursorHand_ = nullptr;
    void* cursorArrow_ = nullptr;
    bool handShown_ = false;
};

// Ends the running application with a code.
class System {
public:
    static void exit(int code);
};

// Writes the text to standard error and shows it in a message box titled
// "Error" with only an OK button, waiting until it is dismissed. Returns at
// once when the box could not be put on a screen (no display, or only a
// driver without one).
void showErrorBox(const std::string& text);

} // namespace app
