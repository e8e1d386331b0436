/*
 * Wraps a 72 px text field whose colour follows `selected`, and an action that both onClick and
 * act run. set_alone adds or removes the item's own mouse listeners and keeps their ids, so each
 * is added only once and removed by its id.
 */
#include "menu/Item.h"

#include "ui/Font.h"

namespace menu {

void Item::init(const std::string& text, std::function<void()> fn) {
    textField = ui::Font::getTextField(72);
    textField->setText(text);
    addChild(textField);
    buttonMode = true;
    action = std::move(fn);
}

bool Item::set_selected(bool value) {
    textField->setTextColor(value ? COLOR_SELECTED : COLOR);
    selected = value;
    return value;
}

bool Item::set_alone(bool value) {
    using display::MouseEvent;
    if (value) {
        // Listening twice would mark and run twice.
        if (!overId_)
            overId_ = addEventListener(MouseEvent::MOUSE_OVER, [this](display::Event& e) {
                onMouseOver(static_cast<MouseEvent&>(e));
            });
        if (!outId_)
            outId_ = addEventListener(MouseEvent::MOUSE_OUT, [this](display::Event& e) {
                onMouseOut(static_cast<MouseEvent&>(e));
            });
        if (!clickId_)
            clickId_ = addEventListener(MouseEvent::CLICK, [this](display::Event& e) {
                onClick(static_cast<MouseEvent&>(e));
            });
    } else {
        removeEventListener(MouseEvent::MOUSE_OVER, overId_);
        removeEventListener(MouseEvent::MOUSE_OUT, outId_);
        removeEventListener(MouseEvent::CLICK, clickId_);
        // Zeroed so a later set_alone(true) registers the listeners again.
        overId_ = outId_ = clickId_ = 0;
    }
    alone = value;
    return value;
}

void Item::onMouseOver(display::MouseEvent&) {
    set_selected(true);
}
void Item::onMouseOut(display::MouseEvent&) {
    set_selected(false);
}
void Item::onClick(display::MouseEvent&) {
    // An empty action does nothing.
    if (action)
        action();
}
void Item::act() {
    if (action)
        action();
}

} // namespace menu
