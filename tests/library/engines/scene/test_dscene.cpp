// Scenes and the scene manager: load/unload rules, switches (synchronous and
// in the background with the hand-over on the main thread), the event walk,
// walks cut short by a switch, and the loading progress.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "dscene.h"

namespace {

// Written by the loader thread and the main thread alike.
std::vector<std::string> gLog;
// Guards gLog, which both the loader thread and the main thread append to.
std::mutex gLogCS;

void Note(const std::string& line) {
    std::lock_guard<std::mutex> lock(gLogCS);
    gLog.push_back(line);
}

// Each hook records "name action" in gLog, so a test can check which hooks ran and in what order;
// OnUpdate and OnLoad let a test act from inside a hook.
struct Probe : TScene {
    std::string Name;
    bool EventResult = true;
    std::function<void()> OnUpdate; // runs inside DoUpdate
    std::function<void()> OnLoad;   // runs inside DoLoad

    explicit Probe(std::string name) : Name(std::move(name)) { Init(nullptr); }
    void DoLoad() override {
        Note(Name + " load");
        if (OnLoad)
            OnLoad();
    }
    void DoUnload() override { Note(Name + " unload"); }
    void DoUpdate() override {
        Note(Name + " update");
        if (OnUpdate)
            OnUpdate();
    }
    void DoRender() override { Note(Name + " render"); }
    // The result lets a test stop the event walk at this scene.
    bool DoOnEvent(PWindowEvent) override {
        Note(Name + " event");
        return EventResult;
    }
};

using Log = std::vector<std::string>;

class Scenes : public ::testing::Test {
protected:
    // SceneManager is shared by all tests, so each starts with no active scene and no loading
    // scene.
    void SetUp() override {
        gLog.clear();
        SceneManager.FActive.clear();
        SceneManager.SetLoadingScene(nullptr, false);
    }
    // Done runs before the lists are reset, so a switch left open by a test is dealt with before
    // the next test starts.
    void TearDown() override {
        SceneManager.Done();
        SceneManager.FActive.clear();
        SceneManager.SetLoadingScene(nullptr, false);
    }
};

TEST_F(Scenes, LoadAndUnloadRunOnlyWhenTheyChangeTheState) {
    Probe a("a");
    // Unload on a scene that was never loaded must run no hook, as the log below shows.
    a.Unload(); // not loaded: nothing
    a.Load();
    EXPECT_TRUE(a.FLoaded);
    EXPECT_FALSE(a.FLoading);
    a.Load(); // loaded: nothing
    a.Unload();
    a.Unload();
    EXPECT_EQ(gLog, (Log{"a load", "a unload"}));
    a.Load();
    // Done on a loaded scene runs DoUnload, so it appears as the fourth entry.
    a.Done();
    EXPECT_FALSE(a.FLoaded);
    EXPECT_EQ(gLog, (Log{"a load", "a unload", "a load", "a unload"}));
}

TEST_F(Scenes, FLoadingIsSetOnlyWhileDoLoadRuns) {
    Probe a("a");
    bool during = false;
    // Reads FLoading from inside DoLoad, where it must be true.
    a.OnLoad = [&] { during = a.FLoading; };
    a.Load();
    EXPECT_TRUE(during);
    EXPECT_FALSE(a.FLoading);
}

TEST_F(Scenes, SynchronousSwitchUnloadsTheOldListThenLoadsTheNewScene) {
    Probe a("a"), b("b");
    SceneSwitch(&a);
    EXPECT_EQ(SceneManager.FActive, (std::vector<PScene>{&a}));
    SceneSwitch(&b);
    EXPECT_EQ(SceneManager.FActive, (std::vector<PScene>{&b}));
    // Switching to the active scene unloads it and loads it again.
    SceneSwitch(&b);
    // Each switch unloads the whole old list before loading the new scene, even when both are b.
    EXPECT_EQ(gLog, (Log{"a load", "a unload", "b load", "b unload", "b load"}));
    EXPECT_FALSE(a.FLoaded);
    EXPECT_TRUE(b.FLoaded);
}

TEST_F(Scenes, EventsGoFromTheLastSceneToTheFirstAndStopAtFalse) {
    Probe a("a"), b("b");
    PWindowEvent none = nullptr;
    SceneManager.FActive = {&a, &b};
    EXPECT_TRUE(GlobalSceneOnEvent(none));
    // The walk goes from the last scene to the first.
    EXPECT_EQ(gLog, (Log{"b event", "a event"}));
    gLog.clear();
    b.EventResult = false;
    EXPECT_FALSE(GlobalSceneOnEvent(none));
    // A false from b ends the walk before a, and the false is returned.
    EXPECT_EQ(gLog, (Log{"b event"}));
    SceneManager.FActive.clear();
    EXPECT_TRUE(GlobalSceneOnEvent(none)); // no scene: true
}

TEST_F(Scenes, WalksRunFirstToLastAndEndWhenASceneSwitches) {
    Probe a("a"), b("b"), c("c");
    SceneManager.FActive = {&a, &b};
    GlobalSceneUpdate(nullptr);
    GlobalSceneRender(nullptr);
    EXPECT_EQ(gLog, (Log{"a update", "b update", "a render", "b render"}));
    gLog.clear();
    // a switches from its update: b, no longer active, is not updated.
    a.OnUpdate = [&] { SceneSwitch(&c); };
    GlobalSceneUpdate(nullptr);
    // The switch from a's update replaces the list, so the walk stops and b never gets "b update".
    EXPECT_EQ(gLog, (Log{"a update", "c load"}));
    EXPECT_EQ(SceneManager.FActive, (std::vector<PScene>{&c}));
}

TEST_F(Scenes, BackgroundSwitchWithoutALoadingSceneRunsAtOnce) {
    Probe a("a");
    SceneManager.SwitchWithLoading(&a);
    // With no loading scene, the background switch is done before it returns and leaves FLoading
    // clear.
    EXPECT_FALSE(SceneManager.FLoading);
    EXPECT_EQ(SceneManager.FActive, (std::vector<PScene>{&a}));
    EXPECT_TRUE(a.FLoaded);
}

TEST_F(Scenes, BackgroundSwitchShowsTheLoadingSceneAndSwapsOnTheMainThread) {
    Probe loading("loading"), a("a"), b("b");
    SceneManager.SetLoadingScene(&loading, true);
    SceneSwitch(&a);
    gLog.clear();
    std::thread::id loadThread, workThread;
    bool activeDuringWork = false;
    // DoLoad of b runs on the loader thread and posts work that must run on the main thread while
    // the loading scene is still the only active one.
    b.OnLoad = [&] {
        loadThread = std::this_thread::get_id();
        SceneManager.RunOnMainThread([&] {
            workThread = std::this_thread::get_id();
            activeDuringWork = SceneManager.FActive == std::vector<PScene>{&loading};
        });
    };
    SceneManager.Switch(&b, true);
    // The loading scene is active from the moment Switch returns, shown but
    // not loaded by the switch...
    EXPECT_FALSE(loading.FLoaded);
    EXPECT_EQ(SceneManager.FActive, (std::vector<PScene>{&loading}));
    EXPECT_TRUE(SceneManager.FLoading);
    // ...and stays so, whatever the loader does, until the main thread takes over.
    EXPECT_TRUE(SceneManager.FinishSwitch(true));
    EXPECT_EQ(SceneManager.FActive, (std::vector<PScene>{&b}));
    EXPECT_FALSE(SceneManager.FLoading);
    EXPECT_FALSE(a.FLoaded);
    EXPECT_TRUE(b.FLoaded);
    // The load ran on another thread than the test's.
    EXPECT_NE(loadThread, std::this_thread::get_id());
    // The posted work ran on the test's thread, during FinishSwitch.
    EXPECT_EQ(workThread, std::this_thread::get_id());
    EXPECT_TRUE(activeDuringWork);
    // The loading scene got no load or unload entry: the manager only shows it.
    EXPECT_EQ(gLog, (Log{"a unload", "b load"}));
    EXPECT_FALSE(loading.FLoaded);
    // A second call returns false, since no switch is pending.
    EXPECT_FALSE(SceneManager.FinishSwitch(true)); // nothing left to finish
}

TEST_F(Scenes, ALoadingSceneTheProgramLoadedStaysLoadedAndIsNotLoadedAgain) {
    Probe loading("loading"), a("a");
    SceneManager.SetLoadingScene(&loading, true);
    loading.Load();
    gLog.clear();
    SceneManager.Switch(&a, true);
    SceneManager.FinishSwitch(true);
    // Only "a load" is logged: the loading scene the program loaded itself is neither unloaded nor
    // loaded again.
    EXPECT_EQ(gLog, (Log{"a load"}));
    EXPECT_TRUE(loading.FLoaded);
    EXPECT_EQ(SceneManager.FActive, (std::vector<PScene>{&a}));
}

TEST_F(Scenes, ThousandBackgroundSwitchesAlwaysEndOnTheNextScene) {
    Probe loading("loading"), a("a"), b("b");
    SceneManager.SetLoadingScene(&loading, true);
    SceneSwitch(&a);
    for (int i = 0; i < 1000; ++i) {
        // Even steps switch to b, odd steps to a; the last step, 999, ends on a.
        Probe& next = i % 2 ? a : b;
        Probe& prev = i % 2 ? b : a;
        SceneManager.Switch(&next, true);
        ASSERT_EQ(SceneManager.FActive, (std::vector<PScene>{&loading})) << "switch " << i;
        // Three ways to end a background switch, in turn: polling update and render until FLoading
        // clears, calling FinishSwitch, or leaving it to the next Switch.
        if (i % 3 == 0) {
            // The loop's way: poll from update and render until it completes.
            while (SceneManager.FLoading) {
                GlobalSceneUpdate(nullptr);
                GlobalSceneRender(nullptr);
            }
        } else if (i % 3 == 1) {
            SceneManager.FinishSwitch(true);
        } // otherwise the next Switch completes this one first
        if (i % 3 != 2) {
            ASSERT_EQ(SceneManager.FActive, (std::vector<PScene>{&next})) << "switch " << i;
            ASSERT_TRUE(next.FLoaded);
            ASSERT_FALSE(prev.FLoaded);
        }
        // The lock is needed because, when a switch is left open, the loader thread may still be
        // writing to gLog.
        std::lock_guard<std::mutex> lock(gLogCS);
        gLog.clear();
    }
    // Step 999 was finished by polling, so a is already active here.
    SceneManager.FinishSwitch(true);
    EXPECT_EQ(SceneManager.FActive, (std::vector<PScene>{&a}));
    EXPECT_TRUE(a.FLoaded);
    EXPECT_FALSE(b.FLoaded);
}

TEST_F(Scenes, LoadingProgressIsClamped) {
    struct Case {
        int32_t current, maximum, wantCurrent, wantMaximum;
        double progress;
    };
    // Current is clamped to the range 0 to maximum, and a negative maximum becomes 0; the progress
    // is current / maximum, or 0 when maximum is 0. So 150/100 gives 100 and 1.0, and 5/-1 gives
    // 0/0 and 0.0.
    const Case cases[] = {
        {50, 100, 50, 100, 0.5}, {150, 100, 100, 100, 1.0}, {-5, 100, 0, 100, 0.0},
        {5, -1, 0, 0, 0.0},      {0, 0, 0, 0, 0.0},         {3, 4, 3, 4, 0.75},
    };
    for (const Case& c : cases) {
        SceneManager.SetLoadingProgress(c.current, c.maximum);
        EXPECT_EQ(std::make_tuple(SceneManager.FLoadingProgress, SceneManager.FLoadingMaximum),
                  std::make_tuple(c.wantCurrent, c.wantMaximum))
            << c.current << "/" << c.maximum;
        EXPECT_DOUBLE_EQ(SceneManager.GetLoadingProgress(), c.progress);
    }
}

} // namespace
