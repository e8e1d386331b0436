/*
 * Keeps the list of registered stages and the one current stage, and switches between them with a
 * fade through black. While a stage is current, SwitchStage only records the next one and starts a
 * fade-out. StageFrame, called once per frame, does the actual Leave and Enter once the fade has
 * ended, runs the current stage's Frame and draws the black overlay on top. It also holds the
 * input latch that a stage sets when the key or button that ended it is still down.
 */
#include "StageController.h"

#include <GL/gl.h>

#include "Program.h"

namespace amber {

namespace {
rqArray* g_stages = nullptr;
TStage* g_current = nullptr;
TStage* g_next = nullptr;
TStageFade g_fade;
bool g_latched = false;

void StartFade(uint8_t state, int8_t direction, float alpha) {
    g_fade.State = state;
    g_fade.Direction = direction;
    g_fade.Alpha = alpha;
}

void UpdateLatch() {
    if (!g_latched)
        return;
    // The latch lasts while anything is held. Once everything is up, the reset drops the pending
    // release events.
    if (rqInpPressAnyKey() || rqInpGetMouseBtnPress() != 0)
        return;
    g_latched = false;
    rqInpReset(); // the releases of what was held
}
} // namespace

void TStage::AfterConstruction() {
    if (!g_stages)
        g_stages = new rqArray;
    g_stages->Add(this);
}

void SwitchStage(TStage* stage) {
    if (g_current) {
        // While a switch is pending, later requests are ignored, so the first one wins.
        if (g_next)
            return;
        StartFade(1, +1, 0);
        g_next = stage;
        return;
    }
    // With no current stage there is nothing to leave, so the stage is entered at once and fades
    // in from full black.
    StartFade(2, -1, 1);
    if (stage) {
        g_current = stage;
        g_current->Enter();
    }
}

void StageFrame() {
    UpdateLatch();
    // The swap waits until the fade-out has ended, so the new stage is first drawn under a fully
    // opaque overlay.
    if (g_fade.State == 0 && g_next) {
        if (g_current)
            g_current->Leave();
        g_current = g_next;
        g_next = nullptr;
        StartFade(2, -1, 1);
        g_current->Enter();
    }
    if (g_current)
        g_current->Frame();
    if (g_fade.State != 0) {
        // Alpha moves by twice DeltaTime per frame in Direction's sign. The fade ends once Alpha
        // leaves the open range 0 to 1, and the overlay is still drawn on that last frame.
        g_fade.Alpha += static_cast<float>(DeltaTime * 2 * g_fade.Direction);
        if (!(g_fade.Alpha > 0) || g_fade.Alpha >= 1)
            g_fade.State = 0;
        rqGLTexDisable();
        glColor4f(0, 0, 0, g_fade.Alpha);
        glPushMatrix();
        glRectf(0, 0, ScreenWidth, ScreenHeight);
        glPopMatrix();
    }
}

void FreeStages() {
    if (g_stages) {
        // Frees every registered stage, the current one included.
        g_stages->Clear(true);
        delete g_stages;
        g_stages = nullptr;
    }
    g_current = g_next = nullptr;
    g_fade = TStageFade{};
    g_latched = false;
}

TStage* CurrentStage() {
    return g_current;
}
TStage* NextStage() {
    return g_next;
}
const TStageFade& StageFade() {
    return g_fade;
}
int32_t StageCount() {
    return g_stages ? g_stages->Count() : 0;
}

void LatchInput() {
    g_latched = true;
}
bool InputLatched() {
    return g_latched;
}

} // namespace amber
