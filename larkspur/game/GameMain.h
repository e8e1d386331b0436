// The game screen. For now an empty screen that keeps the menus' contract:
// it becomes `instance` when made, and Escape opens the pause menu. The track,
// the train, the key prompt and the gauge arrive with the rest of the game.
#pragma once

#include <memory>

#include "common/State.h"

namespace game {

class GameMain : public common::State {
public:
    // The game made last; the main menu offers to continue it.
    static std::shared_ptr<GameMain> instance;

    void init();
    void keyDown(int keyCode) override;
};

} // namespace game
