// The screen state machine: switches with and without fades, the stack, keys
// during a switch, and screens fitted to the stage.
#include <gtest/gtest.h>

#include "DefaultAssetLibrary.h"
#include "app/application.h"
#include "common/Centered.h"
#include "common/Fade.h"
#include "common/State.h"
#include "common/StateMachine.h"
#include "display/assets.h"
#include "tween/actuate.h"

namespace {

// Records key codes in the order received, to show which screen was sent each key.
struct Recorder : common::State {
    std::vector<int> downs, ups;
    void keyDown(int k) override { downs.push_back(k); }
    void keyUp(int k) override { ups.push_back(k); }
};

// Builds a 540 x 960 application whose clock reads `now`, adds a StateMachine to the current root,
// and dispatches ADDED_TO_STAGE by hand, which the machine reacts to (see
// KeyListenersInstalledOnce).
class LarkspurStateMachine : public ::testing::Test {
protected:
    void SetUp() override {
        app::Config c;
        app::WindowConfig w;
        w.width = 540;
        w.height = 960;
        c.windows = {w};
        application.create(c, {true, [this] { return now; }});
        stage = display::Lib::stagePtr();
        machine = display::make<common::StateMachine>();
        display::Lib::current()->addChild(machine);
        display::Event added(display::Event::ADDED_TO_STAGE);
        machine->dispatchEvent(added);
    }
    // Actuate is reset after each test so no tween from one test carries into the next.
    void TearDown() override { tween::Actuate::reset(); }
    void step(double dt) {
        // The clock is advanced before the frame runs, so that frame sees the whole dt pass.
        now += dt;
        application.frame();
    }
    // Counts the Fade overlays currently in the state layer.
    int fades() const {
        int n = 0;
        for (auto& c : machine->stateLayer->children())
            if (std::dynamic_pointer_cast<common::Fade>(c))
                ++n;
        return n;
    }

    double now = 0;
    app::Application application;
    std::shared_ptr<display::Stage> stage;
    std::shared_ptr<common::StateMachine> machine;
};

// The first switch shows the screen at once and lays an opaque overlay on top, which fades over
// 0.5 s and is then removed; the stack stays empty because nothing was current before.
TEST_F(LarkspurStateMachine, FirstSwitchIsImmediateThenFadesIn) {
    auto a = display::make<Recorder>();
    machine->setState(a);
    EXPECT_EQ(machine->currentState, a);
    ASSERT_EQ(machine->stateLayer->numChildren(), 2);
    EXPECT_EQ(machine->stateLayer->getChildAt(0), a);
    auto fade = machine->stateLayer->getChildAt(1);
    EXPECT_EQ(fade->alpha(), 1);
    EXPECT_NEAR(fade->width(), 1920, 1e-9); // landscape overlay in stage pixels
    EXPECT_NEAR(fade->height(), 1080, 1e-9);
    step(0.25);
    EXPECT_NEAR(fade->alpha(), 1 - (1 - std::cos(M_PI / 4)), 1e-9); // Sine.easeIn
    step(0.25);
    EXPECT_EQ(fades(), 0);
    EXPECT_TRUE(machine->stateStack.empty());
}

// Keys sent before the swap at 0.5 s (65 at 0 s, 66 at 0.3 s) reach a; 67, sent after the swap,
// reaches b; a is pushed onto the stack.
TEST_F(LarkspurStateMachine, FadedSwitchKeepsKeysOnTheOldScreenUntilTheSwap) {
    auto a = display::make<Recorder>();
    auto b = display::make<Recorder>();
    machine->setState(a, false);
    EXPECT_EQ(fades(), 0);
    machine->setState(b); // 1 s: 0.5 to black, swap, 0.5 back
    EXPECT_EQ(machine->currentState, a);
    EXPECT_EQ(fades(), 1);
    EXPECT_EQ(machine->stateLayer->getChildAt(1)->alpha(), 0);
    stage->keyDown(65);
    step(0.3);
    stage->keyDown(66);
    stage->keyUp(66);
    step(0.2); // the fade-out ends: swap, fade-in starts
    EXPECT_EQ(machine->currentState, b);
    EXPECT_EQ(b->parent(), machine->stateLayer.get());
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(fades(), 1);
    EXPECT_EQ(machine->stateLayer->getChildAt(1)->alpha(), 1);
    stage->keyDown(67);
    step(0.5);
    EXPECT_EQ(fades(), 0);
    EXPECT_EQ(a->downs, (std::vector<int>{65, 66}));
    EXPECT_EQ(a->ups, std::vector<int>{66});
    EXPECT_EQ(b->downs, std::vector<int>{67});
    EXPECT_EQ(machine->stateStack, (std::vector<std::shared_ptr<common::State>>{a}));
}

// A pop without a fade returns to a at once, takes b off the layer and pushes nothing.
TEST_F(LarkspurStateMachine, PopReturnsAtOnceWithoutPushing) {
    auto a = display::make<Recorder>();
    auto b = display::make<Recorder>();
    machine->setState(a, false);
    machine->setState(b, false);
    EXPECT_EQ(machine->stateStack.size(), 1u);
    machine->popState(false);
    EXPECT_EQ(machine->currentState, a);
    EXPECT_TRUE(machine->stateStack.empty());
    EXPECT_EQ(machine->stateLayer->numChildren(), 1);
    machine->popState(false); // nothing to return to: nothing happens
    EXPECT_EQ(machine->currentState, a);
    // Without push the screen left is not kept.
    machine->setState(b, false, 1.0, false);
    EXPECT_TRUE(machine->stateStack.empty());
}

// At 0.2 s a is still current, so switching to c pushes a a second time; b's swap comes at 0.5 s
// and c's at 0.7 s, so c is current after 0.75 s.
TEST_F(LarkspurStateMachine, SecondSwitchDuringAFadeOut) {
    auto a = display::make<Recorder>();
    auto b = display::make<Recorder>();
    auto c = display::make<Recorder>();
    machine->setState(a, false);
    machine->setState(b);
    step(0.2);
    machine->setState(c); // pushes a again, its own overlay ends 0.2 s later
    EXPECT_EQ(machine->stateStack.size(), 2u);
    step(0.35);
    EXPECT_EQ(machine->currentState, b);
    step(0.2);
    EXPECT_EQ(machine->currentState, c);
    EXPECT_EQ(b->parent(), nullptr);
    step(1);
    EXPECT_EQ(fades(), 0);
    EXPECT_EQ(machine->stateLayer->numChildren(), 1);
}

// A second ADDED_TO_STAGE leaves one key press recorded only once.
TEST_F(LarkspurStateMachine, KeyListenersInstalledOnce) {
    auto a = display::make<Recorder>();
    machine->setState(a, false);
    display::Event again(display::Event::ADDED_TO_STAGE);
    machine->dispatchEvent(again);
    stage->keyDown(32);
    EXPECT_EQ(a->downs, std::vector<int>{32});
    EXPECT_EQ(stage->focus(), machine.get());
}

TEST_F(LarkspurStateMachine, ScreensFitTheStage) {
    auto a = display::make<Recorder>();
    struct Case {
        int w, h;
        double s, x;
    };
    // 1200 x 800 gives s = 800/1920 and x = (1200 - 1080 * s) / 2 = 375; 800 x 800 gives s =
    // 800/1080 with x = 0; 1080 x 1920 gives s = 1.
    for (Case c : {Case{1200, 800, 800.0 / 1920, 375}, Case{540, 960, 0.5, 0},
                   Case{800, 800, 800.0 / 1080, 0}, Case{1080, 1920, 1, 0}}) {
        stage->setSize(c.w, c.h); // every screen listens, on the stage or not
        EXPECT_NEAR(a->scaleX(), c.s, 1e-12) << c.w << "x" << c.h;
        EXPECT_NEAR(a->scaleY(), c.s, 1e-12);
        EXPECT_NEAR(a->x(), c.x, 1e-9);
        EXPECT_EQ(a->y(), 0);
    }
    display::FullScreenEvent full(true, true);
    a->setScaleX(3);
    // A full-screen event refits too: the scale set to 3 returns to 1 for the 1080 x 1920 stage
    // left by the last case.
    stage->dispatchEvent(full);
    EXPECT_NEAR(a->scaleX(), 1, 1e-12);
}

TEST_F(LarkspurStateMachine, ForgottenScreensAreFreed) {
    std::weak_ptr<Recorder> weak;
    {
        auto a = display::make<Recorder>();
        weak = a;
        // With push off and both fades run out after 1 s, nothing keeps a once the local reference
        // goes.
        machine->setState(a, false, 1, false);
        machine->setState(display::make<Recorder>(), true, 1, false);
        step(0.5);
        step(0.5);
    }
    EXPECT_TRUE(weak.expired());
}

// One image centred on the origin, along either axis or both; every sprite of a
// path shows the same cached image, unsmoothed.
TEST(LarkspurCentered, ImageCentredOnTheOrigin) {
    // Registers a library on the stage folder so the image can be found by path; it is
    // unregistered at the end.
    display::Assets::registerLibrary("default",
                                     std::make_shared<DefaultAssetLibrary>(LARKSPUR_STAGE));
    const std::string path = "assets/s/car.png";
    auto data = display::Assets::getBitmapData(path);
    ASSERT_TRUE(data);
    double w = data->width(), h = data->height();
    ASSERT_GT(w, 1);
    struct Case {
        bool across, down;
        double x, y;
    };
    for (Case c : {Case{true, true, -w * 0.5, -h * 0.5}, Case{false, true, 0, -h * 0.5},
                   Case{true, false, -w * 0.5, 0}, Case{false, false, 0, 0}}) {
        auto sprite = display::make<common::Centered>(path, c.across, c.down);
        ASSERT_EQ(sprite->numChildren(), 1);
        EXPECT_EQ(sprite->getChildAt(0), sprite->bitmap);
        EXPECT_EQ(sprite->bitmap->bitmapData, data);
        EXPECT_FALSE(sprite->bitmap->smoothing);
        EXPECT_DOUBLE_EQ(sprite->bitmap->x(), c.x) << c.across << c.down;
        EXPECT_DOUBLE_EQ(sprite->bitmap->y(), c.y) << c.across << c.down;
    }
    // With no flags the image is centred on both axes.
    auto byDefault = display::make<common::Centered>(path);
    EXPECT_DOUBLE_EQ(byDefault->bitmap->x(), -w * 0.5);
    EXPECT_DOUBLE_EQ(byDefault->bitmap->y(), -h * 0.5);
    display::Assets::unregisterAll();
    display::Font::clearRegistry();
}

} // namespace
