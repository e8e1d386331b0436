/*
 * Builds the prompt: a three-line centred text in the game font at 72 px, placed at (50, 50) on a
 * rounded panel sized from the text.
 */
#include "game/ui/PressKey.h"

#include "display/text.h"
#include "ui/Font.h"

namespace game::ui {

void PressKey::init() {
    auto text = std::make_shared<display::TextField>();
    display::TextFormat format(::ui::Font::getFontName(), 72, 0x121212);
    format.align = display::TextFormatAlign::CENTER;
    text->setDefaultTextFormat(format);
    // Auto-sizing makes the width and height read below fit the text, so the panel is drawn only
    // after setText.
    text->setAutoSize(display::TextFieldAutoSize::LEFT);
    text->selectable = false;
    text->multiline = true;
    text->setText("Нажмите\nлюбимую клавишу\nчтобы начать");
    text->setX(50);
    text->setY(50);
    // A margin of 50 px on every side of the text.
    graphics.beginFill(0xFFFFFF, 0.8);
    graphics.drawRoundRect(0, 0, text->width() + 100, text->height() + 100, 40, 40);
    graphics.endFill();
    addChild(text);
}

} // namespace game::ui
