// The circle entities of the examples. tinbell's circle swings up and down
// and its green one left and right; both have the same fields, so Enter can
// switch an entity from one type to the other in place. oakmoss keeps the
// same record with fewer operations of its own.
#pragma once

#include "DWinApi.h"
#include "Quor.h"
#include "dvector2f.h"
#include "dvector4f.h"
#include "uber.h"

namespace circles {

struct TConstantCircle : uber::TBaseEntity {
    TConstantCircle* Next; // the entity's next-state copy
    TVec2f Pos;
    TVec4f Color; // red, green, blue, alpha
    float Radius;

    // Enter (a key-down of code 13) kicks the entity and is handled; anything
    // else is not.
    bool OnWindowEvent(PWindowEvent event);
    // Through the type's table: switches the next copy to the other type.
    void Kick();
};

struct TConstantCircleVmt : uber::TEntityVmt {
    void (*Kick)(TConstantCircle* self) = nullptr;
};

// tinbell's two types; the green one derives from the other.
extern const TConstantCircleVmt ConstantCircleType;
extern const TConstantCircleVmt GreenType;

using TWorld = uber::TGenericWorld<TConstantCircle>;

// What both programs' circles start as: orange, radius 200, at (400, 300).
void PlaceCircle(uber::PBaseEntity e);
// The colour as the current one, then the filled circle.
void RenderCircle(uber::PBaseEntity e);
// A frame of both programs: cleared to black, pixel coordinates, the world.
void RenderFrame(TEngine engine, TWorld& world);

} // namespace circles
