#include "game/GameMain.h"

#include "Main.h"
#include "display/keyboard.h"
#include "menu/PauseMenu.h"

namespace game {

std::shared_ptr<GameMain> GameMain::instance;

void GameMain::init() {
    common::State::init();
    instance = std::static_pointer_cast<GameMain>(shared_from_this());
}

void GameMain::keyDown(int keyCode) {
    if (keyCode == display::Keyboard::ESCAPE)
        Main::Instance->setState(display::make<menu::PauseMenu>(), false);
}

} // namespace game
