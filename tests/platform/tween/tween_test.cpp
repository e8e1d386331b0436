// Tweens and timers on a hand-driven clock.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "display/display.h"
#include "tween/actuate.h"

using namespace tween;

namespace {

// Actuate keeps static state, so reset runs both before and after each test. The clock is replaced
// by one that reads now, so time moves only when a test calls at().
class TweenActuate : public ::testing::Test {
protected:
    void SetUp() override {
        Actuate::reset();
        // The lambda captures this, and TearDown's reset runs before the fixture is destroyed.
        Actuate::setClock([this] { return now; });
    }
    void TearDown() override { Actuate::reset(); }
    // Setting the time and running a single update is the only way tweens and timers advance here.
    void at(double t) {
        now = t;
        Actuate::update();
    }
    double now = 10; // tweens start at the clock's time, not at 0
};

TEST_F(TweenActuate, SineEaseInValuesAtGivenTimes) {
    auto s = std::make_shared<display::Sprite>();
    int done = 0;
    // Alpha goes from 1 to 0 over 0.5 seconds, starting at the clock's time of 10.
    Actuate::tween(s, 0.5, {{"alpha", 0}}).ease(Sine::easeIn).onComplete([&] { ++done; });
    struct P {
        double t, alpha;
    };
    // alpha = 1 - (1 - cos(k * pi / 2)), k = elapsed / 0.5
    for (P p : {P{10.0, 1.0}, P{10.125, std::cos(M_PI / 8)}, P{10.25, std::cos(M_PI / 4)},
                P{10.375, std::cos(3 * M_PI / 8)}}) {
        at(p.t);
        EXPECT_NEAR(s->alpha(), p.alpha, 1e-12) << p.t;
        EXPECT_EQ(done, 0);
    }
    at(10.6); // past the end: exactly the target, completed once
    EXPECT_EQ(s->alpha(), 0);
    EXPECT_EQ(done, 1);
    // Later updates neither run onComplete again nor keep the finished tween.
    at(11);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Actuate::activeCount(), 0u);
}

TEST_F(TweenActuate, DefaultEaseAndSeveralProperties) {
    auto s = std::make_shared<display::Sprite>();
    s->setX(100);
    Actuate::tween(s, 2, {{"x", 200}, {"rotation", 90}});
    at(11); // k = 0.5
    // No ease() was given, so Expo::easeOut is expected as the default. Each property eases from
    // its own start: x from 100 and rotation from 0.
    double e = Expo::easeOut(0.5);
    EXPECT_NEAR(s->x(), 100 + 100 * e, 1e-9);
    EXPECT_NEAR(s->rotation(), 90 * e, 1e-9);
    // A property the sprite does not have is refused when the tween is created.
    EXPECT_THROW(Actuate::tween(s, 1, {{"colour", 1}}), std::invalid_argument);
}

TEST_F(TweenActuate, OverwriteStopsTheSamePropertyOnly) {
    auto s = std::make_shared<display::Sprite>();
    std::vector<std::string> done;
    Actuate::tween(s, 1, {{"alpha", 0}}).onComplete([&] { done.push_back("first alpha"); });
    Actuate::tween(s, 1, {{"x", 50}}).onComplete([&] { done.push_back("x"); });
    at(10.5);
    double half = s->alpha();
    // Starting from 10.5, this tween takes over alpha from its current value and stops the first
    // alpha tween, whose onComplete never runs. The x tween keeps going.
    Actuate::tween(s, 1, {{"alpha", 1}}).ease(Linear::easeNone).onComplete([&] {
        done.push_back("second alpha");
    });
    at(11); // the x tween ends; the first alpha tween is gone
    EXPECT_EQ(s->x(), 50);
    // With the linear ease at k = 0.5, alpha is halfway from half to 1.
    EXPECT_NEAR(s->alpha(), half + (1 - half) * 0.5, 1e-9);
    at(11.5);
    EXPECT_EQ(s->alpha(), 1);
    EXPECT_EQ(done, (std::vector<std::string>{"x", "second alpha"}));

    // Without overwrite both run, the later one winning each frame.
    Actuate::tween(s, 1, {{"y", 10}}, false);
    Actuate::tween(s, 1, {{"y", 20}}, false);
    EXPECT_EQ(Actuate::activeCount(), 2u);
}

TEST_F(TweenActuate, TimersFireOnceAtTheirTime) {
    std::vector<double> fired;
    Actuate::timer(3).onComplete([&] { fired.push_back(now); });
    Actuate::timer(1).onComplete([&] {
        fired.push_back(now);
        // Started from a handler: counts from now, not from the earlier start.
        Actuate::timer(1).onComplete([&] { fired.push_back(now); });
    });
    // 10.999 fires nothing and 11.0 fires, so a timer is due once the clock reaches start plus
    // duration. By 20.0 nothing has fired twice.
    for (double t : {10.5, 10.999, 11.0, 11.5, 12.0, 12.999, 13.0, 20.0})
        at(t);
    EXPECT_EQ(fired, (std::vector<double>{11.0, 12.0, 13.0}));
}

TEST_F(TweenActuate, ErrorsInHandlersAndVanishedTargets) {
    auto gone = std::make_shared<display::Sprite>();
    bool goneDone = false;
    Actuate::tween(gone, 1, {{"alpha", 0}}).onComplete([&] { goneDone = true; });
    // The tween holds no strong reference, so the sprite is freed here.
    gone.reset(); // a tween does not keep its target alive
    int later = 0;
    // The message of the throwing handler goes to stderr, and the next timer due in the same
    // update still runs.
    Actuate::timer(1).onComplete([] { throw std::runtime_error("handler failed"); });
    Actuate::timer(1).onComplete([&] { ++later; });
    testing::internal::CaptureStderr();
    at(12);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("handler failed"), std::string::npos);
    EXPECT_EQ(later, 1);
    // A tween whose target is gone is dropped without running onComplete.
    EXPECT_FALSE(goneDone);
    EXPECT_EQ(Actuate::activeCount(), 0u);
}

TEST_F(TweenActuate, StopEndsWithoutCompleting) {
    auto s = std::make_shared<display::Sprite>();
    bool done = false;
    Actuate::tween(s, 1, {{"alpha", 0}}).onComplete([&] { done = true; });
    at(10.5);
    // Stopping by raw pointer leaves alpha where the 10.5 update put it.
    Actuate::stop(s.get());
    at(12);
    EXPECT_FALSE(done);
    EXPECT_GT(s->alpha(), 0);
}

} // namespace
