// The screen state machine: one current screen in a layer, optional black
// fades between screens, a stack of screens to return to, and key events
// passed to the current screen.
#pragma once

#include <memory>
#include <vector>

#include "common/State.h"
#include "display/display.h"

namespace common {

class StateMachine : public display::Sprite {
public:
    std::shared_ptr<State> currentState;
    std::shared_ptr<display::Sprite> stateLayer;
    std::vector<std::shared_ptr<State>> stateStack;

    void init();

    virtual void onAddedToStage(display::Event& event);
    virtual void onKeyDown(display::KeyboardEvent& event);
    virtual void onKeyUp(display::KeyboardEvent& event);
    // `time` is the whole switch: half to black, the swap, half back.
    virtual void setState(std::shared_ptr<State> state, bool fade = true, double time = 1.0,
                          bool push = true);
    // Returns to the screen on top of the stack; does nothing when it is empty.
    virtual void popState(bool fade = true, double time = 1.0);

private:
    void swap(const std::shared_ptr<State>& state, double time, bool fade);
    bool keysInstalled_ = false;
};

} // namespace common
