/*
 * Builds non-selectable, left auto-sizing text fields in the font of assets/font.ttf. The font's
 * family name is looked up on every call, and the colour int is taken as its unsigned bits.
 */
#include "ui/Font.h"

#include "display/assets.h"

namespace ui {

std::string Font::getFontName() {
    return display::Assets::getFont("assets/font.ttf")->fontName;
}

std::shared_ptr<display::TextField> Font::getTextField(int size, int color) {
    auto field = std::make_shared<display::TextField>();
    display::TextFormat format(getFontName(), size, static_cast<uint32_t>(color));
    field->setTextFormat(format);
    field->selectable = false;
    field->setAutoSize(display::TextFieldAutoSize::LEFT);
    return field;
}

} // namespace ui
