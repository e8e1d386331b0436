/*
 * Scenes load and unload behind flags, and one global manager swaps the active scene list either
 * at once or through a loader thread. Switch stores the old list in FPrev and the target in FNext.
 * A background switch shows the loading scene and starts BackgroundUnloadAndLoad; FinishSwitch
 * later joins that thread, runs the work queued by RunOnMainThread, loads or unloads the loading
 * scene itself and makes FNext active. The engine's render and update callbacks poll FinishSwitch
 * without waiting before each walk, and FSwitches lets a walk stop once a scene has switched.
 */
#include "dscene.h"

#include <algorithm>

#include "dimbeddedtree.h"

// ---------------------------------------------------------------------------
// TScene

void TScene::Init(TEngine engine) {
    FEng = engine;
    FLoaded = false;
    FLoading = false;
}

void TScene::Load() {
    if (FLoaded)
        return;
    FLoading = true;
    DoLoad();
    FLoading = false;
    // FLoaded is set only after DoLoad returns, so a second Load call skips DoLoad.
    FLoaded = true;
}

void TScene::Unload() {
    if (!FLoaded)
        return;
    DoUnload();
    FLoaded = false;
}

// ---------------------------------------------------------------------------
// TSceneManager

TSceneManager SceneManager;

namespace {

// Set on the loader thread, so RunOnMainThread knows where it is called from.
thread_local bool tOnLoader = false;

bool Contains(const std::vector<PScene>& list, PScene scene) {
    return std::find(list.begin(), list.end(), scene) != list.end();
}

} // namespace

TSceneManager::~TSceneManager() {
    Done();
}

void TSceneManager::Init() {
    FLoadingProgress = 0;
    FLoadingMaximum = 0;
}

void TSceneManager::Done() {
    FinishSwitch(true);
}

void TSceneManager::Run(PScene scene) {
    FSceneOnInit = scene;
    InstallSceneCallbacks();
    Eng.Run();
    // Nothing may still be loading when the program goes on to end its scenes.
    FinishSwitch(true);
}

void TSceneManager::SetLoadingScene(PScene scene, bool async) {
    FLoadingScene = scene;
    FLoadingAsync = async;
}

void TSceneManager::Switch(PScene scene, bool background) {
    // Joining any running loader first means FPrev and FNext are never overwritten while a loader
    // thread still reads them.
    FinishSwitch(true);
    FPrev = FActive;
    FNext.assign(1, scene);
    // With no loading scene, a background request takes the synchronous path: Switch(s, true) with
    // FLoadingScene null unloads FPrev and loads s before returning.
    if (!background || !FLoadingScene) {
        UnloadAndLoad();
        FActive = FNext;
        ++FSwitches;
        return;
    }
    // The loading scene is shown, not loaded: the program loads it when it
    // needs to. It is made active before the loader starts, so the loader's
    // end can never be overtaken by this assignment.
    FActive.assign(1, FLoadingScene);
    ++FSwitches;
    // FLoaderDone is cleared before the thread starts, so a poll can never see the previous
    // switch's true.
    FLoading = true;
    FLoaderDone.store(false, std::memory_order_relaxed);
    FLoader = std::thread(&TSceneManager::BackgroundUnloadAndLoad, this);
}

void TSceneManager::UnloadAndLoad() {
    for (PScene s : FPrev)
        if (s)
            s->Unload();
    for (PScene s : FNext)
        if (s)
            s->Load();
}

void TSceneManager::BackgroundUnloadAndLoad(TSceneManager* m) {
    // Marks this thread, so work that the scenes' DoLoad or DoUnload pass to RunOnMainThread is
    // queued and not run here.
    tOnLoader = true;
    // The loading scene is being shown: the main thread handles it at the
    // hand-over.
    for (PScene s : m->FPrev)
        if (s && s != m->FLoadingScene)
            s->Unload();
    for (PScene s : m->FNext)
        if (s && s != m->FLoadingScene)
            s->Load();
    // This release store pairs with the acquire load in FinishSwitch, so the main thread sees the
    // scenes' writes from the loader once it reads true.
    m->FLoaderDone.store(true, std::memory_order_release);
}

bool TSceneManager::FinishSwitch(bool wait) {
    if (!FLoading)
        return false;
    // Without wait it returns while the loader still runs, and the callers keep walking the
    // loading scene meanwhile.
    if (!wait && !FLoaderDone.load(std::memory_order_acquire))
        return false;
    // The thread must be joined before a later Switch assigns FLoader again, because assigning to
    // a joinable std::thread calls std::terminate.
    if (FLoader.joinable())
        FLoader.join();
    // The queue is swapped out under the lock and run outside it, so queued work may itself call
    // RunOnMainThread without blocking.
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(FQueueCS);
        work.swap(FMainQueue);
    }
    for (auto& w : work)
        w();
    // The loader skipped the loading scene, so its Unload and Load happen here on the main thread,
    // after the queued work.
    if (Contains(FPrev, FLoadingScene))
        FLoadingScene->Unload();
    if (Contains(FNext, FLoadingScene))
        FLoadingScene->Load();
    FActive = FNext;
    FLoading = false;
    // A background switch counts twice: once when the loading scene became active and once at this
    // hand-over.
    ++FSwitches;
    return true;
}

void TSceneManager::RunOnMainThread(std::function<void()> work) {
    if (!work)
        return;
    if (tOnLoader) {
        std::lock_guard<std::mutex> lock(FQueueCS);
        FMainQueue.push_back(std::move(work));
        return;
    }
    // Off the loader thread the work runs at once, on the caller's thread.
    work();
}

void TSceneManager::SetLoadingProgress(int32_t current, int32_t maximum) {
    std::lock_guard<std::mutex> lock(FProgressCS);
    // Clamping example: (7, 5) becomes 5 of 5, so progress reads 1.0; (-3, 10) becomes 0 of 10.
    // The lock is there because the loader may write while the main thread reads.
    current = std::max(current, 0);
    maximum = std::max(maximum, 0);
    if (maximum < current)
        current = maximum;
    FLoadingProgress = current;
    FLoadingMaximum = maximum;
}

double TSceneManager::GetLoadingProgress() {
    std::lock_guard<std::mutex> lock(FProgressCS);
    if (FLoadingMaximum == 0)
        return 0.0;
    return double(FLoadingProgress) / double(FLoadingMaximum);
}

void TSceneManager::Render() {
    const uint32_t switches = FSwitches;
    // The snapshot copies FActive, so a scene that switches does not disturb the loop, and the
    // FSwitches check stops the walk right after that scene.
    TWalkSnapshot<PScene> list(FActive);
    for (size_t i = 0; i < list.Count() && FSwitches == switches; ++i)
        list[i]->DoRender();
}

void TSceneManager::Update() {
    const uint32_t switches = FSwitches;
    TWalkSnapshot<PScene> list(FActive);
    for (size_t i = 0; i < list.Count() && FSwitches == switches; ++i)
        list[i]->DoUpdate();
}

bool TSceneManager::OnEvent(PWindowEvent event) {
    const uint32_t switches = FSwitches;
    TWalkSnapshot<PScene> list(FActive);
    // Events run from the last scene to the first. A declining scene ends the walk with false,
    // while a switch ends it with true.
    for (size_t i = list.Count(); i-- > 0;) {
        if (!list[i]->DoOnEvent(event))
            return false;
        if (FSwitches != switches)
            break;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Globals and engine callbacks

void SceneRun(PScene scene) {
    SceneManager.Run(scene);
}

void SceneSwitch(PScene scene) {
    SceneManager.Switch(scene, false);
}

void GlobalSceneInit(TEngine) {
    if (SceneManager.FSceneOnInit)
        SceneManager.Switch(SceneManager.FSceneOnInit, SceneManager.FLoadingScene != nullptr);
}

void GlobalSceneRender(TEngine) {
    // Polled without waiting, so the new list becomes active at the first render or update after
    // the loader ends.
    SceneManager.FinishSwitch(false);
    SceneManager.Render();
}

void GlobalSceneUpdate(TEngine) {
    SceneManager.FinishSwitch(false);
    SceneManager.Update();
}

bool GlobalSceneOnEvent(PWindowEvent event) {
    return SceneManager.OnEvent(event);
}

void InstallSceneCallbacks() {
    Eng.InitInitFunc(&GlobalSceneInit);
    Eng.InitRenderFunc(&GlobalSceneRender);
    Eng.InitUpdateFunc(&GlobalSceneUpdate, 30);
    if (Eng.FWinApi) {
        TWinApi* api = Eng.FWinApi;
        // The proxy gets the manager's handler, and FOnWindowEvent forwards each window event to
        // the proxy.
        api->FOnWindowEventProxy.OnEvent = &GlobalSceneOnEvent;
        api->FOnWindowEvent = [api](PWindowEvent event) {
            return api->FOnWindowEventProxy.Call(event);
        };
    }
}

namespace {

// At program start when the engine object already exists (its services are
// made by its constructor); otherwise Run installs them.
struct TSceneUnitStart {
    TSceneUnitStart() {
        SceneManager.Init();
        if (Eng.FWinApi)
            InstallSceneCallbacks();
    }
} gSceneUnitStart;

} // namespace
