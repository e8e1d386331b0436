// The root screen machine of the game: sizes the window from
// "assets/config.json", fixes the design size and opens the main menu.
#pragma once

#include <memory>

#include "common/StateMachine.h"

class Main : public common::StateMachine {
public:
    // The running root; menus and screens switch screens through it.
    static std::shared_ptr<Main> Instance;

    void init();
};
