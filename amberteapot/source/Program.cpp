/*
 * Holds the game's global state and the four callbacks the engine calls. OnEngineInit marks the
 * engine as started, logs the texture units and which OpenGL extension groups are present, then
 * reads the screen size. OnEngineLoad has to set up sound before loading any effect; it then
 * creates the GUI manager with its fonts, the particle manager and both stages, starts the music
 * and switches to the splash stage. OnEngineFrame stores the frame time before running the current
 * stage. OnEngineQuit deletes what load created and nulls each global pointer, so later checks see
 * it as gone.
 */
#include "Program.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstring>
#include <string>

#include "GameStage.h"
#include "Particles.h"
#include "Ravenquill.h"
#include "SplashScreensStage.h"
#include "StageController.h"
#include "ui/GUI.h"

#ifndef GL_MAX_TEXTURE_UNITS_ARB
// Defined only when the GL headers lack it, so the query in OnEngineInit still builds.
#define GL_MAX_TEXTURE_UNITS_ARB 0x84E2
#endif

namespace amber {

double DeltaTime = 0;
uint16_t ScreenWidth = 0, ScreenHeight = 0, ScreenHalfWidth = 0, ScreenHalfHeight = 0;
bool SoundOn = true;
uint8_t SoundVolume = 100;
uint16_t SndStep = kNoSound, SndJump = kNoSound, SndLand = kNoSound, SndDeath = kNoSound,
         SndDie = kNoSound;
TGUIManager* GUIManager = nullptr;
TParticleManager* ParticleManager = nullptr;
TSplashStage* StageSplash = nullptr;
TGameStage* StageGame = nullptr;

void SetScreenSize(uint16_t width, uint16_t height) {
    ScreenWidth = width;
    ScreenHeight = height;
    // The halves round down; a width of 801 gives 400.
    ScreenHalfWidth = static_cast<uint16_t>(width >> 1);
    ScreenHalfHeight = static_cast<uint16_t>(height >> 1);
}

namespace {

bool g_started = false;

// An extension group counts as present when the driver names its
// extension and hands out the entry point.
bool Resolves(const char* extension, const char* entry) {
    const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // glGetString gives null when no context is current, and that counts as unsupported.
    if (!list)
        return false;
    const size_t n = std::strlen(extension);
    bool named = false;
    // A hit counts only as a whole word, with the list start or a space before it and a space or
    // the end after it. This way a name is never matched inside a longer one. The search goes on
    // from p + 1, so a partial hit does not hide a later exact one.
    for (const char* p = std::strstr(list, extension); p; p = std::strstr(p + 1, extension))
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            named = true;
    return named && glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(entry)) != nullptr;
}

void LogGroup(const char* what, bool supported, uint8_t missingLevel) {
    const std::string line = std::string(what) + (supported ? ": Supported" : ": not Supported");
    // A present group always logs at level 1, while a missing one logs at the caller's level: 1
    // for multitexturing and 2 for the others.
    rqLogAdd(line.c_str(), supported ? 1 : missingLevel);
}

} // namespace

bool EngineStarted() {
    return g_started;
}

void OnEngineInit() {
    g_started = true;
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    const std::string line = "Max Texture Units: " + std::to_string(static_cast<uint32_t>(units));
    rqLogAdd(line.c_str(), 1);
    LogGroup("Multitexturing", Resolves("GL_ARB_multitexture", "glActiveTextureARB"), 1);
    LogGroup("Vertex Buffer Object", Resolves("GL_ARB_vertex_buffer_object", "glBindBufferARB"), 2);
    LogGroup("Frame Buffer Object", Resolves("GL_EXT_framebuffer_object", "glGenRenderbuffersEXT"),
             2);
    LogGroup("Shaders(GLSL)", Resolves("GL_ARB_shader_objects", "glCreateProgramObjectARB"), 2);
    // The screen size globals come from the engine's resolution, only after the extension checks.
    SetScreenSize(rqGLGetResX(), rqGLGetResY());
    rqGLSetBlend(1);
}

void OnEngineLoad() {
    // Sound has to be initialised before the rqSoundLoad calls below, which store their handles in
    // the Snd globals.
    rqSoundInit(32);
    rqSoundEnable(SoundOn);
    rqSoundVolumeAll(SoundVolume);

    GUIManager = new TGUIManager;
    GUIManager->Fonts
        .AddFont("default", "data\\font\\default.nfa", "data\\font\\default.png", -5, 15)
        .AddFont("large", "data\\font\\large.nfa", "data\\font\\large.png", 0, 20)
        .AddFont("digits", "data\\font\\digits.nfa", "data\\font\\digits.png", 0, 20);

    SndStep = rqSoundLoad(nullptr, "data\\sound\\step.wav");
    SndJump = rqSoundLoad(nullptr, "data\\sound\\jump.wav");
    SndLand = rqSoundLoad(nullptr, "data\\sound\\land.wav");
    SndDeath = rqSoundLoad(nullptr, "data\\sound\\death.wav");
    rqSoundSetFrequency(SndDeath, 25000);
    SndDie = rqSoundLoad(nullptr, "data\\sound\\die.wav");

    ParticleManager = new TParticleManager;
    // Particle managers are built in two steps: Create runs once the object exists.
    ParticleManager->Create();
    StageSplash = NewStage<TSplashStage>();
    StageGame = NewStage<TGameStage>();

    rqOggLoad("data\\music\\01.ogg");
    rqOggPlay(1);
    // The switch comes last, once both stage globals point at live stages.
    SwitchStage(StageSplash);
}

void OnEngineFrame() {
    // Stored before the stage runs, so every update in this frame multiplies by the same step.
    DeltaTime = rqDeltaTime();
    StageFrame();
}

void OnEngineQuit() {
    // Each pointer is nulled after deletion; for example, TPlayer::EmitDust tests ParticleManager
    // before using it.
    delete ParticleManager;
    ParticleManager = nullptr;
    delete GUIManager;
    GUIManager = nullptr;
    FreeStages();
    // FreeStages releases the stages, so the stage globals would dangle if they were kept.
    StageSplash = nullptr;
    StageGame = nullptr;
}

} // namespace amber
