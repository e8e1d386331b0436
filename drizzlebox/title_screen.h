// The title picture: green rain behind the game's name and its four-item menu.
#pragma once

#include <cstdint>

#include "rain_game.h"
#include "screen.h"

namespace drizzlebox {

constexpr int kRainColumns = 25;
constexpr int kMenuItems = 4;

class TitleScreen {
public:
    explicit TitleScreen(ProgramState& ps);

    void tick(double elapsedMs);
    void layout();
    void redraw();

    int32_t selection;
    uint32_t rain[kRows]; // bit j is column j; row 0 on top
    ScreenBuffer screen;
    bool redrawNeeded;

private:
    ProgramState* ps_;
};

} // namespace drizzlebox
