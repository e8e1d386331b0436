/*
 * Builds the fade overlay: an opaque black rectangle whose alpha starts at one end. Once on the
 * stage, it tweens alpha to the other end with a sine ease-in, then removes itself from its parent
 * and runs the callback.
 */
#include "common/Fade.h"

#include "tween/actuate.h"

namespace common {

void Fade::init(bool toBlack, double duration, std::function<void()> callback) {
    callback_ = std::move(callback);
    duration_ = duration;
    // The overlay lies in the unscaled layer, so this is 1920 x 1080 stage pixels.
    graphics.beginFill(0x000000, 1);
    graphics.drawRect(0, 0, 1920, 1080);
    graphics.endFill();
    setAlpha(toBlack ? 0 : 1);
    target_ = toBlack ? 1 : 0;
    addEventListener(display::Event::ADDED_TO_STAGE, [this](display::Event&) {
        // The completion handler holds the overlay weakly. An overlay freed before its tween ends
        // skips both the removal and the callback.
        std::weak_ptr<Fade> self = std::static_pointer_cast<Fade>(shared_from_this());
        tween::Actuate::tween(std::static_pointer_cast<display::DisplayObject>(shared_from_this()),
                              duration_, {{"alpha", target_}})
            .ease(tween::Sine::easeIn)
            .onComplete([self] {
                auto f = self.lock();
                if (!f)
                    return;
                // An overlay already taken off the stage elsewhere is not removed twice, but its
                // callback still runs.
                if (f->parent())
                    f->parent()->removeChild(f.get());
                if (f->callback_)
                    f->callback_();
            });
    });
}

} // namespace common
