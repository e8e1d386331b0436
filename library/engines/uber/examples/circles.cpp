/*
 * Two entity types share one instance layout and differ only in their function tables and colour.
 * Each circle keeps a pointer to its container's next copy. On update it writes a position that
 * swings with engine time into that copy, not into itself, and rendering draws the current copy. A
 * key-down of code 13 on the subscribed window calls Kick through the type table, which calls
 * Tinbell on the next copy with the other type's table.
 */
#include "circles.h"

#include <GL/gl.h>

#include <cmath>

#include "DDraw.h"
#include "DDrawViewer.h"

namespace circles {

namespace {

TConstantCircle* Self(uber::PBaseEntity e) {
    return static_cast<TConstantCircle*>(e);
}

float Swing(TEngine engine) {
    // The result lies in -100..100 and repeats every 2π·100 (about 628) units of Time(). At time 0
    // it gives 100, so the first orange update puts the next copy at (400, 400).
    return float(100.0 * std::cos(double(engine->Time()) / 100.0));
}

void CircleOnSpawn(uber::PBaseEntity e) {
    TConstantCircle* c = Self(e);
    // Next is read only once, at spawn, from the container's Next.
    c->Next = Self(c->FContainer->Next);
    // Bound to this copy, the current one: its slot stays put for the
    // entity's whole life, and it always carries the entity's present type.
    if (c->FEng && c->FEng->FWinApi && c->FEng->FWinApi->FWindow)
        c->FEng->FWinApi->FWindow->Subscribe([c](PWindowEvent ev) { return c->OnWindowEvent(ev); });
    PlaceCircle(c);
}

void GreenOnSpawn(uber::PBaseEntity e) {
    // The common spawn runs first and sets the orange colour through PlaceCircle, so the green
    // colour must be set after it.
    CircleOnSpawn(e);
    Self(e)->Color = {0, 0.5f, 0, 1};
}

void CircleOnUpdate(uber::PBaseEntity e) {
    TConstantCircle* c = Self(e);
    c->Next->Pos = {400, 300 + Swing(c->FEng)};
}

void GreenOnUpdate(uber::PBaseEntity e) {
    TConstantCircle* c = Self(e);
    // Green swings horizontally around (400, 300), where the orange circle swings vertically.
    c->Next->Pos = {400 + Swing(c->FEng), 300};
}

// The switch lands on the next copy and shows from the next step's swap on.
void CircleKick(TConstantCircle* c) {
    c->Next->Tinbell(&GreenType);
}

void GreenKick(TConstantCircle* c) {
    c->Next->Tinbell(&ConstantCircleType);
}

} // namespace

const TConstantCircleVmt ConstantCircleType = {
    {
        .Parent = &uber::BaseEntityType,
        .InstanceSize = sizeof(TConstantCircle),
        .Name = "TConstantCircle",
        .Done = &uber::TBaseEntity::Nop,
        .OnSpawn = &CircleOnSpawn,
        .OnDie = &uber::TBaseEntity::Nop,
        .OnUpdate = &CircleOnUpdate,
        .OnRender = &RenderCircle,
        .OnTinbell = &uber::TBaseEntity::Nop,
    },
    &CircleKick,
};

const TConstantCircleVmt GreenType = {
    {
        .Parent = &ConstantCircleType,
        .InstanceSize = sizeof(TConstantCircle),
        .Name = "TGreen",
        .Done = &uber::TBaseEntity::Nop,
        .OnSpawn = &GreenOnSpawn,
        .OnDie = &uber::TBaseEntity::Nop,
        .OnUpdate = &GreenOnUpdate,
        .OnRender = &RenderCircle,
        .OnTinbell = &uber::TBaseEntity::Nop,
    },
    &GreenKick,
};

void PlaceCircle(uber::PBaseEntity e) {
    TConstantCircle* c = Self(e);
    c->Pos = {400, 300};
    c->Color = {1, 0.5f, 0, 1};
    c->Radius = 200;
}

void RenderCircle(uber::PBaseEntity e) {
    TConstantCircle* c = Self(e);
    glColor4f(c->Color.X, c->Color.Y, c->Color.Z, c->Color.W);
    CircleFilled(c->FEng->FDraw, c->Pos, c->Radius);
}

void RenderFrame(TEngine engine, TWorld& world) {
    engine->FDraw->BeginRender();
    engine->FDraw->ClearScreen({0, 0, 0, 1});
    engine->FDraw->Start2D();
    world.Render();
    engine->FDraw->EndRender();
}

bool TConstantCircle::OnWindowEvent(PWindowEvent event) {
    // Anything but a key-down of code 13 is declined with false.
    if (!event->IsKeyDown() || event->Key() != 13)
        return false;
    Kick();
    return true;
}

void TConstantCircle::Kick() {
    // Only a circle type's table has the Kick slot.
    if (uber::InheritsFrom(FVmt, &ConstantCircleType))
        static_cast<const TConstantCircleVmt*>(FVmt)->Kick(this);
}

} // namespace circles
