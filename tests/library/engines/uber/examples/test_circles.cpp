// tinbell's entities without a window: Enter switches the type of the next
// copy, the swap makes it the motion of the entity, and the colour stays.
#include <gtest/gtest.h>

#include "DWinApi.h"
#include "Quor.h"
#include "circles.h"

namespace {

int32_t gNow = 0;
int32_t FakeTimer() {
    return gNow;
}

class TinbellCircles : public testing::Test {
protected:
    void SetUp() override {
        // A window object without a system window: events reach the
        // subscribers as they would from the message pump.
        if (!Eng.FWinApi->FWindow)
            Eng.FWinApi->FWindow = new TWindow(Eng.FWinApi);
        Eng.FWinApi->FWindow->FHandlers.clear();
        previous = SetTimerSource(&FakeTimer);
        gNow = 0; // cos(0) = 1: the swing is at its +100 end
        world.Init(&Eng);
        circle = static_cast<circles::TConstantCircle*>(world.Spawn(&circles::GreenType, nullptr));
    }
    void TearDown() override {
        SetTimerSource(previous);
        Eng.FWinApi->FWindow->FHandlers.clear();
    }
    bool Key(uint32_t msg, int32_t code) { return Eng.FWinApi->FWindow->WndProc(msg, code, 0); }
    // Two steps: the first writes the next copy, the second shows it.
    TVec2f Settle() {
        world.Update();
        world.Update();
        return circle->Pos;
    }

    TTimerSource previous = nullptr;
    circles::TWorld world;
    circles::TConstantCircle* circle = nullptr;
};

TEST_F(TinbellCircles, SpawnsGreenAtTheCentreAndSubscribesOnce) {
    EXPECT_EQ(circle->Pos, TVec2f(400, 300));
    EXPECT_EQ(circle->Color, TVec4f(0, 0.5f, 0, 1));
    EXPECT_EQ(circle->Radius, 200);
    EXPECT_EQ(circle->Next, circle->FContainer->Next);
    EXPECT_EQ(Eng.FWinApi->FWindow->FHandlers.size(), 1u);
}

TEST_F(TinbellCircles, EnterSwitchesTheMotionAndASecondEnterSwitchesItBack) {
    EXPECT_EQ(Settle(), TVec2f(500, 300)); // left-right
    EXPECT_TRUE(Key(256, 13));
    // Only the next copy changed type: this step still moves left-right.
    EXPECT_EQ(circle->FVmt, &circles::GreenType);
    EXPECT_EQ(circle->Next->FVmt, &circles::ConstantCircleType);
    EXPECT_EQ(Settle(), TVec2f(400, 400)); // up-down
    EXPECT_EQ(circle->FVmt, &circles::ConstantCircleType);
    EXPECT_EQ(circle->Color, TVec4f(0, 0.5f, 0, 1));

    EXPECT_TRUE(Key(256, 13));
    EXPECT_EQ(Settle(), TVec2f(500, 300));
    EXPECT_EQ(circle->FVmt, &circles::GreenType);
    EXPECT_EQ(circle->Color, TVec4f(0, 0.5f, 0, 1));
}

TEST_F(TinbellCircles, TwoEntersWithinOneStepSwitchOnce) {
    // Both kicks come from the current copy, still green: both ask for the
    // up-down type, the last request stands.
    EXPECT_TRUE(Key(256, 13));
    EXPECT_TRUE(Key(256, 13));
    EXPECT_EQ(Settle(), TVec2f(400, 400));
}

TEST_F(TinbellCircles, OnlyAKeyDownOfEnterIsHandled) {
    struct Case {
        uint32_t msg;
        int32_t code;
    };
    for (Case c : {Case{257, 13}, Case{256, 32}, Case{256, 27}, Case{513, 13}}) {
        EXPECT_FALSE(Key(c.msg, c.code)) << c.msg << " " << c.code;
        EXPECT_EQ(circle->Next->FVmt, &circles::GreenType) << c.msg << " " << c.code;
    }
}

TEST_F(TinbellCircles, TheMotionFollowsTheClock) {
    gNow = 314; // cos(3.14) is almost -1
    const TVec2f p = Settle();
    EXPECT_NEAR(p.X, 300, 0.01);
    EXPECT_EQ(p.Y, 300);
}

} // namespace
