// The engine's loop on a scripted clock, the path of a window event, the input
// state and the log line. No display is needed: the window object is one
// without a system window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DControl.h"
#include "DWinApi.h"
#include "Quor.h"
#include "dexception.h"
#include "win.h"

namespace {

// ---------------------------------------------------------------------------
// Scripted clock: the render callback moves it to the next time of the script.

int32_t gNow = 0;
int32_t FakeTimer() {
    return gNow;
}

struct LoopRecord {
    std::vector<int32_t> script; // clock value set by each render, in order
    size_t pass = 0;
    std::vector<int> updatesPerPass{0};
    std::vector<int32_t> fpsSeenByRender;
    std::vector<int32_t> lastUpdateAfterPass;
    int stopAtUpdate = -1; // StopLoop inside this update (counted from 0)
    int updates = 0;
};
LoopRecord* gRec = nullptr;

void RecUpdate(TEngine e) {
    ++gRec->updatesPerPass.back();
    if (gRec->updates++ == gRec->stopAtUpdate)
        e->StopLoop();
}

void RecRender(TEngine e) {
    LoopRecord& r = *gRec;
    r.fpsSeenByRender.push_back(e->FFps);
    if (r.pass < r.script.size()) {
        gNow = r.script[r.pass];
    }
    ++r.pass;
    if (r.pass >= r.script.size() && r.stopAtUpdate < 0)
        e->StopLoop();
    r.updatesPerPass.push_back(0);
}

struct LoopFixture : ::testing::Test {
    LoopRecord rec;
    TTimerSource oldTimer = nullptr;

    void SetUp() override {
        gRec = &rec;
        oldTimer = SetTimerSource(&FakeTimer);
        Eng.InitRenderFunc(&RecRender);
        Eng.InitUpdateFunc(&RecUpdate, 30);
    }
    void TearDown() override {
        SetTimerSource(oldTimer);
        gRec = nullptr;
        Eng.InitRenderFunc(nullptr);
        Eng.InitUpdateFunc(nullptr, 30);
    }
    // Runs the loop from start; updates[i] is the number of updates of pass i.
    std::vector<int> Run(int32_t start, std::vector<int32_t> script) {
        gNow = start;
        rec.script = std::move(script);
        Eng.StartLoop();
        rec.updatesPerPass.pop_back(); // the entry opened by the last render
        return rec.updatesPerPass;
    }
};

TEST_F(LoopFixture, CatchesUpEveryStepAndKeepsTheRemainder) {
    // pass 1 at 1000: nothing due; pass 2 at 1100: three steps (to 1090),
    // 10 ms left; pass 3 at 1120: exactly one interval, not due yet (strict);
    // pass 4 at 1121: one step.
    const auto updates = Run(1000, {1100, 1120, 1121, 1121});
    EXPECT_EQ(updates, (std::vector<int>{0, 3, 0, 1}));
    EXPECT_EQ(Eng.LastUpdateTime(), 1120);
}

TEST_F(LoopFixture, ALongStallIsCaughtUpInOnePass) {
    const auto updates = Run(0, {3001, 3001});
    EXPECT_EQ(updates, (std::vector<int>{0, 100}));
    EXPECT_EQ(Eng.LastUpdateTime(), 3000);
}

TEST_F(LoopFixture, StepsCarryOnAcrossTheClockWrap) {
    // The 32-bit millisecond count wraps from INT32_MAX to INT32_MIN.
    const int32_t start = INT32_MAX - 40;
    const int32_t after = static_cast<int32_t>(static_cast<uint32_t>(start) + 100u);
    const auto updates = Run(start, {after, after});
    EXPECT_EQ(updates, (std::vector<int>{0, 3}));
    EXPECT_EQ(Eng.LastUpdateTime(), static_cast<int32_t>(static_cast<uint32_t>(start) + 90u));
}

TEST_F(LoopFixture, StopInsideAnUpdateFinishesThePass) {
    win::PostMessage({nullptr, 0x400, 0, 0});
    rec.stopAtUpdate = 0; // the first of three due steps
    const auto updates = Run(0, {100, 200, 300});
    // The other two steps, the render and the message pump still ran; no
    // further pass followed.
    EXPECT_EQ(updates, (std::vector<int>{0, 3}));
    EXPECT_EQ(rec.pass, 2u);
    win::Message m;
    EXPECT_FALSE(win::PeekMessage(m));
}

TEST_F(LoopFixture, FramesPerSecondAreCountedOverEachFullSecond) {
    // 100 ms per pass: the check after render n sees 100 n; 1000 is not past a
    // second (strict), 1100 is: 11 frames. The next window starts at 1100.
    std::vector<int32_t> script;
    for (int n = 1; n <= 25; ++n)
        script.push_back(100 * n);
    Run(0, script);
    const auto& fps = rec.fpsSeenByRender;
    ASSERT_EQ(fps.size(), 25u);
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(fps[i], 0) << "render " << i;
    for (size_t i = 11; i < 22; ++i)
        EXPECT_EQ(fps[i], 11) << "render " << i;
    EXPECT_EQ(fps[22], 11); // second window: 1200 .. 2200, again 11 frames
    EXPECT_EQ(Eng.FFps, 11);
}

TEST_F(LoopFixture, StartLoopResetsTheCount) {
    Eng.FFps = 99;
    Run(0, {10});
    EXPECT_EQ(rec.fpsSeenByRender, (std::vector<int32_t>{0}));
}

TEST(QuorLoop, ANonPositiveStepIsAClearError) {
    Eng.InitUpdateFunc(nullptr, 0);
    TFatalTrap trap;
    try {
        Eng.StartLoop();
        FAIL() << "the loop ran with a step of 0";
    } catch (const EFatalError& e) {
        EXPECT_NE(e.Message().find("update interval"), std::string::npos) << e.Message();
    }
    Eng.InitUpdateFunc(nullptr, 30);
}

// ---------------------------------------------------------------------------
// Callbacks

int gCalls = 0;
void CountCall(TEngine) {
    ++gCalls;
}

TEST(QuorCallbacks, NilRenderAndUpdateMeanNothingToDo) {
    Eng.InitRenderFunc(nullptr);
    Eng.InitUpdateFunc(nullptr, 30);
    EXPECT_EQ(Eng.FRender, &OEngine::NopCallback);
    EXPECT_EQ(Eng.FUpdate, &OEngine::NopCallback);
    Eng.Render();
    Eng.Update();
    Eng.InitInitFunc(nullptr);
    EXPECT_EQ(Eng.FInit, nullptr);

    gCalls = 0;
    Eng.InitUpdateFunc(&CountCall, 30);
    Eng.InitRenderFunc(&CountCall);
    Eng.Update();
    Eng.Render();
    EXPECT_EQ(gCalls, 2);
    Eng.InitRenderFunc(nullptr);
    Eng.InitUpdateFunc(nullptr, 30);
}

// ---------------------------------------------------------------------------
// Window events

struct EventFixture : ::testing::Test {
    std::vector<std::string> order;
    TWindow* window = nullptr;
    TOnWindowEvent oldHandler;

    void SetUp() override {
        for (bool& k : Eng.FControl->FKeys)
            k = false;
        window = new TWindow(Eng.FWinApi);
        Eng.FWinApi->FWindow = window;
        oldHandler = Eng.FWinApi->FOnWindowEvent;
        Eng.FControl->Init();
    }
    void TearDown() override {
        Eng.FWinApi->FOnWindowEvent = oldHandler;
        Eng.FWinApi->FWindow = nullptr;
        delete window;
        Eng.FControl->FKeyDown = nullptr;
        for (bool& k : Eng.FControl->FKeys)
            k = false;
    }
    TOnWindowEvent Recorder(std::string name, bool result) {
        return [this, name, result](PWindowEvent e) {
            order.push_back(name +
                            (Eng.FControl->Pressed(static_cast<uint8_t>(e->Key())) ? "+" : "-"));
            return result;
        };
    }
};

TEST_F(EventFixture, InputFirstThenEngineHandlerThenSubscribersUntilOneHandles) {
    Eng.FWinApi->FOnWindowEvent = Recorder("engine", true); // its answer is ignored
    window->Subscribe(Recorder("first", false));
    window->Subscribe(Recorder("second", true));
    window->Subscribe(Recorder("third", false));

    EXPECT_TRUE(window->WndProc(256, 65, 0));
    // Each saw the key already held: the input service ran before them all.
    EXPECT_EQ(order, (std::vector<std::string>{"engine+", "first+", "second+"}));

    order.clear();
    window->Subscribe(Recorder("never", false));
    EXPECT_TRUE(window->WndProc(257, 65, 0));
    EXPECT_EQ(order, (std::vector<std::string>{"engine-", "first-", "second-"}));
}

TEST_F(EventFixture, UnhandledEventsReachEverySubscriberAndReportFalse) {
    window->Subscribe(Recorder("a", false));
    window->Subscribe(Recorder("b", false));
    EXPECT_FALSE(window->WndProc(512, 0, 0));
    EXPECT_EQ(order, (std::vector<std::string>{"a-", "b-"}));
}

TEST_F(EventFixture, AHandlerMaySubscribeAnotherWhileItRuns) {
    // Enough new subscribers to make any array grow under the running one.
    window->Subscribe([this](PWindowEvent) {
        order.push_back("adder");
        for (int i = 0; i < 64; ++i)
            window->Subscribe(Recorder("added", false));
        return false;
    });
    window->WndProc(512, 0, 0);
    ASSERT_EQ(order.size(), 65u);
    EXPECT_EQ(order.front(), "adder");
    EXPECT_EQ(order.back(), "added-");
}

int gKeyDowns = 0;
TKey gLastKey;
void OnKeyDown(TControl*, TKey key) {
    ++gKeyDowns;
    gLastKey = key;
}

TEST_F(EventFixture, KeyDownCallbackRunsOncePerKeyDown) {
    gKeyDowns = 0;
    Eng.FControl->Subscribe(&OnKeyDown);
    window->WndProc(256, 32, 0);
    window->WndProc(256, 32, 0); // auto-repeat
    window->WndProc(257, 32, 0);
    EXPECT_EQ(gKeyDowns, 2);
    EXPECT_EQ(gLastKey.Device, KD_KEYBOARD);
    EXPECT_EQ(gLastKey.Id, 32);
    EXPECT_EQ(gLastKey.Value(), 32 * 256 + 1);
}

TEST_F(EventFixture, CloseMessageStopsTheLoop) {
    Eng.FExiting = false;
    window->WndProc(16, 0, 0);
    EXPECT_TRUE(Eng.FExiting);
    Eng.FExiting = false;
}

TEST_F(EventFixture, InputStateFollowsKeysAndButtons) {
    struct Step {
        uint32_t msg;
        int32_t wParam;
        uint8_t code;
        bool held;
    };
    const Step steps[] = {
        {256, 32, 32, true},      {256, 32, 32, true}, // repeat keeps it held
        {257, 32, 32, false},     {256, 27, 27, true},    {257, 27, 27, false}, {513, 1, 1, true},
        {514, 0, 1, false},       {516, 2, 2, true},      {517, 0, 2, false},   {519, 16, 4, true},
        {520, 0, 4, false},       {258, 'a', 'a', false}, // characters are no key state
        {260, 18, 18, false},                             // nor are system keys (Alt, F10)
        {256, 0x1FF, 0xFF, true}, // only the low byte of wParam names the key
    };
    for (const Step& s : steps) {
        window->WndProc(s.msg, s.wParam, 0);
        EXPECT_EQ(Eng.FControl->Pressed(s.code), s.held)
            << "msg " << s.msg << " code " << int(s.code);
    }
    EXPECT_FALSE(Eng.FControl->Pressed(0));
    // A held key only changes with its own key-up.
    window->WndProc(256, 65, 0);
    window->WndProc(257, 66, 0);
    EXPECT_TRUE(Eng.FControl->Pressed(65));
}

TEST(QuorWindowEvent, HelpersNameTheirMessages) {
    struct Case {
        uint32_t msg;
        bool (TWindowEvent::*is)() const;
    };
    const Case cases[] = {
        {256, &TWindowEvent::IsKeyDown},         {257, &TWindowEvent::IsKeyUp},
        {513, &TWindowEvent::IsLeftClickDown},   {514, &TWindowEvent::IsLeftClickUp},
        {516, &TWindowEvent::IsRightClickDown},  {517, &TWindowEvent::IsRightClickUp},
        {519, &TWindowEvent::IsMiddleClickDown}, {520, &TWindowEvent::IsMiddleClickUp},
    };
    for (const Case& c : cases) {
        for (const Case& other : cases) {
            TWindowEvent e{nullptr, other.msg, 7, 0};
            EXPECT_EQ((e.*c.is)(), c.msg == other.msg) << c.msg << " vs " << other.msg;
        }
    }
    TWindowEvent e{nullptr, 256, 65, 0};
    EXPECT_EQ(e.Key(), 65);
}

TEST(QuorProxy, CallsThePlainFunction) {
    TOnWindowEventProxy proxy;
    TWindowEvent e{nullptr, 256, 65, 0};
    EXPECT_FALSE(proxy.Call(&e));
    proxy.OnEvent = [](PWindowEvent ev) { return ev->Key() == 65; };
    EXPECT_TRUE(proxy.Call(&e));
}

// ---------------------------------------------------------------------------
// Log line

TEST(QuorLog, TimeIsPaddedToTenDigits) {
    struct Case {
        int32_t time;
        const char* line;
    };
    const Case cases[] = {
        {12345, "0000012345 G x"},
        {0, "0000000000 G x"},
        {2147483647, "2147483647 G x"},
        {-5, "00000000-5 G x"}, // past the clock's wrap: the zeros go in front of the sign
        {-2147483647 - 1, "-2147483648 G x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatLogLine(c.time, "G", "x"), c.line);

    Eng.FLastUpdateTime = 12345;
    testing::internal::CaptureStdout();
    Eng.Log("G", "UploadTex data start");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "0000012345 G UploadTex data start\n");
}

TEST(QuorTimer, RealTimerCountsMilliseconds) {
    const int32_t t0 = GetTimer();
    win::Sleep(15);
    const auto dt =
        static_cast<int32_t>(static_cast<uint32_t>(GetTimer()) - static_cast<uint32_t>(t0));
    EXPECT_GE(dt, 14);
}

} // namespace
