/*
 * Scales screens to the stage. init listens for stage resize and fullscreen changes and fits the
 * screen once at the start. resize picks one scale for both axes from the design size.
 */
#include "common/State.h"

namespace common {

int State::target_width = 1080;
int State::target_height = 1920;

void State::init() {
    display::Stage* stage = display::Lib::stage();
    if (stage) {
        stage->scaleMode = "noScale";
        // Held weakly: a screen nobody keeps any more stops listening and is freed.
        std::weak_ptr<State> self = std::static_pointer_cast<State>(shared_from_this());
        auto onResize = [self](display::Event&) {
            // Each notification refits only this screen; nothing else is laid out here.
            if (auto s = self.lock())
                s->resize();
        };
        stage->addEventListener(display::Event::RESIZE, onResize, self);
        stage->addEventListener(display::Event::FULLSCREEN, onResize, self);
    }
    resize();
}

void State::resize() {
    display::Stage* stage = display::Lib::stage();
    if (!stage)
        return;
    int w = stage->stageWidth(), h = stage->stageHeight();
    // On a 1920 x 1080 stage: s = 1080/1920 = 0.5625, the scaled width is 607.5, and x = (1920 -
    // 607.5)/2 = 656.25.
    double s = w > h ? double(h) / target_height : double(w) / target_width;
    setScaleY(s);
    setScaleX(s);
    setX((w - s * target_width) * 0.5);
}

void State::keyDown(int) {}
void State::keyUp(int) {}

} // namespace common
