// The one-button machine: every (state, event, timers) row and the sequences a
// player actually keys.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "tank.h"

namespace {

using gk_test::blankTexture;

sf::Event keyEvent(sf::Event::EventType type) {
    sf::Event e{};
    e.type = type;
    e.key.code = sf::Keyboard::Space;
    return e;
}
const sf::Event kPress = keyEvent(sf::Event::KeyPressed);
const sf::Event kRelease = keyEvent(sf::Event::KeyReleased);

Tank freshTank() {
    Tank t;
    t.init(blankTexture(), 0, 1, 375, 225, 0, 0);
    return t;
}

struct Row {
    const char* what;
    int state;
    int released;
    float inputTimer;
    float reloadTimer;
    bool press;
    int wantState;
    int wantReleased;
    bool wantFire;
    float wantInputTimer;
    float wantReload;
};

TEST(GraniteOneButton, TableOfTransitions) {
    const Row rows[] = {
        {"idle press starts a turn", Idle, 1, 0.7f, 1, true, Turning, 0, false, 0.7f, 1},
        {"idle release does nothing", Idle, 0, 0.7f, 1, false, Idle, 0, false, 0.7f, 1},
        {"turning: first release is noted", Turning, 0, 0.7f, 1, false, Turning, 1, false, 0.7f, 1},
        {"turning: press while held does nothing", Turning, 0, 0.7f, 1, true, Turning, 0, false,
         0.7f, 1},
        {"turning: press after release opens the tap window", Turning, 1, 0.7f, 1, true, TapWindow,
         0, false, 0, 1},
        {"turning: second release does nothing", Turning, 1, 0.7f, 1, false, Turning, 1, false,
         0.7f, 1},
        {"tap window held past 0.25 s drives (press)", TapWindow, 0, 0.3f, 1, true, Driving, 0,
         false, 0.3f, 1},
        {"tap window held past 0.25 s drives (release)", TapWindow, 0, 0.3f, 1, false, Driving, 0,
         false, 0.3f, 1},
        {"tap window quick release restarts the window", TapWindow, 0, 0.1f, 1, false, TapWindow, 1,
         false, 0, 1},
        {"tap window press while held does nothing", TapWindow, 0, 0.1f, 1, true, TapWindow, 0,
         false, 0.1f, 1},
        {"tap window: released and late ends the turn", TapWindow, 1, 0.3f, 5, true, Idle, 1, false,
         0.3f, 5},
        {"double tap fires when reloaded", TapWindow, 1, 0.1f, 2.5f, true, Idle, 1, true, 0.1f, 0},
        {"double tap with reload exactly 2 does not fire", TapWindow, 1, 0.1f, 2.0f, true, Idle, 1,
         false, 0.1f, 2.0f},
        {"double tap with reload below 2 does not fire", TapWindow, 1, 0.25f, 1.0f, true, Idle, 1,
         false, 0.25f, 1.0f},
        {"tap window: second release does nothing", TapWindow, 1, 0.1f, 5, false, TapWindow, 1,
         false, 0.1f, 5},
        {"driving stops on release", Driving, 0, 0.7f, 1, false, Idle, 0, false, 0.7f, 1},
        {"driving ignores a press", Driving, 0, 0.7f, 1, true, Driving, 0, false, 0.7f, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Tank t = freshTank();
        t.state = r.state;
        t.released = r.released;
        t.inputTimer = r.inputTimer;
        t.reloadTimer = r.reloadTimer;
        bool fired = t.handleKey(r.press ? kPress : kRelease);
        EXPECT_EQ(t.state, r.wantState);
        EXPECT_EQ(t.released != 0, r.wantReleased != 0);
        EXPECT_EQ(fired, r.wantFire);
        EXPECT_FLOAT_EQ(t.inputTimer, r.wantInputTimer);
        EXPECT_FLOAT_EQ(t.reloadTimer, r.wantReload);
    }
}

TEST(GraniteOneButton, OtherEventsChangeNothing) {
    Tank t = freshTank();
    sf::Event e{};
    e.type = sf::Event::MouseMoved;
    EXPECT_FALSE(t.handleKey(e));
    EXPECT_EQ(t.state, Idle);
    EXPECT_EQ(t.turnDir, 1);
}

TEST(GraniteOneButton, FirstTurnIsCounterClockwiseAndTurnsAlternate) {
    Arena arena = gk_test::openArena();
    Tank t = freshTank();
    t.handleKey(kPress);
    EXPECT_EQ(t.turnDir, -1);
    t.update(0.1f, arena);
    EXPECT_FLOAT_EQ(t.sprite.getRotation(), 355.f);
    EXPECT_NEAR(t.dirY, -0.0871557f, 1e-5);

    // Holding and releasing keeps turning; the next press stops and a quick
    // release lets the window time out back to Idle.
    t.handleKey(kRelease);
    t.update(0.1f, arena);
    EXPECT_FLOAT_EQ(t.sprite.getRotation(), 350.f);
    t.handleKey(kPress);
    t.handleKey(kRelease);
    t.update(0.3f, arena);
    EXPECT_EQ(t.state, Idle);

    t.handleKey(kPress);
    EXPECT_EQ(t.turnDir, 1);
    EXPECT_EQ(t.state, Turning);
}

TEST(GraniteOneButton, LongPressDrivesUntilReleased) {
    Arena arena = gk_test::openArena();
    Tank t = freshTank(); // facing +x at the centre of cell (7, 4)
    t.handleKey(kPress);
    t.handleKey(kRelease);
    t.handleKey(kPress);
    t.update(0.1f, arena);
    EXPECT_EQ(t.state, TapWindow);
    t.update(0.2f, arena); // window over while held: drive
    EXPECT_EQ(t.state, Driving);
    float x0 = t.x;
    t.update(0.1f, arena);
    EXPECT_NEAR(t.x - x0, 5.f, 1e-4);
    EXPECT_FLOAT_EQ(t.sprite.getPosition().x, t.x);
    t.handleKey(kRelease);
    t.update(0.1f, arena);
    EXPECT_NEAR(t.x - x0, 5.f, 1e-4);
}

TEST(GraniteOneButton, DoubleTapFiresAtMostOncePerTwoSeconds) {
    Arena arena = gk_test::openArena();
    Tank t = freshTank();
    auto doubleTap = [&] {
        t.handleKey(kPress); // from Idle: start a turn
        t.handleKey(kRelease);
        t.handleKey(kPress); // open the window
        t.handleKey(kRelease);
        return t.handleKey(kPress);
    };
    t.update(2.05f, arena);
    EXPECT_TRUE(doubleTap());
    EXPECT_EQ(t.state, Idle);
    t.update(1.0f, arena);
    EXPECT_FALSE(doubleTap());
    EXPECT_FLOAT_EQ(t.reloadTimer, 1.0f); // a refused shot keeps the timer running
}

} // namespace
