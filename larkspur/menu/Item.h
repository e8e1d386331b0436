// A menu entry: a text in the game font that turns red while marked and runs
// its action when clicked.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "display/display.h"
#include "display/text.h"

namespace menu {

class Item : public display::Sprite {
public:
    static constexpr uint32_t COLOR = 0x121212;
    static constexpr uint32_t COLOR_SELECTED = 0xFE0000;

    bool selected = false;
    // Handles its own mouse events (entries outside a menu).
    bool alone = false;
    std::shared_ptr<display::TextField> textField;
    std::function<void()> action;

    void init(const std::string& text, std::function<void()> action);

    virtual bool set_alone(bool value);
    virtual bool set_selected(bool value);
    virtual void onMouseOver(display::MouseEvent& event);
    virtual void onMouseOut(display::MouseEvent& event);
    virtual void onClick(display::MouseEvent& event);
    virtual void act();

private:
    display::ListenerId overId_ = 0, outId_ = 0, clickId_ = 0;
};

} // namespace menu
