/*
 * The level ties birds to roofs. Each time the roofs place a roof, OnNewRoof frees the birds on it
 * and sets up to eight new ones there, taken from a pool that grows on demand up to kMaxBirds and
 * is reused by state. Update scrolls the roofs left at the runner's speed and gives the background
 * a fifth of that speed.
 */
#include "Level.h"

#include "Player.h"
#include "Program.h"

namespace amber {

TLevel::TLevel(TSpriteManager* spriteManager, float cameraThreshold)
    : CameraThreshold(cameraThreshold), SpriteManager(spriteManager) {
    // Three roofs with 92 × 128 tiles. Tops go no lower than 50 above the screen bottom, rise at
    // most 100 per roof and stop at the camera threshold.
    Grounds.Create(3, 92, 128, ScreenHeight - 50, 100, cameraThreshold);
    Grounds.OnNewRoof = [this](TGround& roof) { OnNewRoof(roof); };
}

TLevel::~TLevel() {
    Grounds.OnNewRoof = nullptr;
}

void TLevel::Reset() {
    ReleaseBirds(nullptr);
    Backdrop.SetVelocity({0, 0});
    Grounds.Reset(320);
}

void TLevel::Update(float speed) {
    Backdrop.SetVelocity({speed / 5, 0});
    Backdrop.Update();
    Grounds.Scroll(-speed);
}

void TLevel::OnNewRoof(TGround& roof) {
    ReleaseBirds(&roof);
    // RandomInt(0, 8) attempts; fewer birds land once the pool is exhausted.
    for (int32_t n = RandomInt(0, 8); n > 0; --n)
        if (TBird* bird = GetFreeBird())
            bird->PlaceOn(&roof);
}

TBird* TLevel::GetFreeBird() {
    // An off bird is reused before a new one is created.
    for (TBird* bird : Birds)
        if (bird->State == BirdOff)
            return bird;
    if (BirdsCreated >= kMaxBirds || !SpriteManager)
        return nullptr;
    TBird* bird = NewThing<TBird>(SpriteManager->GetAnimationSet("Bird"));
    SpriteManager->AddSprite(bird);
    Birds.push_back(bird);
    ++BirdsCreated;
    return bird;
}

void TLevel::ReleaseBirds(const TGround* roof) {
    for (TBird* bird : Birds)
        if (!roof || bird->Roof == roof)
            bird->Release();
}

void TLevel::CheckBirds(const TPlayer& player) {
    // Birds that are off are not in the world: the runner passes through
    // where they last stood.
    for (TBird* bird : Birds)
        if (bird->State != BirdDead && bird->State != BirdOff &&
            TThingManager::Overlap(*bird, player))
            bird->SetState(BirdDead);
}

} // namespace amber
