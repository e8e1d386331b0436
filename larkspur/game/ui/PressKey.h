// The key prompt: a rounded white panel asking for the key the player will
// steer with. The game fades it out once the key is chosen.
#pragma once

#include "display/display.h"

namespace game::ui {

class PressKey : public display::Sprite {
public:
    void init();
};

} // namespace game::ui
