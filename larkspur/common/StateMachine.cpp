/*
 * Runs the screen machine. init makes the layer that holds the screens. The first usable
 * ADDED_TO_STAGE takes keyboard focus and forwards the stage's key events to the current screen.
 * setState can push the current screen onto the stack. With a fade, it adds a fade-to-black
 * overlay whose completion swaps the screen and adds a fade-from-black overlay. popState re-enters
 * the top of the stack through setState without pushing.
 */
#include "common/StateMachine.h"

#include "common/Fade.h"

namespace common {

void StateMachine::init() {
    stateStack.clear();
    stateLayer = std::make_shared<display::Sprite>();
    currentState = nullptr;
    addChild(stateLayer);
    addEventListener(display::Event::ADDED_TO_STAGE,
                     [this](display::Event& e) { onAddedToStage(e); });
}

void StateMachine::onAddedToStage(display::Event&) {
    // Once only: joining the stage again must not double every key.
    if (keysInstalled_)
        return;
    // This prefers the object's own stage, then the kit's. With neither, the flag stays false so a
    // later ADDED_TO_STAGE can try again.
    display::Stage* stage = this->stage() ? this->stage() : display::Lib::stage();
    if (!stage)
        return;
    keysInstalled_ = true;
    auto self = std::static_pointer_cast<StateMachine>(shared_from_this());
    stage->setFocus(self);
    // The listeners hold the machine weakly and are registered with it as owner. Once the machine
    // is freed they do nothing.
    std::weak_ptr<StateMachine> weak = self;
    stage->addEventListener(
        display::KeyboardEvent::KEY_DOWN,
        [weak](display::Event& e) {
            if (auto m = weak.lock())
                m->onKeyDown(static_cast<display::KeyboardEvent&>(e));
        },
        weak);
    stage->addEventListener(
        display::KeyboardEvent::KEY_UP,
        [weak](display::Event& e) {
            if (auto m = weak.lock())
                m->onKeyUp(static_cast<display::KeyboardEvent&>(e));
        },
        weak);
}

void StateMachine::onKeyDown(display::KeyboardEvent& event) {
    if (currentState)
        currentState->keyDown(event.keyCode);
}

void StateMachine::onKeyUp(display::KeyboardEvent& event) {
    if (currentState)
        currentState->keyUp(event.keyCode);
}

void StateMachine::setState(std::shared_ptr<State> state, bool fade, double time, bool push) {
    // With no current screen, the first screen is swapped in directly, with no fade-out and no
    // push; a fade-in still follows when fade is set.
    if (currentState) {
        if (push)
            stateStack.push_back(currentState);
        if (fade) {
            std::weak_ptr<StateMachine> self =
                std::static_pointer_cast<StateMachine>(shared_from_this());
            // With time 1.0 this is 0.5 s to black, the swap, then 0.5 s back.
            auto overlay = display::make<Fade>(true, time * 0.5, [self, state, time, fade] {
                if (auto m = self.lock())
                    m->swap(state, time, fade);
            });
            stateLayer->addChild(overlay);
            // The swap waits for the overlay. The closure's copy of state keeps the new screen
            // alive until then.
            return;
        }
    }
    swap(state, time, fade);
}

void StateMachine::swap(const std::shared_ptr<State>& state, double time, bool fade) {
    // The old screen is removed only while it is still in the layer; the stack may keep it alive.
    if (currentState && currentState->parent() == stateLayer.get())
        stateLayer->removeChild(currentState.get());
    if (state)
        stateLayer->addChild(state);
    currentState = state;
    if (fade)
        stateLayer->addChild(display::make<Fade>(false, time * 0.5));
}

void StateMachine::popState(bool fade, double time) {
    if (stateStack.empty())
        return;
    auto state = stateStack.back();
    stateStack.pop_back();
    // push is false, so the screen being left is not pushed again.
    setState(state, fade, time, false);
}

} // namespace common
