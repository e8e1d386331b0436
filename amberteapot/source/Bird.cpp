/*
 * A bird sprite bound to one roof: its position is the roof's top-left corner plus a horizontal
 * Offset, so it moves with the roof as the roof scrolls. SetState picks the velocity and animation
 * for each state. A walking bird moves its Offset until it leaves the roof's span and then
 * switches to eating. Death plays a sound and shows a splash sprite, which is created once from
 * the Manager and reused afterwards; Release turns the bird off and hides the splash.
 */
#include "Bird.h"

#include "Program.h"

namespace amber {

void TBird::Reset() {
    TSprite::Reset();
    SplashSprite = nullptr;
    Offset = {};
}

void TBird::PlaceOn(TGround* roof) {
    Roof = roof;
    if (!roof) {
        SetVisible(false);
        return;
    }
    SetActive(true);
    SetVisible(true);
    // Keeps at least one bird width from each roof end: a 276-wide roof and a 32-wide bird call
    // RandomInt(32, 244).
    Offset = {static_cast<float>(RandomInt(Width, roof->Width - Width)), 0};
    SetState(BirdWalking);
    UpdatePosition();
}

void TBird::SetState(uint8_t state) {
    State = state;
    switch (state) {
    case BirdOff:
        // PlaceOn(nullptr) clears Roof and hides the bird; it does not call back into SetState.
        PlaceOn(nullptr);
        break;
    case BirdWalking:
        // A negative x walks left, and Flip below mirrors the sprite for it.
        Velocity = {static_cast<float>(RandomInt(-20, 40)), 0};
        Play("walk", false);
        break;
    case BirdEating:
        Play("eat", false);
        break;
    case BirdDead:
        if (!SplashSprite && Manager) {
            SplashSprite = NewThing<TSprite>(Manager->GetAnimationSet("Splash"));
            Manager->AddSprite(SplashSprite);
        }
        rqSoundPlay(SndDie, 0);
        Velocity = {0, 0};
        Play("death", true);
        if (SplashSprite) {
            SplashSprite->SetVisible(true);
            SplashSprite->SetActive(true);
            SplashSprite->Play("splash", true);
        }
        break;
    }
    // This uses the velocity the state just set, so dead birds, with zero velocity, always get
    // Flip 0.
    Flip = Velocity.x < 0 ? 1 : 0;
}

void TBird::Release() {
    SetState(BirdOff);
    if (SplashSprite)
        SplashSprite->SetVisible(false);
}

void TBird::UpdatePosition() {
    if (!Roof)
        return;
    Y = Roof->Y - Height;
    X = Roof->X + Offset.x;
    if (SplashSprite) {
        SplashSprite->X = X;
        SplashSprite->Y = Y;
    }
}

void TBird::Render() {
    if (State != BirdOff)
        TSprite::Render();
}

void TBird::Update() {
    if (!Active || State == BirdOff)
        return;
    TSprite::Update();
    if (State == BirdWalking && Roof) {
        Offset = Vec2Add(Offset, Vec2Scale(Velocity, static_cast<float>(DeltaTime)));
        // The negated tests also catch a NaN offset. The offset is not clamped, so an eating bird
        // stands where its last step ended.
        if (!(Offset.x > 0) || !(Offset.x < Roof->Width - Width))
            SetState(BirdEating);
    }
    // Eating and dead birds still follow their scrolling roof even though their Offset no longer
    // changes.
    if (State == BirdWalking || State == BirdEating || State == BirdDead)
        UpdatePosition();
}

} // namespace amber
