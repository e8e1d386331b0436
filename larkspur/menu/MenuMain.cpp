/*
 * Fills the main menu. An entry resuming the existing game appears only when GameMain::instance is
 * set, followed by entries for a fresh game and for exiting with status 0.
 */
#include "menu/MenuMain.h"

#include "Main.h"
#include "app/application.h"
#include "game/GameMain.h"

namespace menu {

void MenuMain::init() {
    Menu::init();
    if (game::GameMain::instance)
        addItem(display::make<Item>("Продолжить",
                                    [] { Main::Instance->setState(game::GameMain::instance); }));
    addItem(display::make<Item>("Новая игра",
                                [] { Main::Instance->setState(display::make<game::GameMain>()); }));
    addItem(display::make<Item>("Выход", [] { app::System::exit(0); }));
}

} // namespace menu
