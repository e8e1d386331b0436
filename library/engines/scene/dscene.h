// Scenes: a program is a set of scenes, a list of which is active at a time
// (rendered, updated and given events in order). Switching unloads the old
// list and loads the new scene, either at once or on a loader thread while a
// loading scene is shown. The framework installs itself as the engine's init,
// render and update callbacks (step 30 ms) and as its window event handler.
//
// Background switches: the loading scene becomes active at once; the loader
// thread runs the other scenes' Unload/Load; the main thread then runs what
// those queued with RunOnMainThread (GL work: the context belongs to the main
// thread) and only then makes the new list active, at the start of its next
// update or render.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "DWinApi.h"
#include "Quor.h"

struct TScene;
using PScene = TScene*;

struct TScene {
    TEngine FEng = nullptr;
    bool FLoaded = false;
    bool FLoading = false; // true while DoLoad runs

    virtual ~TScene() = default;

    void Init(TEngine engine);
    // DoLoad unless already loaded.
    void Load();
    // DoUnload when loaded.
    void Unload();

    virtual void DoLoad() {}
    virtual void DoUnload() {}
    virtual void DoRender() {}
    virtual void DoUpdate() {}
    virtual bool DoOnEvent(PWindowEvent) { return false; }
    // Unload, then the object ends.
    virtual void Done() { Unload(); }
};

struct TSceneManager {
    std::vector<PScene> FActive;
    std::vector<PScene> FPrev; // the list being replaced
    std::vector<PScene> FNext; // the list being loaded
    bool FLoading = false;     // a background switch is running or awaits its hand-over
    int32_t FLoadingProgress = 0;
    int32_t FLoadingMaximum = 0;
    PScene FLoadingScene = nullptr;
    bool FLoadingAsync = false;
    std::mutex FProgressCS;
    PScene FSceneOnInit = nullptr;

    TSceneManager() = default;
    TSceneManager(const TSceneManager&) = delete;
    TSceneManager& operator=(const TSceneManager&) = delete;
    ~TSceneManager();

    void Init();
    // Waits for a running background switch and completes it.
    void Done();

    // Names the first scene and runs the engine until its loop ends.
    void Run(PScene scene);
    // Replaces the active list by [scene]: synchronously (the switch is
    // complete on return), or in the background with the loading scene shown
    // meanwhile. Without a loading scene a background switch runs at once.
    // A switch asked while a background one runs first waits for that one.
    void Switch(PScene scene, bool background);
    void SwitchWithLoading(PScene scene) { Switch(scene, true); }
    void SetLoadingScene(PScene scene, bool async);
    // Unload of every scene of FPrev, then Load of every scene of FNext.
    void UnloadAndLoad();

    // Clamped: negatives become 0, current is at most maximum.
    void SetLoadingProgress(int32_t current, int32_t maximum);
    // current / maximum, 0 when maximum is 0.
    double GetLoadingProgress();

    // Main thread: when the loader has finished (or, with wait, once it has),
    // runs the queued main-thread work and makes the new list active. True
    // when a switch was completed.
    bool FinishSwitch(bool wait);
    // Work a scene's DoLoad/DoUnload needs on the main thread (GL uploads):
    // on the loader thread it is queued for the hand-over, elsewhere it runs
    // at once. Queued work runs in order before the new scenes become active.
    void RunOnMainThread(std::function<void()> work);

    // Walks of the active list (first to last; events last to first). A
    // switch made by a scene ends the walk: the old list is not touched again.
    void Render();
    void Update();
    // False as soon as a scene declines; true when all took it or none is active.
    bool OnEvent(PWindowEvent event);

    // Counts switches that changed the active list (walks compare it).
    uint32_t FSwitches = 0;

private:
    static void BackgroundUnloadAndLoad(TSceneManager* manager);

    std::thread FLoader;
    std::atomic<bool> FLoaderDone{false};
    std::mutex FQueueCS;
    std::vector<std::function<void()>> FMainQueue;
};

extern TSceneManager SceneManager;

void SceneRun(PScene scene);
void SceneSwitch(PScene scene);

// The engine callbacks of the framework.
void GlobalSceneInit(TEngine engine);
void GlobalSceneRender(TEngine engine);
void GlobalSceneUpdate(TEngine engine);
bool GlobalSceneOnEvent(PWindowEvent event);
// Installs the four on Eng (done when the program starts and again by Run).
void InstallSceneCallbacks();
