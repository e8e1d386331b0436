// Program-wide state of the game and the four callbacks it gives the engine.
#pragma once

#include <cstdint>

namespace amber {

class TGUIManager;
class TParticleManager;
class TSplashStage;
class TGameStage;

// Seconds between the last two engine loop passes; every time-based update
// multiplies by it.
extern double DeltaTime;
extern uint16_t ScreenWidth, ScreenHeight, ScreenHalfWidth, ScreenHalfHeight;
extern bool SoundOn;
extern uint8_t SoundVolume;
extern uint16_t SndStep, SndJump, SndLand, SndDeath, SndDie;
extern TGUIManager* GUIManager;
extern TParticleManager* ParticleManager;
extern TSplashStage* StageSplash;
extern TGameStage* StageGame;

// Sets the screen size globals (and their halves).
void SetScreenSize(uint16_t width, uint16_t height);

// True once the engine had a window and called OnEngineInit.
bool EngineStarted();

void OnEngineInit();
void OnEngineLoad();
void OnEngineFrame();
void OnEngineQuit();

} // namespace amber
