// Sprite sets from the sprite file, animation timing on the engine clock,
// and sprite drawing.
#include "SpriteManager.h"
#include "fixtures.h"

namespace amber::test {
namespace {

// Each test starts from a 4 by 2 grid of 32 by 16 cells holding three animations, with one sprite
// created on it. "four" is added first, and the lookup test shows that the first animation is the
// fallback for unknown names.
class AmberSprites : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        set.Name = "Test";
        set.Cols = 4;
        set.Rows = 2;
        set.FrameWidth = 32;
        set.FrameHeight = 16;
        // Cells 4 to 7 at 10 frames per second give each frame 100 ms. DefaultFrame 2 is an index
        // into this animation's frames, not a cell number.
        auto* four = set.AddAnimationRange("four", 4, 7, 10);
        four->DefaultFrame = 2;
        set.AddAnimationRange("still", 0, 0, 10);
        // A rate of 0 checks that timing code never divides by the frame rate.
        set.AddAnimationRange("frozen", 0, 3, 0);
        // Create runs after the set is filled, because the sprite takes its Width and Height from
        // FrameWidth and FrameHeight.
        sprite.Create(&set);
    }
    // Advances the clock, updates, returns the frame shown.
    uint16_t At(uint32_t ms) {
        // Offsets count from `start`, which tests set just before Play, so `ms` is the time since
        // playing began.
        engine().now = start + ms;
        sprite.Update();
        // Frame is the index within the current animation; Render turns it into a cell, so index 1
        // of "four" draws cell 5.
        return sprite.Frame;
    }

    TSpriteAnimationSet set;
    TSprite sprite;
    uint32_t start = 0;
};

TEST_F(AmberSprites, ConstructionLeavesTheSpritePausedAndSized) {
    // Create's SetActive(false) reaches the sprite's own SetActive.
    EXPECT_FALSE(sprite.Active);
    EXPECT_TRUE(sprite.Visible);
    EXPECT_EQ(sprite.PlayState, PlayStatePaused);
    EXPECT_EQ(sprite.Width, 32);
    EXPECT_EQ(sprite.Height, 16);
}

TEST_F(AmberSprites, PlayOnceShowsEveryFrameThenTheDefault) {
    start = engine().now;
    sprite.Play("four", true);
    // At 100 ms per frame the index is ms / 100: 99 gives 0, 100 gives 1, 250 gives 2 and 399
    // gives 3.
    const std::pair<uint32_t, uint16_t> steps[] = {{0, 0}, {99, 0}, {100, 1}, {250, 2}, {399, 3}};
    for (auto [ms, frame] : steps)
        EXPECT_EQ(At(ms), frame) << ms;
    // At 400 ms the four frames of a one-shot play are used up, so it stops on the default frame.
    EXPECT_EQ(At(400), 2); // the default frame
    EXPECT_EQ(sprite.PlayState, PlayStateStopped);
    EXPECT_EQ(At(5000), 2);
}

TEST_F(AmberSprites, LoopingWrapsAndPauseResumesAtTheSameFrame) {
    start = engine().now;
    sprite.Play("four", false);
    // Looping wraps modulo 4: 450 ms is 4 frames, so 0; 750 ms is 7 frames, so 3.
    EXPECT_EQ(At(450), 0);
    EXPECT_EQ(At(350 + 400), 3);
    sprite.SetPlaying(false);
    EXPECT_EQ(At(9000), 3); // paused: the clock does not move it
    sprite.SetPlaying(true);
    // Resuming restarts the timing at the resume, so frame 3 lasts a full 100 ms, until 9099.
    EXPECT_EQ(At(9000), 3);
    EXPECT_EQ(At(9099), 3);
    EXPECT_EQ(At(9100), 0);
    sprite.Stop();
    // Stop jumps to the default frame.
    EXPECT_EQ(sprite.Frame, 2);
    sprite.SetPlaying(true); // from stopped: back to the first frame
    EXPECT_EQ(At(9100), 0);
}

TEST_F(AmberSprites, ReplayingRestartsAndDegenerateAnimationsHoldStill) {
    start = engine().now;
    sprite.Play("four", false);
    EXPECT_EQ(At(250), 2);
    // Playing the current animation again restarts its clock from this moment, so the same 250 ms
    // now gives 0.
    sprite.Play("four", false);
    EXPECT_EQ(At(250), 0);
    sprite.Play("still", false);
    EXPECT_EQ(At(900), 0);
    // a frame rate of 0 shows the first frame, whatever the time
    sprite.Play("frozen", true);
    EXPECT_EQ(At(100000), 0);
    sprite.SetPlaying(false);
    sprite.SetPlaying(true); // resuming must not divide by the rate
    EXPECT_EQ(At(100500), 0);
}

TEST_F(AmberSprites, AnimationLookup) {
    EXPECT_EQ(set.GetAnimation("still")->Tag, "still");
    EXPECT_EQ(set.GetAnimation("nope")->Tag, "four");
    EXPECT_EQ(set.GetAnimation(nullptr)->Tag, "four");
    EXPECT_TRUE(engine().log.empty());

    // With no animations, Play logs both the array bounds message and the lookup failure and
    // leaves Animation null; Update and Render then draw nothing.
    TSpriteAnimationSet empty;
    TSprite s;
    s.Create(&empty);
    s.Play("run", false);
    EXPECT_EQ(s.Animation, nullptr);
    EXPECT_EQ(engine().log, (std::vector<std::string>{"-- Array > Index out of bounds!",
                                                      "- Sprite > Cant find animation \"run\""}));
    s.Update();
    s.Render();
    EXPECT_TRUE(engine().sprites.empty());
}

TEST_F(AmberSprites, RenderDrawsTheCellOfTheCurrentFrame) {
    start = engine().now;
    sprite.X = 10;
    sprite.Y = 20;
    sprite.Flip = 1;
    sprite.Play("four", false);
    At(120);
    sprite.Render();
    ASSERT_EQ(engine().sprites.size(), 1u);
    const fake::SpriteDraw& d = engine().sprites[0];
    // 120 ms is index 1, and "four" starts at cell 4.
    EXPECT_EQ(d.frame, 5); // second frame of cells 4..7
    EXPECT_EQ(d.cols, 4);
    EXPECT_EQ(d.rows, 2);
    EXPECT_EQ(d.w, 32);
    EXPECT_EQ(d.flip, 1);
    EXPECT_FLOAT_EQ(d.x, 10);

    // a paused sprite switched to a shorter animation keeps a valid cell
    sprite.SetPlaying(false);
    // A paused sprite switched to "still" is forced to index 3, past its single frame; Render
    // still draws a cell inside the animation.
    sprite.Frame = 3;
    sprite.Play("still", false);
    sprite.SetPlaying(false);
    sprite.Frame = 3;
    sprite.Render();
    EXPECT_EQ(engine().sprites.back().frame, 0);
}

// The reversed range 5 to 3 adds no frames, default 9 lies past the four frames, the <note>
// element is skipped, and Bird has no cell size.
const char* kSpriteFile = R"(<?xml version="1.0"?>
<sprites>
  <sprite name="Flint" width="64" height="48" cols="8" rows="2" texture="data\texture\flint.png">
    <animation tag="run" framerate="12" default="9">
      <frames from="2" to="4"/>
      <frame number="7"/>
      <frames from="5" to="3"/>
    </animation>
    <animation tag="idle"><frame number="0"/></animation>
    <note text="ignored"/>
  </sprite>
  <sprite name="Bird" cols="4" rows="2" texture="data\texture\bird.png"/>
</sprites>)";

TEST_F(AmberSprites, ManagerReadsTheSpriteFile) {
    TSpriteManager manager;
    manager.Create();
    manager.LoadFromXML(WriteFile("sprites.xml", kSpriteFile).c_str());
    // The manager's dummy set comes first, and its texture is loaded before either set from the
    // file.
    ASSERT_EQ(manager.Sprites.Count(), 3); // the dummy first
    TSpriteAnimationSet* flint = manager.GetAnimationSet("Flint");
    EXPECT_EQ(flint->FrameWidth, 64);
    EXPECT_EQ(flint->FrameHeight, 48);
    EXPECT_EQ(flint->Cols, 8);
    ASSERT_EQ(flint->Animations.Count(), 2);
    TSpriteAnimation* run = flint->GetAnimation("run");
    EXPECT_EQ(run->Frames, (std::vector<TSpriteFrame>{2, 3, 4, 7}));
    EXPECT_EQ(run->FrameCount, 4);
    EXPECT_FLOAT_EQ(run->FrameRate, 12);
    // The default of 9 is clamped to index 3, the last of the four frames.
    EXPECT_EQ(run->DefaultFrame, 3); // clamped to the last frame
    EXPECT_FLOAT_EQ(flint->GetAnimation("idle")->FrameRate, 0);
    EXPECT_EQ(engine().textureLoads,
              (std::vector<std::string>{"data\\na.png", "data\\texture\\flint.png",
                                        "data\\texture\\bird.png"}));
    // a set without a cell size makes sprites of no size
    TSprite bird;
    bird.Create(manager.GetAnimationSet("Bird"));
    EXPECT_EQ(bird.Width, 0);
    EXPECT_EQ(bird.Height, 0);
}

// A root other than <sprites> reads no sets, so only the dummy remains; an unknown name logs and
// returns the dummy.
TEST_F(AmberSprites, UnknownSetsAndOtherRootsGiveTheDummySet) {
    TSpriteManager manager;
    manager.Create();
    manager.LoadFromXML(
        WriteFile("other.xml", "<sprite-list><sprite name=\"Flint\"/></sprite-list>").c_str());
    EXPECT_EQ(manager.Sprites.Count(), 1);
    engine().log.clear();
    TSpriteAnimationSet* set = manager.GetAnimationSet("Flint");
    EXPECT_EQ(set->Name, "dummy");
    EXPECT_EQ(engine().log, std::vector<std::string>{"-- Sprite > Cant find sprite set \"Flint\""});
    // the dummy set plays its one animation for any tag
    TSprite s;
    s.Create(set);
    s.Play("run", false);
    ASSERT_NE(s.Animation, nullptr);
    EXPECT_EQ(s.Animation->Frames, (std::vector<TSpriteFrame>{0, 1}));
    EXPECT_FLOAT_EQ(s.FrameRate, 5);
}

TEST_F(AmberSprites, ManagerRendersVisibleAndUpdatesActiveSprites) {
    TSpriteManager manager;
    manager.Create();
    auto* a = NewThing<TSprite>(&set);
    auto* b = NewThing<TSprite>(&set);
    manager.AddSprite(a);
    manager.AddSprite(b);
    EXPECT_EQ(a->Manager, &manager);
    a->Play("four", false);
    b->Play("four", false);
    b->SetVisible(false);
    // Only the visible sprite is drawn; b is still playing.
    manager.Render();
    EXPECT_EQ(engine().sprites.size(), 1u);
    // switching the manager off pauses every sprite, visible or not
    manager.SetActive(true); // already active: nothing happens
    EXPECT_TRUE(a->IsPlaying());
    manager.SetActive(false);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_FALSE(b->IsPlaying());
    manager.SetActive(true);
    EXPECT_TRUE(b->Active);
}

} // namespace
} // namespace amber::test
