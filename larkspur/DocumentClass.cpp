/*
 * Adds the root object to the display root and then runs Main's set-up. It then dispatches
 * ADDED_TO_STAGE itself, so the state machine installs its key listeners.
 */
#include "DocumentClass.h"

#include <stdexcept>

void DocumentClass::init() {
    auto current = display::Lib::current();
    if (!current)
        throw std::runtime_error("There is no stage to show the game on");
    current->addChild(std::static_pointer_cast<display::DisplayObject>(shared_from_this()));
    Main::init();
    display::Event added(display::Event::ADDED_TO_STAGE);
    dispatchEvent(added);
}
