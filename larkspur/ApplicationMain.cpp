#include "ApplicationMain.h"

#include <cstdio>
#include <stdexcept>

#include "DefaultAssetLibrary.h"
#include "DocumentClass.h"
#include "display/assets.h"
#include "display/text.h"
#include "game/GameMain.h"
#include "tween/actuate.h"

namespace {
// Start-up errors must reach the entry; the preloader's guarded dispatch would
// only report them, so they are carried past it.
std::exception_ptr g_startError;
} // namespace

app::Config ApplicationMain::config;
std::shared_ptr<app::Preloader> ApplicationMain::preloader;
std::unique_ptr<app::Application> ApplicationMain::application;
std::shared_ptr<DocumentClass> ApplicationMain::root;

app::Config ApplicationMain::makeConfig() {
    app::WindowConfig window;
    window.allowHighDPI = false;
    window.antialiasing = 0;
    window.background = 0xFFFFFF;
    window.borderless = false;
    window.depthBuffer = false;
    window.display = 0;
    window.fullscreen = false;
    window.hardware = true;
    window.height = 600;
    window.parameters = "{}";
    window.resizable = true;
    window.stencilBuffer = true;
    window.title = "Larkspur";
    window.vsync = false;
    window.width = 800;

    app::Config c;
    c.build = "23";
    c.company = "Company Name";
    c.file = "game";
    c.fps = 30;
    c.name = "Larkspur";
    c.orientation = "";
    c.packageName = "org.example.larkspur";
    c.version = "1.0.0";
    c.windows = {window};
    return c;
}

int ApplicationMain::main() {
    config = makeConfig();
    return create(config);
}

void ApplicationMain::setUp(const app::Config& cfg, app::Options options,
                            const std::string& rootPath) {
    application = std::make_unique<app::Application>();
    application->create(cfg, std::move(options));
    auto library = rootPath.empty() ? std::make_shared<DefaultAssetLibrary>()
                                    : std::make_shared<DefaultAssetLibrary>(rootPath);
    display::Assets::registerLibrary("default", library);
    preloader = std::make_shared<app::Preloader>();
    preloader->create(cfg);
    preloader->addEventListener(display::Event::COMPLETE, [](display::Event&) { init(); });
    preloader->addLibrary(library);
    // Errors here are start-up errors: they go to the entry's guard, not to the
    // uncaught-error channel, so a broken install is reported instead of
    // leaving an empty window.
    g_startError = nullptr;
    auto p = preloader;
    p->load();
    if (g_startError) {
        auto e = g_startError;
        g_startError = nullptr;
        std::rethrow_exception(e);
    }
    if (!root)
        throw std::runtime_error("The game could not start");
}

void ApplicationMain::tearDown() {
    root.reset();
    Main::Instance.reset();
    game::GameMain::instance.reset();
    preloader.reset();
    tween::Actuate::reset();
    application.reset();
    display::Assets::unregisterAll();
    display::Font::clearRegistry();
}

int ApplicationMain::create(const app::Config& cfg) {
    struct Cleanup {
        ~Cleanup() { tearDown(); }
    } cleanup;
    try {
        setUp(cfg, {}, "");
        return application->exec();
    } catch (...) {
        // The error box comes next, on the display connection the game holds.
        if (application)
            application->keepDisplay();
        throw;
    }
}

void ApplicationMain::init() {
    preloader.reset();
    start();
}

void ApplicationMain::start() {
    try {
        root = display::make<DocumentClass>();
    } catch (...) {
        g_startError = std::current_exception();
        return;
    }
    display::Stage* stage = display::Lib::stage();
    if (!stage)
        return;
    display::Event resize(display::Event::RESIZE);
    stage->dispatchEvent(resize);
    if (application && application->window(0).fullscreen()) {
        display::FullScreenEvent full(true, true);
        stage->dispatchEvent(full);
    }
}

int ApplicationMain::entry() {
    try {
        return main();
    } catch (const app::NoDisplayError& e) {
        // Nowhere to show a box: the report and the exit code of a fatal error.
        std::fprintf(stderr, "Error: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        app::showErrorBox(e.what());
    } catch (...) {
        app::showErrorBox("unknown error");
    }
    return -1;
}
