/*
 * Fills the pause menu. The first entry pops the current state, passing false. The others replace
 * the state with a new game or a new main menu, or exit with status 0.
 */
#include "menu/PauseMenu.h"

#include "Main.h"
#include "app/application.h"
#include "game/GameMain.h"
#include "menu/MenuMain.h"

namespace menu {

void PauseMenu::init() {
    Menu::init();
    addItem(display::make<Item>("Продолжить", [] { Main::Instance->popState(false); }));
    addItem(display::make<Item>("Новая игра",
                                [] { Main::Instance->setState(display::make<game::GameMain>()); }));
    addItem(display::make<Item>("Главное меню",
                                [] { Main::Instance->setState(display::make<MenuMain>()); }));
    addItem(display::make<Item>("Выход", [] { app::System::exit(0); }));
}

} // namespace menu
