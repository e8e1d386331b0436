// The world with a fixed frame time: the runner's physics, roof placement
// from a seeded source, the bird pool, particle bursts, the background and
// the camera.
#include <cmath>
#include <memory>

#include "Background.h"
#include "Camera2d.h"
#include "Level.h"
#include "Player.h"
#include "fixtures.h"

namespace amber::test {
namespace {

// Fixture: a sprite manager holding three animation sheets, one active runner built from the
// "Flint" sheet, and a 920 px wide roof with its top at y 400. Every test here starts from that
// state.
class AmberWorld : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The particle manager is made before the runner exists, so the bursts that state changes
        // emit, such as the landing dust, have somewhere to go.
        MakeParticles();
        manager.Create();
        struct Anim {
            const char* tag;
            int32_t from, to;
            float rate;
        };
        // Registers one sheet with square frames of `size` px in a cols x rows grid. Each Anim
        // names a frame range and the rate it plays at, and the finished set is added to
        // manager.Sprites.
        auto add = [&](const char* name, uint16_t size, uint16_t cols, uint16_t rows,
                       std::initializer_list<Anim> anims) {
            auto* set = new TSpriteAnimationSet;
            set->Name = name;
            set->FrameWidth = set->FrameHeight = size;
            set->Cols = cols;
            set->Rows = rows;
            for (const Anim& a : anims)
                set->AddAnimationRange(a.tag, a.from, a.to, a.rate);
            manager.Sprites.Add(set);
        };
        // the sheets of the game's sprite file
        add("Flint", 64, 8, 2,
            {{"run", 2, 7, 12}, {"flip", 8, 11, 16}, {"fall", 12, 13, 8}, {"superman", 14, 15, 8}});
        add("Bird", 32, 4, 2, {{"walk", 0, 3, 8}, {"eat", 4, 5, 4}, {"death", 6, 7, 8}});
        add("Splash", 64, 4, 1, {{"splash", 0, 3, 12}});
        // The runner looks its sheet up by name, so "Flint" must be registered above before this
        // line runs.
        runner = NewThing<TPlayer>(manager.GetAnimationSet("Flint"));
        manager.AddSprite(runner);
        runner->SetActive(true);
        // The roof spans x 0..920 with its top at 400, and its height of 368 takes its bottom to y
        // 768.
        roof.Create();
        roof.X = 0;
        roof.Y = 400;
        roof.Width = 920;
        roof.Height = 368;
    }

    // One frame of `seconds` for the runner alone (the clock moves too).
    void Step(float seconds) {
        // DeltaTime drives the physics, while the engine clock moves in whole rounded
        // milliseconds: 0.01 s becomes 10 ms and 0.001 s becomes 1 ms.
        DeltaTime = seconds;
        engine().Advance(static_cast<uint32_t>(std::lround(seconds * 1000)));
        runner->Update();
    }
    // Stands the runner at x 150 with its bottom edge on the roof top (400 - Height) and attaches
    // the roof as ground. ResetRun runs first, so attaching counts as a landing from falling, as
    // the landing and sound tests show.
    void StandOnRoof() {
        runner->ResetRun();
        runner->X = 150;
        runner->Y = roof.Y - runner->Height;
        runner->SetState(PlayerRunning);
        runner->SetGround(&roof);
    }

    TSpriteManager manager;
    TPlayer* runner = nullptr;
    TGround roof;
};

TEST_F(AmberWorld, JumpHeightDependsOnHoldingTheKey) {
    // Returns the peak of one jump: the resting Y minus the smallest Y seen, because Y grows
    // downward. With hold true, Jump is called again every frame while rising.
    auto peak = [&](bool hold) {
        StandOnRoof();
        // One ordinary running step first, so the resting Y is read from a normal frame before the
        // jump starts.
        Step(0.01f);
        const float ground = runner->Y;
        runner->Jump();
        EXPECT_EQ(runner->State, PlayerJumping);
        EXPECT_EQ(runner->Ground, nullptr);
        float top = ground;
        // The loop ends once the runner leaves the jumping state. The 200-frame cap (2 s) stops a
        // runner that never peaks from hanging the test.
        for (int i = 0; i < 200 && runner->State == PlayerJumping; ++i) {
            if (hold)
                runner->Jump();
            Step(0.01f);
            top = std::min(top, runner->Y);
        }
        EXPECT_EQ(runner->State, PlayerGliding); // past the top of the jump
        return ground - top;
    };
    // 350 px/s against 2000 px/s^2: about 350^2 / 4000 = 30.6 px
    EXPECT_NEAR(peak(false), 30.6, 2.0);
    // holding adds 1350 px/s^2: 350^2 / (2 x 650) = 94 px
    EXPECT_NEAR(peak(true), 94.2, 4.0);
}

TEST_F(AmberWorld, RunningAcceleratesWithADecayingAcceleration) {
    StandOnRoof();
    // A very wide roof keeps the runner on it for the 63.8 s of steps below.
    roof.Width = 100000;
    for (int i = 0; i < 280; ++i)
        Step(0.01f);
    EXPECT_NEAR(runner->Acceleration, 125, 3); // about halved after 2.8 s
    // 100 + 125 x 2.8 = 450 is a lower bound, because the acceleration only fell to about 125 over
    // those 2.8 s.
    EXPECT_GT(runner->Speed, 100 + 125 * 2.8);
    for (int i = 0; i < 6000; ++i)
        Step(0.01f);
    EXPECT_FLOAT_EQ(runner->Acceleration, 5.5f);
    const float speed = runner->Speed;
    // One 1 s step shows the speed growing by acceleration x DeltaTime, 5.5 x 1 = 5.5, once the
    // acceleration sits at its floor.
    Step(1.0f);
    EXPECT_NEAR(runner->Speed, speed + 5.5f, 0.01f);
    // the distance counts player widths
    EXPECT_GT(runner->Distance, 0);
}

TEST_F(AmberWorld, RunningOffTheRoofEndFallsAndDiesBelowTheScreen) {
    StandOnRoof();
    // the roof ends 79 px before the runner's right edge: still standing
    roof.X = runner->X + runner->Width - 79 - roof.Width;
    // Steps of 1 ms move the runner only a fraction of a pixel, so its own motion barely changes
    // the overhang being tested.
    Step(0.001f);
    EXPECT_EQ(runner->State, PlayerRunning);
    // Two more pixels make the overhang 81, past the point where the runner loses its footing.
    roof.X -= 2;
    Step(0.001f);
    EXPECT_EQ(runner->State, PlayerFalling);
    // LeftRoof keeps the roof just left while Ground is cleared.
    EXPECT_EQ(runner->LeftRoof, &roof);
    EXPECT_EQ(runner->Ground, nullptr);
    // A fall starts downward at 350, the same size as the jump's starting speed.
    EXPECT_FLOAT_EQ(runner->VerticalSpeed, 350);
    int frames = 0;
    // Falls until dead, capped at 1000 frames (10 s). Death is expected only once Y has passed
    // 768.
    while (runner->State != PlayerDead && frames < 1000) {
        Step(0.01f);
        ++frames;
    }
    EXPECT_EQ(runner->State, PlayerDead);
    EXPECT_GT(runner->Y, 768);
    const float distance = runner->Distance;
    Step(0.5f);
    EXPECT_FLOAT_EQ(runner->Distance, distance); // the dead run no further
}

TEST_F(AmberWorld, WallHitPinsTheRunnerAndCountsTheRoof) {
    runner->ResetRun();
    EXPECT_EQ(runner->RoofCount, 0);
    runner->SetState(PlayerGliding);
    // SetGround while gliding counts a new roof and sets up the wall case, which the next step
    // resolves.
    runner->SetGround(&roof); // what the landing test does for a wall
    EXPECT_EQ(runner->RoofCount, 1);
    runner->Speed = 300;
    Step(0.01f);
    // The step pins X at roof.X - 52, zeroes the speed and turns the runner to falling.
    EXPECT_FLOAT_EQ(runner->X, roof.X - 52);
    EXPECT_FLOAT_EQ(runner->Speed, 0);
    EXPECT_EQ(runner->State, PlayerFalling);
    // a later run counts its first roof even when it is the same object
    runner->ResetRun();
    runner->SetGround(&roof);
    // ResetRun clears the count and what was last counted, so attaching the same roof again makes
    // the count 1.
    EXPECT_EQ(runner->RoofCount, 1);
}

TEST_F(AmberWorld, LandingPlaysTheFlipOnceThenRuns) {
    StandOnRoof(); // from falling: the landing flip
    // Attaching ground from falling starts the flip, played once, without the step-up bob.
    EXPECT_TRUE(runner->LandingFlip);
    EXPECT_FALSE(runner->StepUp);
    EXPECT_EQ(runner->Animation->Tag, "flip");
    EXPECT_TRUE(runner->PlayOnce);
    const size_t bursts = ParticleManager->Count();
    EXPECT_EQ(bursts, 1u); // dust on landing
    // The flip is 4 frames (8..11) at 16 per second, which is 0.25 s, so 0.3 s lets it finish and
    // hand over to the looping run.
    for (int i = 0; i < 30; ++i)
        Step(0.01f);
    EXPECT_FALSE(runner->LandingFlip);
    EXPECT_EQ(runner->Animation->Tag, "run");
    EXPECT_FALSE(runner->PlayOnce);
    // steps: the runner bobs every two run frames and kicks up dust
    bool up = false, down = false;
    // 0.6 s of running at 12 frames per second covers about 7 run frames, so both a raised Y and a
    // resting Y must appear.
    for (int i = 0; i < 60; ++i) {
        Step(0.01f);
        up = up || runner->Y < roof.Y - runner->Height;
        down = down || runner->Y == roof.Y - runner->Height;
    }
    EXPECT_TRUE(up);
    EXPECT_TRUE(down);
    EXPECT_GT(ParticleManager->Count(), 1);
}

TEST_F(AmberWorld, StateChangesReportAndPlayTheirSounds) {
    // Distinct ids let the sound log show which event played which sound.
    SndLand = 11;
    SndJump = 12;
    SndDeath = 13;
    std::vector<int> states;
    runner->OnStateChange = [&](TPlayer&, uint8_t s) { states.push_back(s); };
    StandOnRoof();
    runner->Jump();
    runner->SetState(PlayerDead);
    // Setting the same state twice reports and plays it only once.
    runner->SetState(PlayerDead);
    // Falling and Running come from StandOnRoof, Jumping from Jump. Falling plays no sound, so
    // only land, jump and death are logged.
    EXPECT_EQ(states, (std::vector<int>{PlayerFalling, PlayerRunning, PlayerJumping, PlayerDead}));
    EXPECT_EQ(engine().soundPlays, (std::vector<uint16_t>{11, 12, 13}));
}

// ---------------------------------------------------------------------------
// Roofs

TEST_F(AmberWorld, RoofsFromASeededSourceFollowThePlacementRules) {
    TGrounds grounds;
    // The checks below tie 92 to the width step, 718 to the lowest top, 100 to the largest rise
    // and 153.6 to the highest top a rise may reach.
    grounds.Create(3, 92, 128, 768 - 50, 100, 768 / 5.0f);
    // each placement with the roof placed before it, as it stood then
    struct Placement {
        TGround* roof;
        float beforeRight, beforeTop;
    };
    std::vector<Placement> placed;
    // Runs for each placement. It records the roof placed before this one, wrapping to the last
    // index for roof 0, as that roof stands at this moment.
    grounds.OnNewRoof = [&](TGround& r) {
        const int32_t i = grounds.IndexOf(&r);
        const TGround& before = *grounds.Roof(i > 0 ? i - 1 : grounds.Count() - 1);
        placed.push_back({&r, before.X + before.Width, before.Y});
    };
    // Reset places all three roofs, so three callbacks fire, the first roof at x 0 with its top at
    // 384.
    grounds.Reset(320);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_FLOAT_EQ(grounds.Roof(0)->X, 0);
    EXPECT_FLOAT_EQ(grounds.Roof(0)->Y, 384);
    int rises = 0, drops = 0;
    DeltaTime = 0.05;
    for (int frame = 0; frame < 20000; ++frame) {
        placed.clear();
        // Each frame scrolls by -400, and the allowed gaps below are fractions of that 400:
        // 0.4..0.8 after a rise and 0.4..1.0 after a drop.
        grounds.Scroll(-400);
        for (const Placement& p : placed) {
            const TGround& r = *p.roof;
            // Widths are whole multiples of 92 from 276 to 1748, which is 3 to 19 steps.
            ASSERT_EQ(r.Width % 92, 0);
            ASSERT_GE(r.Width, 276);
            ASSERT_LE(r.Width, 1748);
            // Every roof reaches down to y 768, so Height is 768 minus its truncated top.
            ASSERT_EQ(r.Height, 768 - static_cast<int32_t>(std::trunc(r.Y)));
            const float e = r.Y - p.beforeTop;
            // A rise is taken only when climbing 100 px from the previous top stays at or below y
            // 153.6. For example, a top of 300 may rise (200 >= 153.6), while a top of 200 must
            // drop.
            if (p.beforeTop - 100 >= 768 / 5.0f) {
                // a rise of at most 100 px, which also brings the roof closer
                ++rises;
                ASSERT_GE(e, -100);
                ASSERT_LE(e, 0);
                // The gap minus e lies in 160..320, and e <= 0 shortens it: a 100 px rise with a
                // term of 200 leaves a real gap of 100.
                ASSERT_GE(r.X - p.beforeRight - e, 400 * 0.4f - 0.01f);
                ASSERT_LE(r.X - p.beforeRight - e, 400 * 0.8f + 0.01f);
            } else {
                // a drop to between the old top and the lowest line, pushed
                // as far right as it dropped
                ++drops;
                ASSERT_GE(r.Y, p.beforeTop);
                ASSERT_LE(r.Y, 768 - 50);
                // The gap minus the new top lies in 160..400. For example, a top at 600 puts the
                // roof 760 to 1000 px past the previous one.
                ASSERT_GE(r.X - p.beforeRight - r.Y, 400 * 0.4f - 0.01f);
                ASSERT_LE(r.X - p.beforeRight - r.Y, 400 * 1.0f + 0.01f);
            }
        }
    }
    // Over 20000 frames both branches must happen more than a few times.
    EXPECT_GT(rises, 10);
    EXPECT_GT(drops, 3);
}

TEST_F(AmberWorld, ScrollRecyclesARoofOnlyOnceItHasLeftTheScreen) {
    TGrounds grounds;
    grounds.Create(3, 92, 128, 718, 100, 153.6f);
    int placements = 0;
    grounds.OnNewRoof = [&](TGround&) { ++placements; };
    grounds.Reset(320);
    TGround& first = *grounds.Roof(0);
    DeltaTime = 1;
    // With DeltaTime 1 this scroll leaves the first roof's right edge at exactly x 1, as checked
    // below.
    grounds.Scroll(-(first.Width - 1)); // right edge at x 1
    // No recycling yet: the three placements are those made by Reset.
    EXPECT_EQ(placements, 3);
    EXPECT_FLOAT_EQ(first.X + first.Width, 1);
    grounds.Scroll(-1); // right edge at 0: placed again after the last roof
    EXPECT_EQ(placements, 4);
    const TGround& last = *grounds.Roof(2);
    // The recycled roof now lies to the right of roof 2, the last in order.
    EXPECT_GT(first.X, last.X);
}

// ---------------------------------------------------------------------------
// Birds

TEST_F(AmberWorld, BirdPoolNeverExceedsFifty) {
    TLevel level(&manager, 768 / 5.0f);
    std::vector<std::unique_ptr<TGround>> roofs;
    for (int i = 0; i < 40; ++i) { // 0..7 birds each, never released
        roofs.push_back(std::make_unique<TGround>());
        roofs.back()->Create();
        roofs.back()->Width = 920;
        level.OnNewRoof(*roofs.back());
    }
    // 40 roofs at up to 7 birds could ask for 280, but creation stops at kMaxBirds, which the size
    // check shows is 50.
    EXPECT_EQ(level.BirdsCreated, kMaxBirds);
    EXPECT_EQ(level.Birds.size(), 50u);
    for (TBird* b : level.Birds)
        EXPECT_EQ(b->State, BirdWalking);
    // With every bird walking, no bird is free and GetFreeBird returns null.
    EXPECT_EQ(level.GetFreeBird(), nullptr);
    // A null roof releases every bird, whatever roof it was on.
    level.ReleaseBirds(nullptr);
    for (TBird* b : level.Birds)
        EXPECT_EQ(b->State, BirdOff);
    // Released birds stay in the pool and are reused from the front, so the created count stays at
    // 50.
    EXPECT_EQ(level.GetFreeBird(), level.Birds[0]);
    EXPECT_EQ(level.BirdsCreated, kMaxBirds);
}

TEST_F(AmberWorld, BirdsWalkTheirRoofAndReleaseWithIt) {
    TLevel level(&manager, 768 / 5.0f);
    // Reset leaves birds placed on roofs. Birds that are still off are skipped below.
    level.Reset();
    ASSERT_FALSE(level.Birds.empty());
    for (TBird* b : level.Birds) {
        if (b->State == BirdOff)
            continue;
        ASSERT_NE(b->Roof, nullptr);
        // A bird keeps at least its own width from each roof end: Offset.x lies in [Width,
        // Roof->Width - Width).
        EXPECT_GE(b->Offset.x, b->Width);
        EXPECT_LT(b->Offset.x, b->Roof->Width - b->Width);
        EXPECT_FLOAT_EQ(b->Y, b->Roof->Y - b->Height);
        // Flip mirrors birds walking left, that is, those with a negative x velocity.
        EXPECT_EQ(b->Flip, b->Velocity.x < 0 ? 1 : 0);
    }
    // walking to the end of the range turns to eating
    TBird* walker = nullptr;
    for (TBird* b : level.Birds)
        if (b->State == BirdWalking && b->Velocity.x != 0)
            walker = b;
    ASSERT_NE(walker, nullptr);
    DeltaTime = 1;
    // DeltaTime 1 and up to 4000 updates give the walker time to reach the end of its range. The
    // loop stops as soon as its state changes.
    for (int i = 0; i < 4000 && walker->State == BirdWalking; ++i)
        walker->Update();
    EXPECT_EQ(walker->State, BirdEating);
    // the roof goes: its birds go with it, the others stay
    const TGround* gone = walker->Roof;
    // Releasing the walker's roof takes only the birds on that roof off it.
    level.ReleaseBirds(gone);
    for (TBird* b : level.Birds)
        EXPECT_NE(b->Roof, gone);
}

TEST_F(AmberWorld, RunnerKillsBirdsItMeetsButNotBirdsThatAreOff) {
    TLevel level(&manager, 768 / 5.0f);
    SndDie = 21;
    TBird* bird = level.GetFreeBird();
    // The free bird is put on the fixture roof, and moving the runner to the bird's position makes
    // the two overlap.
    bird->PlaceOn(&roof);
    runner->X = bird->X;
    runner->Y = bird->Y;
    // An overlap kills the bird: it stops, shows a splash from the "Splash" sheet and plays
    // SndDie.
    level.CheckBirds(*runner);
    EXPECT_EQ(bird->State, BirdDead);
    ASSERT_NE(bird->SplashSprite, nullptr);
    EXPECT_TRUE(bird->SplashSprite->Visible);
    EXPECT_EQ(bird->SplashSprite->AnimationSet->Name, "Splash");
    EXPECT_EQ(bird->Velocity.x, 0);
    EXPECT_EQ(engine().soundPlays, std::vector<uint16_t>{21});
    // released, the bird keeps its place but is out of the world
    TSprite* splash = bird->SplashSprite;
    // Release hides the splash and sets the bird off but keeps its X and Y. The runner still
    // overlaps it, so CheckBirds must skip it by its state.
    bird->Release();
    EXPECT_FALSE(splash->Visible);
    level.CheckBirds(*runner);
    EXPECT_EQ(bird->State, BirdOff);
    // placed again, it dies again with the same splash
    bird->PlaceOn(&roof);
    runner->X = bird->X;
    level.CheckBirds(*runner);
    // A second death reuses the first splash sprite.
    EXPECT_EQ(bird->SplashSprite, splash);
    const int32_t sprites = manager.Count();
    // The second death added no sprite.
    EXPECT_EQ(sprites, 3); // runner, bird, one splash
}

// ---------------------------------------------------------------------------
// Particles

TEST_F(AmberWorld, BurstsUseTheirShareOfAPoolOfThirtyTwoEmitters) {
    // Emit takes emitters from the pool in index order. Blood and dust bursts differ in particle
    // count, point size and colour.
    TParticleManager& pm = *ParticleManager;
    pm.Emit("blood", {100, 100});
    pm.Emit("dust", {100, 100});
    EXPECT_EQ(pm.Emitter(0)->Count, 15);
    EXPECT_EQ(pm.Emitter(0)->PointSize, 12);
    EXPECT_EQ(pm.Emitter(1)->Count, 3);
    EXPECT_FLOAT_EQ(pm.Emitter(1)->Color[3], 0.4f);
    // Dust particles start within 3 px of the burst point horizontally, move up at 180..200 px/s
    // (negative y) and live 1500 ms.
    for (int i = 0; i < 3; ++i) {
        const TParticle& p = pm.Emitter(1)->Particles[i];
        EXPECT_GE(p.Position.x, 97);
        EXPECT_LT(p.Position.x, 103);
        EXPECT_GE(p.Velocity.y, -200);
        EXPECT_LT(p.Velocity.y, -180);
        EXPECT_FLOAT_EQ(p.Life, 1500);
    }
    // Together with the two above, these bursts would need 40 emitters. Only kMaxEmitters are
    // taken, and every one of them is active.
    for (int i = 2; i < 40; ++i)
        pm.Emit("dust", {0, 0});
    EXPECT_EQ(pm.Count(), kMaxEmitters);
    for (int i = 0; i < pm.Count(); ++i)
        EXPECT_TRUE(pm.Emitter(i)->Active);
    // all busy: one more burst changes nothing
    const float x = pm.Emitter(0)->X;
    pm.Emit("blood", {500, 500});
    // Emitter 0 keeps its X, so a burst with no free emitter is dropped rather than taking a busy
    // one.
    EXPECT_FLOAT_EQ(pm.Emitter(0)->X, x);
    // StopAll frees and hides every emitter, so the next burst takes index 0.
    pm.StopAll();
    EXPECT_FALSE(pm.Emitter(5)->Visible);
    pm.Emit("dust", {1, 1});
    EXPECT_FLOAT_EQ(pm.Emitter(0)->X, 1); // the first free one is reused
}

TEST_F(AmberWorld, ParticlesExpireAtAnyFrameRate) {
    // Frame times from 0.4 ms to 0.9 s. Each pass builds a fresh manager, so index 0 is the new
    // dust emitter.
    for (double dt : {0.0004, 0.016, 0.9}) {
        delete ParticleManager;
        MakeParticles();
        ParticleManager->Emit("dust", {0, 0});
        TParticleEmitter& e = *ParticleManager->Emitter(0);
        DeltaTime = dt;
        double elapsed = 0;
        // The 10 s cap ends the loop if the emitter never expires.
        while (e.Active && elapsed < 10) {
            ParticleManager->Update();
            elapsed += dt;
        }
        EXPECT_FALSE(e.Active) << dt;
        EXPECT_FALSE(e.Visible) << dt;
        // The tolerance is two frames plus 1 ms because life runs out in whole steps: at 0.016 s
        // per frame that is 1.5 s give or take 0.033 s.
        EXPECT_NEAR(elapsed, 1.5, 2 * dt + 0.001) << dt;
    }
    // a large step moves a particle in one go
    delete ParticleManager;
    MakeParticles();
    ParticleManager->Emit("blood", {0, 0});
    TParticle& p = ParticleManager->Emitter(0)->Particles[0];
    // A copy taken before the update gives the expected one-step move.
    const TParticle before = p;
    DeltaTime = 0.5;
    ParticleManager->Update();
    // Blood life also starts at 1500 ms, and a 0.5 s step takes 500 of it.
    EXPECT_FLOAT_EQ(p.Life, 1000);
    // The velocity is advanced by Accel x dt first and then used for the move: y + (v + a x 0.5) x
    // 0.5.
    EXPECT_NEAR(p.Position.y,
                before.Position.y + (before.Velocity.y + before.Accel.y * 0.5f) * 0.5f, 0.01);
}

TEST_F(AmberWorld, UnknownBehaviourAndDrift) {
    // An unknown behaviour name still takes an emitter, and a single Update deactivates and hides
    // it.
    ParticleManager->Emit("smoke", {0, 0});
    TParticleEmitter& e = *ParticleManager->Emitter(0);
    EXPECT_TRUE(e.Active);
    ParticleManager->Update();
    EXPECT_FALSE(e.Active);
    EXPECT_FALSE(e.Visible);

    ParticleManager->Emit("dust", {100, 0}); // a second emitter: the pool is not full yet
    TParticleEmitter& d = *ParticleManager->Emitter(1);
    const float px = d.Particles[0].Position.x;
    DeltaTime = 0.5;
    // Drift(-40) with DeltaTime 0.5 moves the emitter and its particles by -40 x 0.5 = -20, so X
    // goes from 100 to 80.
    ParticleManager->Drift(-40);
    EXPECT_FLOAT_EQ(d.X, 80);
    EXPECT_FLOAT_EQ(d.Particles[0].Position.x, px - 20);
    // While the manager is inactive, Drift moves nothing.
    ParticleManager->Active = false;
    ParticleManager->Drift(-40);
    EXPECT_FLOAT_EQ(d.X, 80);
}

// ---------------------------------------------------------------------------
// Background and camera

TEST_F(AmberWorld, BackgroundLayersScrollAtTheirOwnSpeedAndWrap) {
    TBackground bg;
    ASSERT_EQ(bg.LayerCount, 2);
    // Building the background loads textures, and the last one loaded is this file.
    EXPECT_EQ(engine().textureLoads.back(), "data\\texture\\background-00.png");
    // SetVelocity scales each layer's speed: the last layer gets the full 100 and the first gets
    // 90.
    bg.SetVelocity({100, 0});
    EXPECT_FLOAT_EQ(bg.Layers[1].Velocity.x, 100); // the far layer, last, moves at full speed
    EXPECT_FLOAT_EQ(bg.Layers[0].Velocity.x, 90);
    DeltaTime = 1;
    // One 1 s update adds velocity x DeltaTime to each offset, so layer 0 moves by 90.
    bg.Update();
    EXPECT_FLOAT_EQ(bg.Layers[0].Offset.x, 90);
    EXPECT_FLOAT_EQ(bg.Layers[1].Offset.x, 0); // 2148 is past the limit
    EXPECT_FLOAT_EQ(bg.Layers[1].Offset.y, 1024);
    bg.Render();
    // One Render gives two tile draws.
    EXPECT_EQ(engine().tiles, 2);
}

TEST_F(AmberWorld, CameraMoveEasesInAThirdOfASecond) {
    TCamera2d cam;
    cam.MoveFrom = {0, 0};
    cam.MoveTo = {0, 90};
    cam.Moving = true;
    // Two steps of 1/6 s add up to the third of a second. Halfway the eased move is at 45 of 90,
    // and then it lands exactly on MoveTo and stops.
    DeltaTime = 1 / 6.0;
    cam.UpdateMove();
    EXPECT_NEAR(cam.Y, 45, 0.01);
    cam.UpdateMove();
    EXPECT_FLOAT_EQ(cam.Y, 90);
    EXPECT_FALSE(cam.Moving);
}

} // namespace
} // namespace amber::test
