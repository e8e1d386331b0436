#include "Main.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

#include "app/application.h"
#include "common/Json.h"
#include "display/assets.h"
#include "game/GameMain.h"
#include "game/Seed.h"
#include "game/Track.h"
#include "menu/MenuMain.h"

std::shared_ptr<Main> Main::Instance;

namespace {
// A number as an integer (truncated); anything else, or a missing key, is 0.
int intOf(const nlohmann::json& object, const char* key) {
    if (!object.is_object())
        return 0;
    auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return 0;
    double v = it->get<double>();
    if (!std::isfinite(v) || v > 1e9 || v < -1e9)
        return 0;
    return static_cast<int>(v);
}
} // namespace

void Main::init() {
    common::StateMachine::init();
    Instance = std::static_pointer_cast<Main>(shared_from_this());

    nlohmann::json config;
    try {
        config = common::parseJson(display::Assets::getText("assets/config.json"));
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("assets/config.json is not valid JSON: ") + e.what());
    } catch (const common::JsonTooDeep& e) {
        throw std::runtime_error(std::string("assets/config.json ") + e.what());
    }
    nlohmann::json window =
        config.is_object() && config.contains("window") ? config["window"] : nlohmann::json();
    int height = intOf(window, "height");
    int width = intOf(window, "width");
    if (auto* application = app::Application::current()) {
        // A missing or non-positive size keeps the opening one: a window of
        // one pixel is no window. The kit keeps it on its display.
        app::Window& w = application->window(0);
        w.resize(width > 0 ? width : w.width(), height > 0 ? height : w.height());
    }

    // A broken pattern file or a missing image is a broken install: better
    // now than when a game starts or mid-game, where the error would only end
    // the handler that met it.
    game::Track::checkPatterns();
    game::GameMain::checkImages();
    game::seedRandomFromEnvironment();

    common::State::target_width = 1080;
    common::State::target_height = 1920;
    setState(display::make<menu::MenuMain>());
}
