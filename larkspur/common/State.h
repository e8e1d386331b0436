// A screen: a sprite laid out on the portrait design screen that scales itself
// to the stage.
#pragma once

#include "display/display.h"

namespace common {

class State : public display::Sprite {
public:
    // The design size of every screen, set by Main before the first screen.
    static int target_width;
    static int target_height;

    void init();
    // Fits the screen to the stage: the whole height on a landscape stage
    // (centred across), the whole width otherwise.
    virtual void resize();
    virtual void keyDown(int keyCode);
    virtual void keyUp(int keyCode);
};

} // namespace common
