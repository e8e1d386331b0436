// The crash screen: "Крушение!" and two entries, a new game or the main menu.
// It keeps the empty key hooks of a screen: only the mouse leaves it.
#pragma once

#include "common/State.h"

namespace game {

class GameOver : public common::State {
public:
    void init();
};

} // namespace game
