// The world camera: projection, offset and zoom, with an eased move.
#pragma once

#include "Ravenquill.h"

namespace amber {

class TCamera2d {
public:
    TCamera2d() { Reset(); }
    void Reset();
    void Apply() const;
    void UpdateMove();

    float X = 0, Y = 0, Zoom = 1;
    float MoveTime = 0;
    TVec2f MoveFrom, MoveTo;
    bool Moving = false;
};

} // namespace amber
