/*
 * A particle behaviour decides how many particles an emitter has, where they start and how they
 * move. Emitters hold a fixed particle array with one colour and point size and draw it as GL
 * points. The manager owns the named behaviours and a pool of up to kMaxEmitters emitters. Emit
 * takes a free emitter, positions and activates it, looks up the behaviour, then lets the
 * behaviour Start and initialise each particle. An emitter turns itself off once no particle was
 * updated in an Update.
 */
#include "Particles.h"

#include <GL/gl.h>

#include <algorithm>

#include "Program.h"

namespace amber {

// ---------------------------------------------------------------------------
// Behaviours

void TParticleBehavior::Start(TParticleEmitter& emitter) {
    // Particle delays are measured from this time.
    emitter.SpawnTime = Now();
}

void TParticleBehavior::InitParticle(TParticleEmitter&, int, TParticle&) {}

void TParticleBehavior::UpdateParticle(TParticleEmitter&, TParticle& particle) {
    // DeltaTime is scaled by 1000, so a step of 0.016 takes 16 off Life; Matter's 1500 then lasts
    // about 94 updates.
    particle.Life -= static_cast<float>(DeltaTime * 1000);
}

void TParticleBehaviorMatter::Start(TParticleEmitter& emitter) {
    TParticleBehavior::Start(emitter);
    // Clamped to 0–kMaxParticles; blood asks for 15 and dust for 3.
    emitter.Count = static_cast<uint16_t>(std::clamp<int>(BurstSize, 0, kMaxParticles));
}

void TParticleBehaviorMatter::InitParticle(TParticleEmitter& emitter, int, TParticle& p) {
    p.Delay = 0;
    p.Life = 1500;
    // Each start value comes from the matching range's Pick.
    p.Position.x = emitter.X + static_cast<float>(OffsetX.Pick());
    p.Position.y = emitter.Y + static_cast<float>(OffsetY.Pick());
    p.Accel.x = static_cast<float>(AccelX.Pick());
    p.Accel.y = static_cast<float>(AccelY.Pick());
    p.Velocity.x = static_cast<float>(VelocityX.Pick());
    p.Velocity.y = static_cast<float>(VelocityY.Pick());
}

void TParticleBehaviorMatter::UpdateParticle(TParticleEmitter& emitter, TParticle& p) {
    TParticleBehavior::UpdateParticle(emitter, p);
    const float dt = static_cast<float>(DeltaTime);
    // Velocity is updated first, so the position step uses this update's new velocity.
    p.Velocity = Vec2Add(p.Velocity, Vec2Scale(p.Accel, dt));
    p.Position = Vec2Add(p.Position, Vec2Scale(p.Velocity, dt));
}

void TParticleBehaviorDust::SetDefaults() {
    Name = "dust";
    BurstSize = 3;
    OffsetX = {-3, 3};
    OffsetY = {-5, 0};
    // Y grows downward, so the negative y velocity throws the dust up and the positive
    // acceleration brings it back down.
    VelocityX = {-180, -45};
    VelocityY = {-200, -180};
    AccelX = {0, 10};
    AccelY = {400, 550};
}

void TParticleBehaviorDust::Start(TParticleEmitter& emitter) {
    TParticleBehaviorMatter::Start(emitter);
    const float c[4] = {0.2f, 0.2f, 0.2f, 0.4f};
    // The behaviour colours its whole emitter; particles have no colour of their own.
    std::copy(c, c + 4, emitter.Color);
    emitter.PointSize = 3;
}

void TParticleBehaviorBlood::SetDefaults() {
    Name = "blood";
    BurstSize = 15;
    OffsetX = {-5, 5};
    OffsetY = {0, 0};
    VelocityX = {-50, 50};
    // Blood is thrown up at 400–700 and pulled down at 800–1000; 550 against 900 peaks after about
    // 0.6 time units.
    VelocityY = {-700, -400};
    AccelX = {-20, 20};
    AccelY = {800, 1000};
}

void TParticleBehaviorBlood::Start(TParticleEmitter& emitter) {
    TParticleBehaviorMatter::Start(emitter);
    const float c[4] = {167 / 255.0f, 17 / 255.0f, 17 / 255.0f, 1};
    std::copy(c, c + 4, emitter.Color);
    emitter.PointSize = 12;
}

// ---------------------------------------------------------------------------
// Emitters

void TParticleEmitter::Create() {
    TThing2d::Create();
    PointSize = 1;
    std::fill(Color, Color + 4, 1.0f);
    Respawn = false;
    // Matter behaviours replace this default count in Start.
    Count = kMaxParticles;
}

void TParticleEmitter::SetActive(bool value) {
    Active = value;
    // Visibility follows activity, so an inactive emitter is not drawn.
    SetVisible(value);
}

void TParticleEmitter::Emit() {
    if (!Behavior)
        return;
    Behavior->Start(*this);
    for (int i = 0; i < Count; ++i)
        Behavior->InitParticle(*this, i, Particles[i]);
}

void TParticleEmitter::Update() {
    if (!Behavior) {
        SetActive(false);
        return;
    }
    const uint32_t age = Now() - SpawnTime;
    bool alive = false;
    for (int i = 0; i < Count; ++i) {
        TParticle& p = Particles[i];
        // A particle counts only once its Delay has passed and while Life is positive. Any other
        // particle is re-initialised in place when Respawn is set, and otherwise left as it is.
        if (int64_t(age) >= p.Delay && p.Life > 0) {
            Behavior->UpdateParticle(*this, p);
            alive = true;
        } else if (Respawn) {
            Behavior->InitParticle(*this, i, p);
        }
    }
    // A particle still waiting out its delay does not keep the emitter on.
    if (!alive)
        SetActive(false);
}

void TParticleEmitter::Render() {
    rqGLTexDisable();
    glPushMatrix();
    glPointSize(static_cast<float>(PointSize));
    glBegin(GL_POINTS);
    glColor4fv(Color);
    for (int i = 0; i < Count; ++i)
        glVertex2f(Particles[i].Position.x, Particles[i].Position.y);
    glEnd();
    glPopMatrix();
}

// ---------------------------------------------------------------------------
// Manager

void TParticleManager::Create() {
    auto* dust = new TParticleBehaviorDust;
    dust->Create();
    Behaviors.Add(dust);
    auto* blood = new TParticleBehaviorBlood;
    blood->Create();
    Behaviors.Add(blood);
}

TParticleEmitter* TParticleManager::GetFreeEmitter() {
    if (Count() < kMaxEmitters)
        return static_cast<TParticleEmitter*>(Add(NewThing<TParticleEmitter>()));
    for (int32_t i = 0; i < Count(); ++i)
        if (!Emitter(i)->Active)
            return Emitter(i);
    return nullptr;
}

TParticleBehavior* TParticleManager::FindBehavior(std::string_view name) const {
    for (int32_t i = 0; i < Behaviors.Count(); ++i) {
        auto* b = static_cast<TParticleBehavior*>(Behaviors.At(i));
        // The first behaviour with that name wins. An unknown name leaves the emitter without a
        // behaviour, so Emit draws nothing and the next Update turns the emitter off.
        if (b->Name == name)
            return b;
    }
    return nullptr;
}

void TParticleManager::Emit(std::string_view name, TVec2f position) {
    TParticleEmitter* e = GetFreeEmitter();
    if (!e)
        return;
    e->X = position.x;
    e->Y = position.y;
    e->SetActive(true);
    e->Behavior = FindBehavior(name);
    e->Emit();
}

void TParticleManager::Drift(float dx) {
    // While the manager is inactive nothing drifts. Otherwise every emitter and all its particles
    // shift, inactive emitters included, so a reused emitter starts from the shifted position
    // until Emit moves it.
    if (!Active)
        return;
    const float step = static_cast<float>(dx * DeltaTime);
    for (int32_t i = 0; i < Count(); ++i) {
        TParticleEmitter* e = Emitter(i);
        e->X += step;
        for (int j = 0; j < e->Count; ++j)
            e->Particles[j].Position.x += step;
    }
}

void TParticleManager::StopAll() {
    // Turns off and hides every pooled emitter, as Restart needs so no effect carries over from
    // the previous run.
    for (int32_t i = 0; i < Count(); ++i)
        Emitter(i)->SetActive(false);
}

} // namespace amber
