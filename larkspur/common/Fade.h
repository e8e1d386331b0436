// A black overlay that fades to or from black once it is on the stage, then
// removes itself and runs its callback.
#pragma once

#include <functional>

#include "display/display.h"

namespace common {

class Fade : public display::Sprite {
public:
    // toBlack: alpha 0 -> 1; otherwise 1 -> 0. Duration in seconds.
    void init(bool toBlack, double duration, std::function<void()> callback = {});

private:
    double target_ = 0;
    double duration_ = 0;
    std::function<void()> callback_;
};

} // namespace common
