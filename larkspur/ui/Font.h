// Text fields in the game's font.
#pragma once

#include <memory>
#include <string>

#include "display/text.h"

namespace ui {

class Font {
public:
    // Family name of the font asset "assets/font.ttf".
    static std::string getFontName();
    // An auto-sizing (left), non-selectable field whose own format is the game
    // font at `size` in `color`.
    static std::shared_ptr<display::TextField> getTextField(int size = 48, int color = 0x121212);
};

} // namespace ui
