/*
 * Loads sprite sheet descriptions from XML into animation sets, which are named lists of sheet
 * cell numbers with a frame rate. Sprites are animated by working out the current frame from
 * elapsed engine time rather than by counting updates. The manager owns the sets in Sprites and
 * starts with a built-in "dummy" set at index 0, which GetAnimationSet falls back to. A sprite
 * gets a set through Create or SetAnimationSet and picks an animation with Play. Update then turns
 * time into Frame, and Render maps Frame to a sheet cell through Animation->Frames.
 */
#include "SpriteManager.h"

#include <GL/gl.h>

#include <algorithm>

namespace amber {

namespace {

// Saturates instead of wrapping, so out-of-range XML values stay in range: -5 gives 0 and 70000
// gives 65535.
uint16_t ToU16(int32_t v) {
    return static_cast<uint16_t>(std::clamp<int32_t>(v, 0, UINT16_MAX));
}

// Milliseconds one frame is shown; 0 for a rate that shows no motion.
double FrameMs(float rate) {
    // Example: 5 frames per second gives 200 ms per frame. A rate of 0 or below gives 0, which
    // Update treats as no motion.
    return rate > 0 ? 1000.0 / rate : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Animations and sets

void TSpriteAnimation::AddFrame(TSpriteFrame cell) {
    // FrameCount is 16-bit, so stopping at its maximum keeps it equal to Frames.size() instead of
    // wrapping to 0.
    if (FrameCount == UINT16_MAX)
        return;
    Frames.push_back(cell);
    ++FrameCount;
}

void TSpriteAnimation::ClearFrames() {
    Frames.clear();
    FrameCount = 0;
    DefaultFrame = 0;
}

void TSpriteAnimation::LoadFromXML(const rqXMLNode& node) {
    Tag = node.GetAttribByName("tag");
    FrameRate = static_cast<float>(node.GetAttribByNameInt("framerate"));
    const int32_t defaultFrame = node.GetAttribByNameInt("default");
    for (size_t i = 0; i < node.childCount; ++i) {
        const rqXMLNode& child = *node.GetChildById(i);
        if (child.tag == "frame") {
            AddFrame(static_cast<TSpriteFrame>(child.GetAttribByNameInt("number")));
        } else if (child.tag == "frames") {
            const int32_t to = child.GetAttribByNameInt("to");
            // The counter is 64-bit so that a "to" of INT32_MAX still ends the loop. The range is
            // inclusive: from 4 to 7 adds cells 4, 5, 6 and 7.
            for (int64_t c = child.GetAttribByNameInt("from"); c <= to; ++c) {
                if (FrameCount == UINT16_MAX)
                    break;
                AddFrame(static_cast<TSpriteFrame>(c));
            }
        }
    }
    // A stopped sprite shows the default frame: it must be one of the frames.
    DefaultFrame = FrameCount == 0 ? 0 : ToU16(std::min<int32_t>(defaultFrame, FrameCount - 1));
}

TSpriteAnimation* TSpriteAnimationSet::AddAnimation(std::string_view tag, float frameRate) {
    // Ownership passes to Animations, which the set's destructor clears with its items freed.
    auto* a = new TSpriteAnimation(std::string(tag));
    a->FrameRate = frameRate;
    Animations.Add(a);
    return a;
}

TSpriteAnimation* TSpriteAnimationSet::AddAnimationRange(std::string_view tag, int32_t from,
                                                         int32_t to, float frameRate) {
    TSpriteAnimation* a = AddAnimation(tag, frameRate);
    // The same inclusive 64-bit loop as in LoadFromXML: a range from 0 to 1 adds cells 0 and 1.
    for (int64_t c = from; c <= to && a->FrameCount < UINT16_MAX; ++c)
        a->AddFrame(static_cast<TSpriteFrame>(c));
    return a;
}

TSpriteAnimation* TSpriteAnimationSet::GetAnimation(const char* tag) const {
    if (tag)
        for (int32_t i = 0; i < Animations.Count(); ++i) {
            auto* a = static_cast<TSpriteAnimation*>(Animations.At(i));
            // The match is exact and case-sensitive, so an empty tag matches an animation whose
            // Tag is empty, such as the dummy set's.
            if (a->Tag == tag)
                return a;
        }
    // Reached for a null tag or an unmatched one. The fallback is the first animation added, which
    // for XML sets is the first "animation" element.
    return static_cast<TSpriteAnimation*>(Animations.GetItem(0));
}

void TSpriteAnimationSet::LoadFromXML(const rqXMLNode& node) {
    Name = node.GetAttribByName("name");
    FrameWidth = ToU16(node.GetAttribByNameInt("width"));
    FrameHeight = ToU16(node.GetAttribByNameInt("height"));
    Cols = ToU16(node.GetAttribByNameInt("cols"));
    Rows = ToU16(node.GetAttribByNameInt("rows"));
    // The sheet texture is loaded once per set and shared by every sprite that uses the set.
    Texture = rqTextureLoad(nullptr, node.GetAttribByName("texture").c_str(), 0, 0);
    for (size_t i = 0; i < node.childCount; ++i) {
        const rqXMLNode& child = *node.GetChildById(i);
        if (child.tag != "animation")
            continue;
        // Only children tagged "animation" count. They are appended in document order, so that
        // order decides GetAnimation's fallback.
        auto* a = new TSpriteAnimation;
        a->LoadFromXML(child);
        Animations.Add(a);
    }
}

// ---------------------------------------------------------------------------
// Sprites

void TSprite::Create(TSpriteAnimationSet* animationSet) {
    // Reset makes the sprite visible and active, and SetActive(false) then deactivates and pauses
    // it. A new sprite therefore stays still until it is activated or played.
    TThing2d::Create();
    SetActive(false);
    Flip = 0;
    SetAnimationSet(animationSet);
}

void TSprite::SetAnimationSet(TSpriteAnimationSet* set) {
    // The old animation belongs to the previous set, so it is dropped and Play must pick a new
    // one. A null set gives a size of 0 by 0.
    Frame = 0;
    Animation = nullptr;
    AnimationSet = set;
    Width = set ? set->FrameWidth : 0;
    Height = set ? set->FrameHeight : 0;
}

void TSprite::Play(const char* tag, bool once) {
    Animation = AnimationSet ? AnimationSet->GetAnimation(tag) : nullptr;
    if (Animation) {
        PlayOnce = once;
        // If the sprite was paused, SetPlaying below replaces this StartTime with one that resumes
        // at the current Frame. If it was already playing, SetPlayState returns early and this
        // value restarts the animation.
        StartTime = Now();
        FrameRate = Animation->FrameRate;
    } else {
        rqLogAdd(("Sprite > Cant find animation \"" + std::string(tag ? tag : "") + "\"").c_str(),
                 1);
    }
    // Runs even when no animation was found. Update then does nothing, because it returns on a
    // null Animation.
    SetPlaying(true);
}

void TSprite::SetPlayState(uint8_t state) {
    if (state == PlayState)
        return;
    if (state == PlayStatePlaying) {
        if (PlayState == PlayStatePaused) {
            // Winds the clock back by the time already shown: at 200 ms per frame and Frame 3,
            // StartTime = Now - 600, so Update computes frame 3 again and play continues from
            // there.
            StartTime = Now() - static_cast<uint32_t>(FrameMs(FrameRate)) * Frame;
        } else if (PlayState == PlayStateStopped) {
            Frame = 0;
            StartTime = Now();
        }
    } else if (state == PlayStateStopped) {
        // A stopped sprite shows DefaultFrame, which LoadFromXML keeps below FrameCount.
        Frame = Animation ? Animation->DefaultFrame : 0;
    }
    PlayState = state;
}

void TSprite::SetActive(bool value) {
    Active = value;
    // Activity and playback go together: deactivating pauses the sprite, and activating resumes it
    // from the paused frame.
    SetPlaying(value);
}

void TSprite::Update() {
    if (!Animation)
        return;
    // With zero or one frame there is nothing to animate.
    if (Animation->FrameCount <= 1) {
        Frame = 0;
        return;
    }
    if (PlayState != PlayStatePlaying)
        return;
    const double frameMs = FrameMs(FrameRate);
    if (frameMs <= 0) {
        Frame = 0;
        return;
    }
    // Unsigned subtraction keeps the elapsed time right even when the 32-bit clock wraps. Example:
    // 1000 ms at 200 ms per frame gives index 5.
    const double index = double(Now() - StartTime) / frameMs;
    // The index is clamped to the 32-bit range before narrowing, and the 16-bit cast keeps the low
    // bits.
    Frame = static_cast<uint16_t>(static_cast<uint32_t>(std::min(index, 4294967295.0)));
    // A one-shot animation stops, showing DefaultFrame, once time passes its last frame. Otherwise
    // it loops: index 7 with 5 frames shows frame 2.
    if (PlayOnce && Frame >= Animation->FrameCount)
        Stop();
    else
        Frame = static_cast<uint16_t>(Frame % Animation->FrameCount);
}

void TSprite::Render() {
    if (!AnimationSet || !Animation || Animation->FrameCount == 0)
        return;
    // An empty sheet layout has no cells to show.
    if (AnimationSet->Cols == 0 || AnimationSet->Rows == 0)
        return;
    if (AnimationSet->Texture)
        rqGLTexEnable(AnimationSet->Texture);
    rqGLSetColor(0xFFFFFF, 255);
    // A paused sprite may carry a frame index from a longer animation.
    const uint16_t f = Frame < Animation->FrameCount ? Frame : Frame % Animation->FrameCount;
    glPushMatrix();
    // Frames[f] turns the position in the animation into a cell number of the sheet, which is laid
    // out as Cols by Rows.
    rqGLDrawSprite(X, Y, ToU16(Width), ToU16(Height), AnimationSet->Cols, AnimationSet->Rows,
                   static_cast<uint16_t>(Animation->Frames[f]), Angle, Flip);
    glPopMatrix();
}

// ---------------------------------------------------------------------------
// Manager

void TSpriteManager::Create() {
    // Added first, so it sits at index 0, where GetAnimationSet falls back to. Its one animation
    // alternates cells 0 and 1 of a 2 by 2 sheet at 5 fps, and its frame size stays 0 by 0.
    auto* dummy = new TSpriteAnimationSet;
    dummy->Name = "dummy";
    dummy->Cols = 2;
    dummy->Rows = 2;
    dummy->Texture = rqTextureLoad(nullptr, "data\\na.png", 1, 0);
    dummy->AddAnimationRange("", 0, 1, 5);
    Sprites.Add(dummy);
}

TSpriteManager::~TSpriteManager() {
    // Only the sets are freed here. The sprites are the TThingManager base's Things, which its own
    // destructor frees.
    Sprites.Clear(true);
}

void TSpriteManager::LoadFromXML(const char* file) {
    rqXMLParser xml;
    // A failed load or a root that is not "sprites" leaves the list unchanged and logs nothing
    // here.
    if (!xml.LoadFromFile(nullptr, file) || xml.tag != "sprites")
        return;
    for (size_t i = 0; i < xml.childCount; ++i) {
        const rqXMLNode& child = *xml.GetChildById(i);
        if (child.tag != "sprite")
            continue;
        auto* set = new TSpriteAnimationSet;
        set->LoadFromXML(child);
        Sprites.Add(set);
    }
}

TSpriteAnimationSet* TSpriteManager::GetAnimationSet(std::string_view name) const {
    for (int32_t i = 0; i < Sprites.Count(); ++i) {
        auto* set = static_cast<TSpriteAnimationSet*>(Sprites.At(i));
        if (set->Name == name)
            return set;
    }
    rqLogAdd(("Sprite > Cant find sprite set \"" + std::string(name) + "\"").c_str(), 2);
    // The first set, normally the dummy one, or null when Create never ran and nothing was loaded.
    return Sprites.Count() ? static_cast<TSpriteAnimationSet*>(Sprites.At(0)) : nullptr;
}

void TSpriteManager::AddSprite(TSprite* sprite) {
    Add(sprite);
    // The base list takes ownership, and the back-pointer lets the sprite reach its manager.
    sprite->Manager = this;
}

void TSpriteManager::Render() {
    // Blending is on for every sprite drawn. Texturing is turned off afterwards so later
    // untextured drawing is not affected.
    rqGLSetBlend(1);
    TThingManager::Render();
    rqGLTexDisable();
}

} // namespace amber
