/*
 * Drives the runner as a small state machine. SetState acts only on a real change: it plays the
 * sound and animation tied to the new state, then calls OnStateChange. Update moves the runner
 * once per frame, scaled by DeltaTime: while running it follows its roof and falls off the far
 * edge, while jumping it rises against a fixed deceleration, and while falling or gliding it
 * speeds up downward. Landings arrive through SetGround, which counts each new roof once, and
 * ResetRun puts the speeds back and starts every run in the falling state.
 */
#include "Player.h"

#include <algorithm>

#include "Particles.h"
#include "Program.h"

namespace amber {

void TPlayer::ResetRun() {
    SetGround(nullptr);
    // The roofs are reused objects: the last one of an earlier run must not
    // keep the first roof of this run from counting.
    LastGround = nullptr;
    Distance = 0;
    RoofCount = 0;
    Speed = 100;
    VerticalSpeed = 350;
    Acceleration = 250;
    StepTime = Now();
    // SetState ignores a repeat of the current state, so a reset made while already falling keeps
    // the current animation and LandingFlip as they are.
    SetState(PlayerFalling);
}

void TPlayer::SetGround(TGround* roof) {
    Ground = roof;
    // A roof counts only when it differs from the last one counted. Setting the same roof again,
    // or jumping and landing back on it, does not count, and a null roof never counts.
    if (roof && roof != LastGround) {
        LastGround = roof;
        ++RoofCount;
    }
    // Every change of ground forgets the roof that was left; only the walk off an edge in Update
    // sets it again.
    LeftRoof = nullptr;
}

void TPlayer::EmitDust() {
    if (ParticleManager)
        ParticleManager->Emit("dust", {X + Width / 3.0f, Y + Height});
}

void TPlayer::SetState(uint8_t state) {
    if (state == State)
        return;
    State = state;
    switch (state) {
    case PlayerRunning:
        rqSoundPlay(SndLand, 0);
        // A landing from the air (LandingFlip) starts low and plays the flip first; Update
        // switches to "run" once that animation stops.
        StepUp = !LandingFlip;
        if (LandingFlip) {
            Play("flip", true);
            EmitDust();
        } else {
            Play("run", false);
        }
        break;
    case PlayerJumping:
        rqSoundPlay(SndJump, 0);
        VerticalSpeed = 350;
        // SetGround(nullptr) also clears LeftRoof but keeps LastGround, so landing back on the
        // roof just jumped from adds nothing to RoofCount.
        SetGround(nullptr);
        Play("flip", false);
        break;
    case PlayerFalling:
        LandingFlip = true;
        // Ground is cleared directly, not through SetGround, so the LeftRoof that Update sets just
        // before entering this state survives.
        Ground = nullptr;
        Play("fall", false);
        break;
    case PlayerGliding:
        LandingFlip = true;
        Ground = nullptr;
        Play("superman", false);
        break;
    case PlayerDead:
        rqSoundPlay(SndDeath, 0);
        break;
    }
    if (OnStateChange)
        OnStateChange(*this, state);
}

void TPlayer::Jump() {
    if (State == PlayerRunning)
        SetState(PlayerJumping);
    else if (State == PlayerJumping)
        VerticalSpeed += static_cast<float>(1350 * DeltaTime);
}

void TPlayer::Update() {
    TSprite::Update();
    const float dt = static_cast<float>(DeltaTime);
    switch (State) {
    case PlayerRunning:
        if (!LandingFlip) {
            // Two frames of the run per step; no rhythm without a frame rate.
            if (FrameRate > 0 && double(Now() - StepTime) > 2 * 1000.0 / FrameRate) {
                StepUp = !StepUp;
                StepTime = Now();
                if (StepUp)
                    EmitDust();
            }
        } else if (PlayState == PlayStateStopped) {
            LandingFlip = false;
            Play("run", false);
        }
        if (Ground) {
            if (!LandingFlip && !rqSoundIsPlaying(StepChannel))
                StepChannel = rqSoundPlay(SndStep, 0);
            Speed += Acceleration * dt;
            // Acceleration loses a quarter of itself per second, kept between 5.5 and 250. For
            // example, 250 with dt 0.02 becomes 248.75.
            Acceleration = std::clamp(Acceleration - Acceleration / 4 * dt, 5.5f, 250.0f);
            Y = Ground->Y - Height - (StepUp ? Height * 0.1f : 0);
            // The runner falls once the roof's right end is more than 80 px left of the runner's
            // right edge. With X 100 and Width 64, that is when the end is below 84.
            if (Ground->X + Ground->Width < X + Width - 80) {
                VerticalSpeed = 350;
                LeftRoof = Ground;
                SetState(PlayerFalling);
            }
        }
        break;
    case PlayerJumping:
        VerticalSpeed -= 2000 * dt;
        Y -= VerticalSpeed * dt;
        if (Ground) {
            // A roof that is set while the runner is in the air holds the runner 52 px left of
            // that roof's left edge and stops its forward speed.
            X = Ground->X - 52;
            Speed = 0;
        }
        if (VerticalSpeed < 0)
            SetState(PlayerGliding);
        break;
    case PlayerFalling:
    case PlayerGliding:
        VerticalSpeed += 900 * dt;
        Y += VerticalSpeed * dt;
        if (Ground) {
            X = Ground->X - 52;
            Speed = 0;
            if (State == PlayerGliding)
                SetState(PlayerFalling);
        }
        // A runner that is below the screen dies unless LandingAhead reports that a landing test
        // is still pending.
        if (Y > ScreenHeight && !(LandingAhead && LandingAhead(*this)))
            SetState(PlayerDead);
        break;
    }
    // A player without a size (no sprite set) runs no distance.
    if (State != PlayerDead && Width > 0)
        Distance += Speed / Width * dt;
}

} // namespace amber
