// Short bursts of coloured points: "dust" under the runner's feet and
// "blood" when the runner dies. Emitters are pooled things.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Thing2d.h"

namespace amber {

constexpr int kMaxParticles = 32;
constexpr int kMaxEmitters = 32;

struct TParticle {
    TVec2f Position;
    TVec2f Accel;    // px/s^2
    TVec2f Velocity; // px/s
    int32_t Delay;   // ms after the emitter's spawn before it moves
    float Life;      // ms left; kept fractional so it runs out at any frame rate
};
static_assert(sizeof(TParticle) == 32);

class TParticleEmitter;

class TParticleBehavior : public TObject {
public:
    // Second construction step (SetDefaults reaches the override).
    void Create() { SetDefaults(); }

    virtual void SetDefaults() {}
    virtual void Start(TParticleEmitter& emitter);
    virtual void InitParticle(TParticleEmitter& emitter, int index, TParticle& particle);
    virtual void UpdateParticle(TParticleEmitter& emitter, TParticle& particle);

    std::string Name;
};

struct TIntRange {
    int32_t Min = 0, Max = 0;
    int32_t Pick() const { return RandomInt(Min, Max); }
};

class TParticleBehaviorMatter : public TParticleBehavior {
public:
    void Start(TParticleEmitter& emitter) override;
    void InitParticle(TParticleEmitter& emitter, int index, TParticle& particle) override;
    void UpdateParticle(TParticleEmitter& emitter, TParticle& particle) override;

    int16_t BurstSize = 0;
    TIntRange OffsetX, OffsetY, VelocityX, VelocityY, AccelX, AccelY;
};

class TParticleBehaviorDust : public TParticleBehaviorMatter {
public:
    void SetDefaults() override;
    void Start(TParticleEmitter& emitter) override;
};

class TParticleBehaviorBlood : public TParticleBehaviorMatter {
public:
    void SetDefaults() override;
    void Start(TParticleEmitter& emitter) override;
};

class TParticleEmitter : public TThing2d {
public:
    void Create();

    void SetActive(bool value) override;
    void Render() override;
    void Update() override;
    virtual void Emit();

    int32_t PointSize = 1;
    float Color[4] = {1, 1, 1, 1};
    bool Respawn = false;
    uint32_t SpawnTime = 0;
    uint16_t Count = kMaxParticles;
    TParticleBehavior* Behavior = nullptr;
    std::array<TParticle, kMaxParticles> Particles{};
};

class TParticleManager : public TThingManager {
public:
    void Create();
    ~TParticleManager() override { Behaviors.Clear(true); }

    void Emit(std::string_view name, TVec2f position);
    TParticleEmitter* GetFreeEmitter();
    TParticleBehavior* FindBehavior(std::string_view name) const;
    void Drift(float dx);
    void StopAll();

    TParticleEmitter* Emitter(int32_t index) const {
        return static_cast<TParticleEmitter*>(Thing(index));
    }

    rqArray Behaviors;
};

} // namespace amber
