#pragma once

#include "menu/Menu.h"

namespace menu {

// The pause menu over a running game: continue, new game, main menu, exit.
class PauseMenu : public Menu {
public:
    void init();
};

} // namespace menu
