// A 400 x 300 window titled "Quor GUI demo" on the scene framework, with a
// loading scene registered, so even the first scene loads in the background.
//   Menu scene (black): the common GUI from "data/gui/style.json": label
//   "Quor GUI" at (50, 50); button "Press me" at (50, 100), 300 x 30, which
//   logs "pressed <n>"; button "Other scene" at (50, 150), 300 x 30, which
//   switches to the other scene in the background. Escape ends the program.
//   Other scene (blue): "Other" in white at (100, 50); its font is uploaded by
//   work its loader hands to the main thread. A click returns to the menu.
//   Loading scene: dark blue with the progress bar.
#include <GL/gl.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "DControl.h"
#include "DDraw.h"
#include "DGraphFont.h"
#include "dgui_common.h"
#include "dscene.h"

namespace {

std::thread::id gMainThread;

struct TMenuScene : TScene {
    TCommonLabel FLabel;
    TCommonButton FPress;
    TCommonButton FOther;
    bool FGuiInitialized = false;
    int FPresses = 0;
    PScene FOtherScene = nullptr;

    void DoLoad() override {
        SceneManager.SetLoadingProgress(0, 100);
        // The style uploads its font: GL work, so it runs on the main thread.
        SceneManager.RunOnMainThread([this] {
            if (!FGuiInitialized) {
                GuiCommon.Init();
                FLabel.Init(&GuiCommon, {50, 50}, "Quor GUI");
                FPress.Init(&GuiCommon, {50, 100}, {300, 30}, "Press me", [this](TCommonButton*) {
                    ++FPresses;
                    Eng.Log("G", "pressed " + std::to_string(FPresses));
                });
                FOther.Init(
                    &GuiCommon, {50, 150}, {300, 30}, "Other scene",
                    [this](TCommonButton*) { SceneManager.SwitchWithLoading(FOtherScene); });
                FGuiInitialized = true;
            }
            Eng.Log("G", "menu ready");
        });
        SceneManager.SetLoadingProgress(100, 100);
    }
    void DoRender() override {
        TDraw* d = Eng.FDraw;
        d->BeginRender();
        d->ClearScreen({0, 0, 0, 1});
        d->Start2D();
        d->BlendMode(BM_ALPHA);
        GuiCommon.Render();
        d->EndRender();
    }
    void DoUpdate() override {
        GuiCommon.Update();
        if (Eng.FControl->Pressed(KEY_ESC)) {
            Eng.Log("G", "bye");
            Eng.StopLoop();
        }
    }
    bool DoOnEvent(PWindowEvent event) override {
        GuiCommon.OnWindowEvent(event);
        return true;
    }
};

struct TOtherScene : TScene {
    TGraphFont FFont;
    std::atomic<bool> FLoadedOffMain{false};
    bool FReported = false;
    PScene FMenu = nullptr;

    void DoLoad() override {
        FLoadedOffMain = std::this_thread::get_id() != gMainThread;
        SceneManager.SetLoadingProgress(50, 100);
        SceneManager.RunOnMainThread([this] {
            FFont = UploadFont(Eng.FDraw, "data/font/c256.bit");
            Eng.Log("G", std::string("font uploaded on the main thread: ") +
                             (std::this_thread::get_id() == gMainThread ? "yes" : "no"));
        });
        SceneManager.SetLoadingProgress(100, 100);
        FReported = false;
    }
    void DoUnload() override {
        SceneManager.RunOnMainThread([this] {
            FreeFont(Eng.FDraw, FFont);
            FFont = TGraphFont{};
        });
    }
    void DoRender() override {
        if (!FReported) {
            FReported = true;
            Eng.Log("G", std::string("other scene shown, loaded off the main thread: ") +
                             (FLoadedOffMain ? "yes" : "no"));
        }
        TDraw* d = Eng.FDraw;
        d->BeginRender();
        d->ClearScreen({0, 0, 1, 1});
        d->Start2D();
        d->BlendMode(BM_ALPHA);
        glColor4f(1, 1, 1, 1);
        DrawText(d, FFont, {100, 50}, "Other", 0);
        d->EndRender();
    }
    bool DoOnEvent(PWindowEvent event) override {
        if (event->IsLeftClickDown())
            SceneSwitch(FMenu);
        return true;
    }
};

struct TLoadingScene : TScene {
    void DoRender() override {
        TDraw* d = Eng.FDraw;
        d->BeginRender();
        d->ClearScreen({0, 0, 0.1f, 1});
        d->Start2D();
        glColor4f(0.5f, 0.5f, 0.5f, 1);
        d->Rect(Rect2i(50, 130, 300, 40));
        const int w = int(std::nearbyint(SceneManager.GetLoadingProgress() * 300));
        d->RectFilled(Rect2i(50, 130, w, 40));
        d->EndRender();
    }
};

TLoadingScene gLoading;
TMenuScene gMenu;
TOtherScene gOther;

} // namespace

int main() {
    gMainThread = std::this_thread::get_id();
    Eng.InitDisplayMode(400, 300, QUOR_GL, 32);
    Eng.InitTitle("Quor GUI demo");
    gLoading.Init(&Eng);
    gMenu.Init(&Eng);
    gOther.Init(&Eng);
    gMenu.FOtherScene = &gOther;
    gOther.FMenu = &gMenu;
    SceneManager.SetLoadingScene(&gLoading, true);
    SceneRun(&gMenu);
    gOther.Done();
    gMenu.Done();
    gLoading.Done();
    GuiCommon.Done();
    return 0;
}
