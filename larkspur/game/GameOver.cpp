/*
 * Builds the crash screen: a title centred at the top and two centred entries, one starting a new
 * GameMain and one opening the main menu.
 */
#include "game/GameOver.h"

#include "Main.h"
#include "game/GameMain.h"
#include "menu/Item.h"
#include "menu/MenuMain.h"
#include "ui/Font.h"

namespace game {

void GameOver::init() {
    common::State::init();
    auto title = ::ui::Font::getTextField(96, 0x121212);
    title->setText("Крушение!");
    title->setX((1080 - title->width()) / 2);
    title->setY(100);
    addChild(title);

    // The two entries stand centred around the middle line, one entry's
    // height apart.
    auto retry = display::make<menu::Item>(
        "Повторить", [] { Main::Instance->setState(display::make<GameMain>()); });
    retry->set_alone(true);
    retry->setX((1080 - retry->width()) / 2);
    // With entry height h, the retry entry spans 960 - h to 960 and the menu entry 960 + h to 960
    // + 2h.
    retry->setY(960 - retry->height());
    addChild(retry);

    auto toMenu = display::make<menu::Item>(
        "Главное меню", [] { Main::Instance->setState(display::make<menu::MenuMain>()); });
    toMenu->set_alone(true);
    toMenu->setX((1080 - toMenu->width()) / 2);
    toMenu->setY(960 + toMenu->height());
    addChild(toMenu);
}

} // namespace game
