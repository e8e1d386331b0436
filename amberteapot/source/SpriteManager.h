// Sprites: things that show one cell of a sprite sheet and play named
// animations in real time; their sheets come from "data\sprites.xml".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Thing2d.h"

namespace amber {

using TSpriteFrame = uint32_t;

class TSpriteAnimation : public TObject {
public:
    explicit TSpriteAnimation(std::string tag = {}) : Tag(std::move(tag)) {}
    void AddFrame(TSpriteFrame cell);
    void ClearFrames();
    void LoadFromXML(const rqXMLNode& node);

    std::string Tag;
    uint16_t FrameCount = 0;
    float FrameRate = 0;
    uint16_t DefaultFrame = 0;
    std::vector<TSpriteFrame> Frames;
};

class TSpriteAnimationSet : public TObject {
public:
    ~TSpriteAnimationSet() override { Animations.Clear(true); }

    TSpriteAnimation* AddAnimation(std::string_view tag, float frameRate);
    TSpriteAnimation* AddAnimationRange(std::string_view tag, int32_t from, int32_t to,
                                        float frameRate);
    // The animation with this tag; the first one for a null or unknown tag.
    TSpriteAnimation* GetAnimation(const char* tag) const;
    void LoadFromXML(const rqXMLNode& node);

    std::string Name;
    rqTexture* Texture = nullptr;
    uint16_t FrameWidth = 0, FrameHeight = 0, Cols = 0, Rows = 0;
    rqArray Animations;
};

enum : uint8_t { PlayStatePlaying = 0, PlayStatePaused = 1, PlayStateStopped = 2 };

class TSprite : public TThing2d {
public:
    void Create(TSpriteAnimationSet* animationSet);

    void SetAnimationSet(TSpriteAnimationSet* set);
    void Play(const char* tag, bool once);
    void SetPlaying(bool value) { SetPlayState(value ? PlayStatePlaying : PlayStatePaused); }
    void Stop() { SetPlayState(PlayStateStopped); }
    bool IsPlaying() const { return PlayState == PlayStatePlaying; }

    void SetActive(bool value) override;
    void Render() override;
    void Update() override;

    float FrameRate = 0;
    uint16_t Frame = 0;
    uint32_t StartTime = 0;
    uint8_t Flip = 0;
    bool PlayOnce = false;
    uint8_t PlayState = PlayStatePlaying;
    TSpriteAnimation* Animation = nullptr;
    TSpriteAnimationSet* AnimationSet = nullptr;

private:
    void SetPlayState(uint8_t state);
};

class TSpriteManager : public TThingManager {
public:
    void Create();
    ~TSpriteManager() override;

    // Appends one set per sprite element of the sprite file.
    void LoadFromXML(const char* file);
    // The set of that name; the built-in dummy set (logged) when none has it.
    TSpriteAnimationSet* GetAnimationSet(std::string_view name) const;
    void AddSprite(TSprite* sprite);
    void Render() override;

    rqArray Sprites;
};

} // namespace amber
