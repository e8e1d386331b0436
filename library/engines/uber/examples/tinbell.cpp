// tinbell: one green circle swinging left and right; Enter switches the
// entity's type, and with it the motion, between left-right and up-down.
// Escape quits.
#include "DControl.h"
#include "Quor.h"
#include "circles.h"

namespace {

circles::TWorld World;

void Init(TEngine engine) {
    World.Init(engine);
    World.Spawn(&circles::GreenType, nullptr);
}

void Render(TEngine engine) {
    circles::RenderFrame(engine, World);
}

void Update(TEngine engine) {
    World.Update();
    if (engine->FControl->Pressed(KEY_ESC))
        engine->StopLoop();
}

} // namespace

int main() {
    Eng.InitDisplayMode(800, 600, QUOR_GL, 32);
    Eng.InitTitle("Quor: Tinbell test");
    Eng.InitInitFunc(&Init);
    Eng.InitRenderFunc(&Render);
    Eng.InitUpdateFunc(&Update, 30);
    Eng.Run();
    World.Done();
    return 0;
}
