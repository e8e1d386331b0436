#pragma once

#include "menu/Menu.h"

namespace menu {

// The main menu: continue (once a game exists), new game, exit.
class MenuMain : public Menu {
public:
    void init();
};

} // namespace menu
