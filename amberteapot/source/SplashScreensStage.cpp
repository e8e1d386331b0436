/*
 * Shows a logo picture centred on a cleared screen until kSplashMs have passed since Enter, or
 * until any key or mouse button, then asks the stage controller to switch to the game stage. Enter
 * loads the texture and starts the clock, and Leave unloads it. Update decides when to finish, and
 * Frame runs it through TStage::Frame before drawing.
 */
#include "SplashScreensStage.h"

#include <GL/gl.h>

#include "GameStage.h"
#include "Program.h"

namespace amber {

void TSplashStage::Enter() {
    Logo = rqTextureLoad(nullptr, "data\\texture\\contestlogo.jpg", 1, 0);
    StartTime = Now();
}

void TSplashStage::Leave() {
    if (Logo)
        rqTextureUnload(Logo);
    Logo = nullptr;
}

void TSplashStage::Update() {
    if (rqInpPressAnyKey() || rqInpGetMouseBtnPress() != 0) {
        // The key or button that ends the splash is not the menu's.
        LatchInput();
        Finish();
    } else if (Now() - StartTime >= kSplashMs) {
        Finish();
    }
}

void TSplashStage::Finish() {
    StartTime = Now();
    SwitchStage(StageGame);
}

void TSplashStage::Frame() {
    TStage::Frame();
    rqGLClearScreen(1, 0, 0);
    rqGLSetOrtho();
    rqGLSetColor(0xFFFFFF, 255);
    if (!Logo)
        return;
    rqGLTexEnable(Logo);
    glPushMatrix();
    const int w = Logo->width, h = Logo->height;
    // Centring example: with ScreenHalfWidth 512 and a 300-pixel-wide logo, x = 512 - 150 = 362.
    rqGLDrawTexture(static_cast<float>(ScreenHalfWidth - w / 2),
                    static_cast<float>(ScreenHalfHeight - h / 2), Logo->width, Logo->height, 0, 0);
    glPopMatrix();
    rqGLTexDisable();
}

} // namespace amber
