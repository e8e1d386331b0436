// The stage controller's fades, the splash, and the game stage driven frame
// by frame as the engine would, on the staged data.
#include <unistd.h>

#include <climits>
#include <cmath>

#include "GameStage.h"
#include "SplashScreensStage.h"
#include "StageController.h"
#include "Texts.h"
#include "fixtures.h"

namespace amber::test {
namespace {

// ---------------------------------------------------------------------------
// Stage controller

struct Probe : TStage {
    Probe(std::vector<std::string>* calls, std::string name)
        : calls(calls), name(std::move(name)) {}
    void Enter() override { calls->push_back(name + ".enter"); }
    void Leave() override { calls->push_back(name + ".leave"); }
    void Update() override { calls->push_back(name + ".update"); }
    std::vector<std::string>* calls;
    std::string name;
};

// TearDown frees every stage so each test starts with none; Frame sets DeltaTime in seconds before
// a controller frame.
class AmberStages : public GameTest {
protected:
    void TearDown() override {
        FreeStages();
        GameTest::TearDown();
    }
    void Frame(double dt) {
        DeltaTime = dt;
        StageFrame();
    }
    std::vector<std::string> calls;
};

// With no current stage, SwitchStage enters at once and starts only the lightening fade, state 2,
// skipping the darkening.
TEST_F(AmberStages, FirstSwitchOnlyLightens) {
    Probe* a = NewStage<Probe>(&calls, "a");
    EXPECT_EQ(StageCount(), 1);
    SwitchStage(a);
    EXPECT_EQ(CurrentStage(), a);
    EXPECT_EQ(calls, std::vector<std::string>{"a.enter"});
    EXPECT_EQ(StageFade().State, 2);
    // Alpha drops 0.2 per 0.1 s, so a fade lasts 0.5 s.
    const float steps[] = {0.8f, 0.6f, 0.4f, 0.2f};
    for (float alpha : steps) {
        Frame(0.1);
        EXPECT_NEAR(StageFade().Alpha, alpha, 1e-5);
        EXPECT_EQ(StageFade().State, 2);
    }
    Frame(0.1);
    Frame(0.1);
    EXPECT_EQ(StageFade().State, 0);
    // Update runs on every frame, fade or not.
    EXPECT_EQ(calls.size(), 7u); // enter and six updates
}

TEST_F(AmberStages, FullSwitchDarkensSwapsAndLightens) {
    Probe* a = NewStage<Probe>(&calls, "a");
    Probe* b = NewStage<Probe>(&calls, "b");
    Probe* c = NewStage<Probe>(&calls, "c");
    SwitchStage(a);
    // 0.6 s is longer than the 0.5 s fade, so the fade ends in one frame.
    Frame(0.6); // a large step ends a fade at once
    EXPECT_EQ(StageFade().State, 0);
    calls.clear();
    SwitchStage(b);
    // A switch while another is queued is ignored.
    SwitchStage(c); // the first queued stage wins
    EXPECT_EQ(NextStage(), b);
    EXPECT_EQ(StageFade().State, 1);
    EXPECT_FLOAT_EQ(StageFade().Alpha, 0);
    // Five 0.1 s steps darken to the end; the current stage keeps updating and is not swapped yet.
    for (int i = 0; i < 5; ++i)
        Frame(0.1);
    EXPECT_EQ(StageFade().State, 0);
    EXPECT_EQ(CurrentStage(), a);
    // The swap happens on the next frame: a leaves, b enters and updates, and the new lightening
    // has already taken one 0.2 step.
    Frame(0.1);
    EXPECT_EQ(CurrentStage(), b);
    EXPECT_EQ(NextStage(), nullptr);
    EXPECT_EQ(StageFade().State, 2);
    EXPECT_NEAR(StageFade().Alpha, 0.8, 1e-5);
    const std::vector<std::string> expected = {"a.update", "a.update", "a.update", "a.update",
                                               "a.update", "a.leave",  "b.enter",  "b.update"};
    EXPECT_EQ(calls, expected);
}

// A switch during lightening restarts darkening from alpha 0, not from the 0.8 reached.
TEST_F(AmberStages, SwitchDuringFadeInRestartsAsFadeOut) {
    Probe* a = NewStage<Probe>(&calls, "a");
    Probe* b = NewStage<Probe>(&calls, "b");
    SwitchStage(a);
    Frame(0.1);
    SwitchStage(b);
    EXPECT_EQ(StageFade().State, 1);
    EXPECT_FLOAT_EQ(StageFade().Alpha, 0);
    EXPECT_EQ(NextStage(), b);
}

// ---------------------------------------------------------------------------
// The game on its staged data

class AmberGameStage : public GameTest {
protected:
    // The game opens its data by relative paths, so each test runs inside the staged folder and
    // TearDown returns to the old one.
    void SetUp() override {
        GameTest::SetUp();
        char buf[PATH_MAX];
        ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
        cwd_ = buf;
        ASSERT_EQ(::chdir(AMBERTEAPOT_STAGE), 0);
    }
    void TearDown() override {
        // OnEngineQuit runs only if Load did, since a test may never load.
        if (loaded_)
            OnEngineQuit();
        ASSERT_EQ(::chdir(cwd_.c_str()), 0);
        GameTest::TearDown();
    }
    void Load() {
        OnEngineInit();
        OnEngineLoad();
        loaded_ = true;
    }
    // One engine frame of `ms` milliseconds.
    void Frame(uint32_t ms = 16) {
        engine().Advance(ms);
        engine().delta = ms / 1000.0;
        OnEngineFrame();
    }
    void Frames(int n, uint32_t ms = 16) {
        for (int i = 0; i < n; ++i)
            Frame(ms);
    }
    // Loads, lets the splash time out and the menu fade in.
    TGameStage& ToMenu() {
        Load();
        Frames(250, 20);
        EXPECT_EQ(CurrentStage(), StageGame);
        return *StageGame;
    }
    // The key goes down for one frame and up for the next, since some actions fire on release.
    void TapKey(uint8_t vk) {
        engine().PressKey(vk);
        Frame();
        engine().ReleaseKey(vk);
        Frame();
    }
    // Move, press and release come in three frames, so the GUI sees the cursor arrive before the
    // button changes.
    void ClickAt(int x, int y) {
        engine().mouseX = x;
        engine().mouseY = y;
        Frame();
        engine().button = 1;
        Frame();
        engine().button = 0;
        Frame();
    }
    void ClickOn(const TGUIElement& e) { ClickAt(e.Left + e.Width / 2, e.Top + e.Height / 2); }

    std::string cwd_;
    bool loaded_ = false;
};

// Three fonts load, and "Cant find" never appears, so every sprite set and animation the game asks
// for exists.
TEST_F(AmberGameStage, StartUpLoadsTheDataInOrder) {
    Load();
    EXPECT_EQ(engine().soundLoads,
              (std::vector<std::string>{"data\\sound\\step.wav", "data\\sound\\jump.wav",
                                        "data\\sound\\land.wav", "data\\sound\\death.wav",
                                        "data\\sound\\die.wav"}));
    EXPECT_EQ(engine().textureLoads.front(), "data\\font\\default.png");
    EXPECT_EQ(engine().textureLoads.back(), "data\\texture\\contestlogo.jpg");
    EXPECT_EQ(engine().oggPlays, 1);
    EXPECT_EQ(engine().Count("Font > Load Successful"), 3);
    EXPECT_EQ(engine().Count("XML > Parsing Completed: \"data\\sprites.xml\""), 1);
    EXPECT_EQ(engine().Count("Cant find"), 0);
    EXPECT_EQ(CurrentStage(), StageSplash);
    EXPECT_EQ(StageGame->Player->AnimationSet->Name, "Flint");
    EXPECT_EQ(StageGame->Player->Width, 64);
}

TEST_F(AmberGameStage, SplashGivesWayAfterThreeSeconds) {
    Load();
    // 140 frames of 20 ms are 2.8 s, short of the splash's 3 s, so nothing is queued.
    Frames(140, 20); // 2.8 s
    EXPECT_EQ(CurrentStage(), StageSplash);
    EXPECT_EQ(NextStage(), nullptr);
    // 15 more frames reach 3.1 s and queue the game stage.
    Frames(15, 20);
    EXPECT_EQ(NextStage(), StageGame);
    // 30 more frames are 0.6 s, enough for the darkening and the swap.
    Frames(30, 20);
    EXPECT_EQ(CurrentStage(), StageGame);
    EXPECT_EQ(StageGame->Mode, ModeMenu);
    EXPECT_EQ(engine().textureUnloads, 1); // the splash picture
}

TEST_F(AmberGameStage, EscapeThatEndsTheSplashDoesNotQuitAtTheMenu) {
    Load();
    Frames(10);
    // Escape during the splash ends it early, yet its later release must not reach the menu as a
    // quit.
    engine().PressKey(27);
    Frame();
    EXPECT_EQ(NextStage(), StageGame);
    Frames(60); // held through the fade into the menu
    EXPECT_EQ(CurrentStage(), StageGame);
    EXPECT_EQ(StageGame->Mode, ModeMenu);
    engine().ReleaseKey(27);
    Frames(3);
    EXPECT_FALSE(engine().stopped);
    EXPECT_EQ(StageGame->Mode, ModeMenu);
    // holding Escape in the menu does nothing; its release ends the game
    engine().PressKey(27);
    Frames(5);
    EXPECT_FALSE(engine().stopped);
    engine().ReleaseKey(27);
    Frame();
    EXPECT_TRUE(engine().stopped);
}

TEST_F(AmberGameStage, ClickThatEndsTheSplashIsNoClickInTheMenu) {
    Load();
    Frames(10);
    // Children[1] of the menu frame is the Play button.
    const TGUIElement* play = StageGame->MenuFrame->Children[1]; // btnPlay
    engine().mouseX = play->Left + play->Width / 2;
    engine().mouseY = play->Top + play->Height / 2;
    engine().button = 1;
    // The button is held through the switch; its release over Play must not start a run.
    Frames(60);
    engine().button = 0;
    Frames(3);
    EXPECT_EQ(StageGame->Mode, ModeMenu);
}

TEST_F(AmberGameStage, MenuPlayPauseAndContinue) {
    TGameStage& g = ToMenu();
    EXPECT_TRUE(g.MenuFrame->Visible);
    EXPECT_FALSE(g.TotalsFrame->Visible);
    EXPECT_FALSE(g.RoofLabel->Visible);
    // The sprite manager is off behind the menu, so the runner does not move.
    EXPECT_FALSE(g.SpriteManager->Active);
    const float y = g.Player->Y;
    Frames(10);
    EXPECT_FLOAT_EQ(g.Player->Y, y); // the world stands still behind the menu

    TapKey('A');
    EXPECT_EQ(g.Mode, ModePlaying);
    EXPECT_FALSE(g.MenuFrame->Visible);
    EXPECT_TRUE(g.RoofLabel->Visible && g.RoofValue->Visible && g.DistanceValue->Visible);
    Frames(30);
    const float distance = g.Player->Distance;
    EXPECT_GT(distance, 0);

    // Escape during a run pauses to the menu instead of quitting.
    TapKey(27); // pause
    EXPECT_EQ(g.Mode, ModeMenu);
    EXPECT_FALSE(engine().stopped);
    const float x = g.Player->X, py = g.Player->Y;
    Frames(30);
    EXPECT_FLOAT_EQ(g.Player->X, x);
    EXPECT_FLOAT_EQ(g.Player->Y, py);
    // Play continues the paused run, so the distance does not reset.
    ClickOn(*g.MenuFrame->Children[1]); // btnPlay continues the same run
    EXPECT_EQ(g.Mode, ModePlaying);
    EXPECT_GE(g.Player->Distance, distance);
}

TEST_F(AmberGameStage, DisplayShowsRoofsAndRoundedDistanceAtTheRightEdge) {
    TGameStage& g = ToMenu();
    TapKey('A');
    g.Player->Distance = 12.5f;
    g.Player->RoofCount = 3;
    // A frame of 0 ms refreshes the display without moving the runner.
    Frame(0);
    EXPECT_EQ(g.RoofValue->Text, "3");
    // 12.5 rounds half to even, giving 12.
    EXPECT_EQ(g.DistanceValue->Text, "12"); // halves to even
    ASSERT_NE(g.DistanceValue->Font, nullptr);
    EXPECT_EQ(g.DistanceValue->Font, g.DistanceValue->Manager->Fonts.GetFontByName("digits"));
    // The distance is right-aligned 20 pixels from the 1024-pixel right edge.
    EXPECT_EQ(g.DistanceValue->Left, 1024 - FontTextWidth(*g.DistanceValue->Font, "12") - 20);
    EXPECT_EQ(g.RoofLabel->Text, texts::Roofs);
}

TEST_F(AmberGameStage, DeathShowsTheTotalsAndAKeyStartsAgain) {
    TGameStage& g = ToMenu();
    TapKey('A');
    int frames = 0;
    // The run is left alone until it ends, with a cap of 36000 frames of 16 ms.
    while (g.Mode == ModePlaying && frames < 60 * 600) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(g.Mode, ModeTotals) << "the runner never died";
    EXPECT_EQ(g.Player->State, PlayerDead);
    EXPECT_FALSE(g.Player->Visible);
    EXPECT_TRUE(g.TotalsFrame->Visible);
    EXPECT_FALSE(g.MenuFrame->Visible);
    EXPECT_FALSE(g.DistanceValue->Visible);
    EXPECT_EQ(g.TotalRoofs->Text, std::to_string(g.Player->RoofCount));
    EXPECT_EQ(g.TotalDistance->Text, FloatToText(g.Player->Distance, 2));
    // The totals show two decimals: from the '.' to the end is three characters.
    EXPECT_EQ(g.TotalDistance->Text.size() - g.TotalDistance->Text.find('.'), 3u);
    EXPECT_GE(g.Player->RoofCount, 1);
    bool blood = false;
    // Death must leave an active particle emitter whose behavior is named "blood".
    for (int i = 0; i < ParticleManager->Count(); ++i)
        if (const TParticleEmitter* e = ParticleManager->Emitter(i); e->Active && e->Behavior)
            blood = blood || e->Behavior->Name == "blood";
    EXPECT_TRUE(blood);

    // A key on the totals screen starts a new run: falling, at X 150, with the distance reset.
    TapKey('A');
    EXPECT_EQ(g.Mode, ModePlaying);
    EXPECT_EQ(g.Player->State, PlayerFalling);
    EXPECT_TRUE(g.Player->Visible);
    EXPECT_FLOAT_EQ(g.Player->X, 150);
    EXPECT_LT(g.Player->Distance, 1);
}

TEST_F(AmberGameStage, TotalsButtonsAndEscape) {
    TGameStage& g = ToMenu();
    TapKey('A');
    // Below the screen left of every roof: a path past a roof's top would land.
    g.Player->X = -200;
    g.Player->Y = 800;
    Frame();
    ASSERT_EQ(g.Mode, ModeTotals);
    TapKey(27);
    EXPECT_EQ(g.Mode, ModeMenu);
    EXPECT_FALSE(engine().stopped);
    // Play after a finished run starts a new one rather than continuing.
    ClickOn(*g.MenuFrame->Children[1]);
    EXPECT_EQ(g.Mode, ModePlaying); // a new run: the last one ended
    EXPECT_EQ(g.Player->State, PlayerFalling);
    g.Player->Y = 800;
    Frame();
    // The totals frame's last child returns to the menu.
    ClickOn(*g.TotalsFrame->Children.back()); // "Menu"
    EXPECT_EQ(g.Mode, ModeMenu);
    EXPECT_EQ(g.TotalsFrame->Children.back()->Name, "btnReplay");
}

TEST_F(AmberGameStage, LandingOnARoofOrHittingItsWall) {
    TGameStage& g = ToMenu();
    TPlayer& p = *g.Player;
    TGround& roof = *g.Level->Grounds.Roof(0);
    struct Case {
        float above; // player top above the roof top
        uint8_t state;
    };
    // `above` is the gap from the player's top to the roof's top; it lands while its feet are at
    // most half its height below the roof's top, and falls against the wall past that.
    for (Case c : {Case{p.Height - 5.0f, PlayerRunning}, Case{p.Height / 2.0f, PlayerRunning},
                   Case{p.Height / 2.0f - 1, PlayerFalling}, Case{10, PlayerFalling}}) {
        p.ResetRun();
        p.X = roof.X + 10;
        p.Y = roof.Y - c.above;
        g.CheckLanding();
        EXPECT_EQ(p.State, c.state) << c.above;
        EXPECT_EQ(p.Ground, &roof) << c.above;
    }
    // the roof just left is not tested
    p.ResetRun();
    // The roof just left is skipped, so no ground is found.
    p.LeftRoof = &roof;
    p.X = roof.X + 10;
    p.Y = roof.Y - 20;
    g.CheckLanding();
    EXPECT_EQ(p.Ground, nullptr);
}

// The first landing after a restart at fixed frame times, left alone until
// the run ends. A long frame carries the feet far past the roof's top; the
// landing is decided by that path. Short frames keep the numbers the landing
// by end position gave (frames, roofs and distance of the whole run).
TEST_F(AmberGameStage, FirstLandingAfterARestartAtAnyFrameTime) {
    TGameStage& g = ToMenu();
    TapKey('A');
    ASSERT_EQ(g.Mode, ModePlaying);
    TPlayer& p = *g.Player;
    struct Case {
        uint32_t ms;
        int landingFrame;
        int runFrames; // 0: not pinned
        int32_t roofs;
        const char* distance;
    };
    // Longer frames land in fewer frames: at 16 ms the runner lands on frame 11, at 100 ms on
    // frame 3; runFrames 0 checks only the landing.
    const Case cases[] = {
        {5, 32, 372, 2, "5.29"}, {16, 11, 207, 2, "14.77"}, {33, 6, 101, 2, "14.98"},
        {50, 4, 0, 0, nullptr},  {100, 3, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        // The same seed before each Restart gives every frame time the same level.
        SeedRandom(7);
        g.SetMode(ModePlaying);
        g.Restart();
        const TGround& first = *g.Level->Grounds.Roof(0);
        int frames = 0;
        while (!p.Ground && frames < 100) {
            Frame(c.ms);
            ++frames;
        }
        EXPECT_EQ(frames, c.landingFrame);
        EXPECT_EQ(p.Ground, &first);
        EXPECT_EQ(p.State, PlayerRunning);
        // Landing puts the feet exactly on the roof's top.
        EXPECT_FLOAT_EQ(p.Y, first.Y - p.Height); // on the roof, not in its wall
        EXPECT_EQ(p.RoofCount, 1);
        EXPECT_FLOAT_EQ(p.X, 150);
        if (!c.runFrames)
            continue;
        while (g.Mode == ModePlaying && frames < 20000) {
            Frame(c.ms);
            ++frames;
        }
        EXPECT_EQ(frames, c.runFrames);
        EXPECT_EQ(p.RoofCount, c.roofs);
        EXPECT_EQ(FloatToText(p.Distance, 2), c.distance);
    }
}

// One 100 ms step from a start set by hand, then the landing test of the
// next frame. Roof 0 is the only roof in reach.
TEST_F(AmberGameStage, LandingIsDecidedByTheRunnersPath) {
    TGameStage& g = ToMenu();
    TapKey('A');
    TPlayer& p = *g.Player;
    struct Case {
        const char* what;
        float roofX, roofY;
        float feetAbove; // feet above the roof's top at the start (negative: below)
        float fall, speed;
        bool lands;
    };
    const Case cases[] = {
        {"feet pass the top over the roof, end deep below it", 0, 500, 10, 1000, 300, true},
        {"feet pass a low roof's top and end below the screen", 0, 700, 10, 2000, 300, true},
        {"feet below the top when the wall arrives", 230, 500, -40, 100, 300, false},
        {"feet pass the top before the wall arrives", 260, 500, 10, 1000, 600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.SetMode(ModePlaying);
        g.Restart();
        TGround& roof = *g.Level->Grounds.Roof(0);
        roof.X = c.roofX;
        roof.Y = c.roofY;
        roof.Width = 920;
        roof.Height = 768 - c.roofY;
        // Every other roof is moved to X 3000, out of reach of both frames.
        for (int32_t i = 1; i < g.Level->Grounds.Count(); ++i)
            g.Level->Grounds.Roof(i)->X = 3000;
        // The feet start feetAbove over the roof's top, below it when negative.
        p.Y = c.roofY - p.Height - c.feetAbove;
        p.VerticalSpeed = c.fall;
        p.Speed = c.speed;
        // The first 100 ms step only moves the runner; the landing test of the second frame takes
        // roof 0.
        Frame(100);
        EXPECT_EQ(p.Ground, nullptr);
        ASSERT_NE(p.State, PlayerDead);
        Frame(100);
        EXPECT_EQ(p.Ground, &roof);
        EXPECT_EQ(p.RoofCount, 1);
        if (c.lands) {
            EXPECT_EQ(p.State, PlayerRunning);
            EXPECT_FLOAT_EQ(p.Y, roof.Y - p.Height);
            EXPECT_FLOAT_EQ(p.X, 150);
        } else {
            EXPECT_EQ(p.State, PlayerFalling);
            // Without a landing, the runner is pinned against the wall's left side and loses its
            // speed.
            EXPECT_FLOAT_EQ(p.X, roof.X - 52); // pinned to the wall
            EXPECT_FLOAT_EQ(p.Speed, 0);
        }
    }
}

TEST_F(AmberGameStage, SoundAndMusicButtonsSwitch) {
    TGameStage& g = ToMenu();
    TGUIButton& sounds = *g.SoundsButton;
    TGUIButton& music = *g.MusicButton;
    EXPECT_EQ(sounds.Text, texts::SoundsOn);
    EXPECT_FALSE(sounds.Toggled);
    EXPECT_EQ(music.Text, texts::MusicOn);
    EXPECT_FALSE(music.Toggled);
    ClickOn(sounds);
    EXPECT_EQ(sounds.Text, texts::SoundsOff);
    EXPECT_TRUE(sounds.Toggled);
    EXPECT_FALSE(SoundOn);
    ClickOn(sounds);
    EXPECT_EQ(sounds.Text, texts::SoundsOn);
    EXPECT_TRUE(SoundOn);
    // Sounds are enabled once at load and then switched by each click.
    EXPECT_EQ(engine().soundEnables, (std::vector<bool>{true, false, true}));

    ClickOn(music);
    EXPECT_EQ(music.Text, texts::MusicOff);
    // Music off pauses the ogg stream; turning it on plays it again, so plays counts the start-up
    // play too.
    EXPECT_EQ(engine().oggPauses, 1);
    ClickOn(music);
    EXPECT_EQ(music.Text, texts::MusicOn);
    EXPECT_EQ(engine().oggPlays, 2);
    EXPECT_EQ(g.Mode, ModeMenu);
}

TEST_F(AmberGameStage, ExitButtonStopsTheEngine) {
    TGameStage& g = ToMenu();
    // The menu frame's last child is the exit button.
    ClickOn(*g.MenuFrame->Children.back());
    EXPECT_TRUE(engine().stopped);
}

} // namespace
} // namespace amber::test
