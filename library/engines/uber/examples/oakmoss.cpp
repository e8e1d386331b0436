// oakmoss: one green filled circle of radius 200 at (400, 300). The world is
// drawn but never updated, so it stays where it was spawned. Escape quits.
#include "DControl.h"
#include "Quor.h"
#include "circles.h"

namespace {

// oakmoss's own two types on the circle record: placed and drawn, nothing
// more (no next copy, no subscription, no motion).
void GreenOnSpawn(uber::PBaseEntity e) {
    circles::PlaceCircle(e);
    static_cast<circles::TConstantCircle*>(e)->Color = {0, 0.5f, 0, 1};
}

constexpr uber::TEntityVmt ConstantCircleType = {
    .Parent = &uber::BaseEntityType,
    .InstanceSize = sizeof(circles::TConstantCircle),
    .Name = "TConstantCircle",
    .Done = &uber::TBaseEntity::Nop,
    .OnSpawn = &circles::PlaceCircle,
    .OnDie = &uber::TBaseEntity::Nop,
    .OnUpdate = &uber::TBaseEntity::Nop,
    .OnRender = &circles::RenderCircle,
    .OnTinbell = &uber::TBaseEntity::Nop,
};

constexpr uber::TEntityVmt GreenType = {
    .Parent = &ConstantCircleType,
    .InstanceSize = sizeof(circles::TConstantCircle),
    .Name = "TGreen",
    .Done = &uber::TBaseEntity::Nop,
    .OnSpawn = &GreenOnSpawn,
    .OnDie = &uber::TBaseEntity::Nop,
    .OnUpdate = &uber::TBaseEntity::Nop,
    .OnRender = &circles::RenderCircle,
    .OnTinbell = &uber::TBaseEntity::Nop,
};

circles::TWorld World;

void Render(TEngine engine) {
    circles::RenderFrame(engine, World);
}

void Update(TEngine engine) {
    if (engine->FControl->Pressed(KEY_ESC))
        engine->StopLoop();
}

} // namespace

int main() {
    Eng.InitDisplayMode(800, 600, QUOR_GL, 32);
    Eng.InitTitle("Quor: Circles test");
    World.Init(&Eng);
    World.Spawn(&GreenType, nullptr);
    Eng.InitRenderFunc(&Render);
    Eng.InitUpdateFunc(&Update, 30);
    Eng.Run();
    World.Done();
    return 0;
}
