// The one-button machine: every (state, event, timers) row and the sequences a
// player actually keys; a lost focus lets go of the keys held.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures.h"
#include "match.h"
#include "tank.h"

namespace {

using gk_test::blankTexture;
using gk_test::emptyArenaMatch;
using gk_test::QuietStdout;

// Space presses and releases for the tests that drive one Tank directly, without a Match.
sf::Event keyEvent(sf::Event::EventType type) {
    sf::Event e{};
    e.type = type;
    e.key.code = sf::Keyboard::Space;
    return e;
}
const sf::Event kPress = keyEvent(sf::Event::KeyPressed);
const sf::Event kRelease = keyEvent(sf::Event::KeyReleased);

// Player 1 facing angle 0 at (375, 225), the centre of cell (7, 4) with 50-unit cells.
Tank freshTank() {
    Tank t;
    t.init(blankTexture(), 0, 1, 375, 225, 0, 0);
    return t;
}

// One key event's before and after: the state, release flag and both timers are set, one press or
// release is handled, and the results are checked.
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
    // Read together, the rows say that a press after a noted release opens the tap window and
    // zeroes inputTimer, and that past 0.25 s a held key drives. A second press in the window
    // fires only when reloadTimer is above 2, and then zeroes it; otherwise it returns the tank to
    // Idle.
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
        // The return value says whether this one event fired a shot.
        bool fired = t.handleKey(r.press ? kPress : kRelease);
        EXPECT_EQ(t.state, r.wantState);
        // released is checked only as zero or nonzero.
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
    // A mouse move neither fires nor changes state, and leaves turnDir at its starting 1.
    EXPECT_FALSE(t.handleKey(e));
    EXPECT_EQ(t.state, Idle);
    EXPECT_EQ(t.turnDir, 1);
}

TEST(GraniteOneButton, FirstTurnIsCounterClockwiseAndTurnsAlternate) {
    Arena arena = gk_test::openArena();
    Tank t = freshTank();
    t.handleKey(kPress);
    // The first press flips turnDir from 1 to -1, so the first turn goes counter-clockwise.
    EXPECT_EQ(t.turnDir, -1);
    t.update(0.1f, arena);
    // 0.1 s turns 5 degrees, from 0 to 355, a rate of 50 degrees a second; dirY becomes -sin 5° =
    // -0.0871557.
    EXPECT_FLOAT_EQ(t.sprite.getRotation(), 355.f);
    EXPECT_NEAR(t.dirY, -0.0871557f, 1e-5);

    // Holding and releasing keeps turning; the next press stops and a quick
    // release lets the window time out back to Idle.
    t.handleKey(kRelease);
    t.update(0.1f, arena);
    EXPECT_FLOAT_EQ(t.sprite.getRotation(), 350.f);
    t.handleKey(kPress);
    t.handleKey(kRelease);
    // The press opened the tap window and the quick release restarted it. 0.3 s with the key up
    // outlasts the 0.25 s window, so the tank goes back to Idle.
    t.update(0.3f, arena);
    EXPECT_EQ(t.state, Idle);

    t.handleKey(kPress);
    // The next turn starts in the other direction.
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
    // 0.1 s of driving moves 5 units along +x, so the speed is 50 units a second.
    EXPECT_NEAR(t.x - x0, 5.f, 1e-4);
    EXPECT_FLOAT_EQ(t.sprite.getPosition().x, t.x);
    t.handleKey(kRelease);
    t.update(0.1f, arena);
    // The release stops the drive, so a further 0.1 s adds nothing.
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
    // Moves reloadTimer past 2 s so the first double tap may fire.
    t.update(2.05f, arena);
    EXPECT_TRUE(doubleTap());
    EXPECT_EQ(t.state, Idle);
    t.update(1.0f, arena);
    // The shot zeroed the timer, so 1.0 s later it is below 2 and the tap is refused.
    EXPECT_FALSE(doubleTap());
    EXPECT_FLOAT_EQ(t.reloadTimer, 1.0f); // a refused shot keeps the timer running
}

// What players key in a match: presses and releases of the keys A and L, and
// frames long enough to end a tap window.
enum Input { PressA, ReleaseA, PressL, ReleaseL, Frame };

// The same key machine, but on A or L, so two players can be keyed apart.
sf::Event keyEvent(Input in) {
    sf::Event e{};
    e.type = in == PressA || in == PressL ? sf::Event::KeyPressed : sf::Event::KeyReleased;
    e.key.code = in == PressA || in == ReleaseA ? sf::Keyboard::A : sf::Keyboard::L;
    return e;
}

void play(Match& m, const std::vector<int>& keys, const std::vector<Input>& inputs) {
    for (Input in : inputs) {
        if (in == Frame)
            m.update(0.3f);
        else
            m.handleKeyEvent(keyEvent(in), keys);
    }
}

// Compares what the keys change: each player's state, release flag, turn direction, window timer,
// position and rotation, plus the number of bullets.
void expectSameTanks(const Match& got, const Match& want) {
    for (size_t i = 0; i < want.players.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const Tank& g = got.players[i];
        const Tank& w = want.players[i];
        EXPECT_EQ(g.state, w.state);
        EXPECT_EQ(g.released, w.released);
        EXPECT_EQ(g.turnDir, w.turnDir);
        EXPECT_FLOAT_EQ(g.inputTimer, w.inputTimer);
        EXPECT_FLOAT_EQ(g.x, w.x);
        EXPECT_FLOAT_EQ(g.y, w.y);
        EXPECT_FLOAT_EQ(g.sprite.getRotation(), w.sprite.getRotation());
    }
    EXPECT_EQ(got.bullets.size(), want.bullets.size());
}

// The window losing the focus acts as a KeyReleased of each key the tanks saw
// pressed and not released, and of no other; afterwards nothing is held and
// the keys work as before.
TEST(GraniteFocusLoss, KeysHeldAreReleased) {
    const int A = sf::Keyboard::A, L = sf::Keyboard::L;
    struct Case {
        const char* what;
        std::vector<int> keys;
        std::vector<Input> before;
        std::vector<Input> releases; // what the lost focus must amount to
        int wantState1;
    };
    // In "one key for both players" A serves both tanks, yet a single ReleaseA is what the lost
    // focus must amount to.
    const Case cases[] = {
        {"driving", {A, L}, {PressA, ReleaseA, PressA, Frame}, {ReleaseA}, Idle},
        {"turning with the key down", {A, L}, {PressA}, {ReleaseA}, Turning},
        {"tap window with the key down", {A, L}, {PressA, ReleaseA, PressA}, {ReleaseA}, TapWindow},
        {"nothing held after a tap", {A, L}, {PressA, ReleaseA}, {}, Turning},
        {"only the chosen key's release seen", {A, L}, {ReleaseA}, {}, Idle},
        {"both players driving",
         {A, L},
         {PressA, PressL, ReleaseA, ReleaseL, PressA, PressL, Frame},
         {ReleaseA, ReleaseL},
         Idle},
        {"the other player let go already",
         {A, L},
         {PressA, PressL, ReleaseL},
         {ReleaseA},
         Turning},
        {"one key for both players", {A, A}, {PressA, ReleaseA, PressA, Frame}, {ReleaseA}, Idle},
    };
    // Both matches get the same keys afterwards, so any key left held or forgotten would make the
    // tanks part ways.
    const std::vector<Input> afterwards = {Frame, PressA,   ReleaseA, PressA,
                                           Frame, ReleaseA, PressL};
    // Building a Match prints each tank's start lines.
    QuietStdout quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Match lost = emptyArenaMatch(2);
        Match released = emptyArenaMatch(2);
        play(lost, c.keys, c.before);
        play(released, c.keys, c.before);
        // The lost match gets releaseHeldKeys; its twin gets the explicit releases the case lists.
        lost.releaseHeldKeys(c.keys);
        play(released, c.keys, c.releases);
        EXPECT_EQ(lost.players[0].state, c.wantState1);
        // heldKeys is emptied, so a second focus loss has nothing left to release.
        EXPECT_TRUE(lost.heldKeys.empty());
        expectSameTanks(lost, released);
        lost.releaseHeldKeys(c.keys); // lost again while paused: nothing more
        expectSameTanks(lost, released);
        play(lost, c.keys, afterwards);
        play(released, c.keys, afterwards);
        expectSameTanks(lost, released);
    }
}

// Under the pause menu the tanks see only the releases of keys they saw
// pressed: what the menu's own keys do never reaches them.
TEST(GranitePausedKeys, OnlyReleasesOfKeysHeldReachTheTanks) {
    const int A = sf::Keyboard::A, L = sf::Keyboard::L;
    struct Case {
        const char* what;
        std::vector<Input> before;
        std::vector<Input> paused; // keyed under the pause menu
        std::vector<Input> seen;   // what the tanks must have seen of it
        int wantState1;
    };
    // A press or a whole tap under the menu belongs to the menu, and a release of a key no tank
    // holds is dropped; only the releases of held keys are passed on.
    const Case cases[] = {
        {"driving, let go", {PressA, ReleaseA, PressA, Frame}, {ReleaseA}, {ReleaseA}, Idle},
        {"turning, let go", {PressA}, {ReleaseA}, {ReleaseA}, Turning},
        {"a press is the menu's", {}, {PressA}, {}, Idle},
        {"a tap is the menu's", {}, {PressA, ReleaseA}, {}, Idle},
        {"a release of no key held", {PressA, ReleaseA}, {ReleaseA, ReleaseL}, {}, Turning},
        {"the other player's key", {PressA, PressL}, {ReleaseL}, {ReleaseL}, Turning},
    };
    const std::vector<int> keys = {A, L};
    QuietStdout quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Match paused = emptyArenaMatch(2);
        Match want = emptyArenaMatch(2);
        play(paused, keys, c.before);
        play(want, keys, c.before);
        // Only the paused match sees these inputs; want sees just the releases listed in seen,
        // through the normal handler.
        for (Input in : c.paused)
            paused.handlePausedKeyEvent(keyEvent(in), keys);
        play(want, keys, c.seen);
        EXPECT_EQ(paused.players[0].state, c.wantState1);
        expectSameTanks(paused, want);
        // heldKeys must match too: a release passed on under the pause leaves the held set as a
        // normal release does.
        EXPECT_EQ(paused.heldKeys, want.heldKeys);
    }
}

} // namespace
