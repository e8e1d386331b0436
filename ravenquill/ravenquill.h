// libravenquill.so: the engine library's exported interface, the only header
// a host includes.
//
// Every export is a plain C function named rq*. Booleans are one byte (0
// false, anything else true; the engine returns 0 or 1). Texts are
// NUL-terminated 8-bit strings in the library's code page (1251 unless the
// library was built for another); texts and memory the engine returns stay
// the engine's. No exception leaves an export: failures are reported by the
// result and a line in the log file.
//
// A host registers its callbacks with rqRegProc, sets the caption and the log
// file name, then calls rqStart, which opens the window and GL context, calls
// InitProc, shows the window, calls LoadProc, runs the loop (FrameProc once
// per pass) until rqStop or a close, calls QuitProc and tears everything down
// before it returns. The engine runs on the calling thread.
#pragma once

#include <cstdint>

#if defined(__GNUC__)
#define RQ_API extern "C" __attribute__((visibility("default")))
#else
#define RQ_API extern "C"
#endif

// ---------------------------------------------------------------------------
// Types

using rqBool = uint8_t;

// A host callback: no arguments, no result.
using rqProc = void (*)();

// One element of an open-array argument (rqLogAddEx, rqPackExtractFiles): the
// array is passed as a pointer to the first record and the index of the last.
// value is pointer-sized because it carries text pointers.
struct rqTypedArg {
    intptr_t value;
    uint8_t type; // one of the codes below; the engine reads value only
};

enum : uint8_t {
    rqArgInteger = 0,
    rqArgText = 6,        // pointer to a NUL-terminated text
    rqArgCountedText = 11 // characters of a counted text the caller keeps alive
};

// A point filled by rqInpGetMousePos: client coordinates.
struct rqPoint {
    int32_t x;
    int32_t y;
};

// A texture. Engine-owned; hosts read width and height directly, so the field
// order is part of the interface.
struct rqTexture {
    uint32_t glName;
    char* name;         // file name without folders, resource name, or "tex" + GL name
    uint16_t extraRefs; // loads beyond the first sharing this texture
    uint16_t width;
    uint16_t height;
    rqTexture* prev;
    rqTexture* next;
};

// A console command procedure: the argument text, or nil when called from a
// key binding.
using rqConsoleProc = void (*)(const char* argument);

// Kinds of console commands (rqConsoleRegCmd).
enum : uint8_t {
    rqCmdProc = 0,    // target: rqConsoleProc
    rqCmdInteger = 1, // target: int32_t*
    rqCmdDouble = 2,  // target: double*
    rqCmdText = 3     // target: char**, set to an engine-owned 256-byte buffer
};

// An archive entry's directory record.
#pragma pack(push, 1)
struct rqPackEntry {
    uint32_t offset;   // data offset from the start of the file
    uint32_t packed;   // packed size
    uint32_t unpacked; // unpacked size
};
#pragma pack(pop)
static_assert(sizeof(rqPackEntry) == 12);

// ---------------------------------------------------------------------------
// Core: callbacks, start-up and the loop, timing, caption and version

RQ_API void rqRegProc(rqProc initProc, rqProc loadProc, rqProc reservedProc, rqProc frameProc,
                      rqProc quitProc);
RQ_API void rqSetTimer(uint16_t value);
RQ_API uint16_t rqGetTimer();
RQ_API void rqSetCaption(const char* caption);
RQ_API void rqSetLogFileName(const char* name);
RQ_API rqBool rqIsActive();
RQ_API int64_t rqCPUTime();
RQ_API double rqDeltaTime();
RQ_API void* rqGetHandle();
RQ_API const char* rqLocalDate();
RQ_API const char* rqLocalTime();
RQ_API const char* rqVersion();
RQ_API void rqStart(uint16_t width, uint16_t height, uint8_t frequency, uint8_t antialiasing,
                    rqBool fullscreen, rqBool vsync, rqBool log);
RQ_API void rqStop();

// ---------------------------------------------------------------------------
// Input: Windows virtual-key codes; buttons 1 left, 2 right, 3 middle, 4 and 5
// the extra buttons. Nothing is queued: one-shot entries (key-ups, button-ups,
// double clicks) stay set until read or reset.

RQ_API void rqInpReset();
RQ_API rqBool rqInpKeyPress(uint8_t vk);
RQ_API rqBool rqInpKeyUp(uint8_t vk);
RQ_API uint8_t rqInpGetKey();
RQ_API rqBool rqInpPressAnyKey();
RQ_API void rqInpBeginReadKeys(const char* text);
RQ_API void rqInpEndReadKeys();
RQ_API const char* rqInpGetReadKeys();
RQ_API uint16_t rqInpGetCaretPos();
RQ_API void rqInpGetMousePos(rqPoint* point);
RQ_API void rqInpSetMousePos(int32_t x, int32_t y);
RQ_API rqBool rqInpMousePress(uint8_t button);
RQ_API rqBool rqInpMouseClick(uint8_t button);
RQ_API rqBool rqInpMouseDblClick(uint8_t button);
RQ_API rqBool rqInpMouseUp(uint8_t button);
RQ_API uint8_t rqInpGetMouseBtnPress();
RQ_API uint16_t rqInpMouseWheel();

// ---------------------------------------------------------------------------
// Drawing and system fonts: immediate-mode OpenGL 1.1 helpers. Call them from
// FrameProc, in the engine's context.

RQ_API uint16_t rqGLGetFPS();
RQ_API uint16_t rqGLGetResX();
RQ_API uint16_t rqGLGetResY();
RQ_API void rqGLSetViewport();
RQ_API void rqGLSetBlend(uint8_t mode);
RQ_API void rqGLSetColor(uint32_t color, uint8_t alpha);
RQ_API void rqGLSetOrtho();
RQ_API void rqGLSetOrthoEx(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
RQ_API void rqGLSetPerspective(float fovY, float zNear, float zFar);
RQ_API void rqGLTexEnable(const rqTexture* texture);
RQ_API void rqGLTexDisable();
RQ_API void rqGLDrawTexture(float x, float y, uint16_t w, uint16_t h, float angle, uint8_t flip);
RQ_API void rqGLDrawSprite(float x, float y, uint16_t w, uint16_t h, uint16_t cols, uint16_t rows,
                           uint16_t frame, float angle, uint8_t flip);
RQ_API void rqGLDrawClip(float x, float y, uint16_t w, uint16_t h, int32_t sx, int32_t sy,
                         int32_t sw, int32_t sh, float angle);
RQ_API void rqGLDrawTile(const rqTexture* texture, float x, float y, float w, float h, float u,
                         float v);
RQ_API void rqGLClearScreen(rqBool color, rqBool depth, rqBool stencil);
RQ_API uint32_t rqGLFontInit(const char* face, uint8_t size);
RQ_API void rqGLFontDraw(uint32_t base, float x, float y, const char* text);
RQ_API void rqGLFontFree(uint32_t base);
RQ_API uint32_t rqGLFontInit3D(const char* face);
RQ_API void rqGLFontRender3D(uint32_t base, const char* text);

// ---------------------------------------------------------------------------
// Textures: BMP, JPEG, PNG, GIF, TGA and DDS from disk or a pack archive,
// shared by bare file name; a failed load gives the default texture.

RQ_API void rqTextureParams(uint8_t filter, uint8_t anisotropy, rqBool compress);
RQ_API rqTexture* rqTextureByName(const char* name);
RQ_API rqTexture* rqTextureCreate(uint16_t width, uint16_t height, uint32_t internalFormat,
                                  uint32_t format, const void* data, rqBool mipmaps, rqBool clamp);
RQ_API rqTexture* rqTextureLoad(const char* archive, const char* file, rqBool mipmaps,
                                rqBool clamp);
RQ_API void rqTextureUnload(rqTexture* texture);

// ---------------------------------------------------------------------------
// The drop-down console, opened with the backquote key.

RQ_API void rqConsoleCreate(rqTexture* font, uint32_t background, uint32_t textColor);
RQ_API rqBool rqConsoleIsActive();
RQ_API void rqConsolePrint(const char* text);
RQ_API void rqConsoleRegCmd(const char* name, void* target, uint8_t kind);
RQ_API void rqConsoleUnRegCmd(const char* name);
RQ_API void rqConsoleClear();
RQ_API void rqConsoleLineColor(uint32_t color);
RQ_API void rqConsoleExecFile(const char* fileName);
RQ_API void rqConsoleRender();

// ---------------------------------------------------------------------------
// The log file and INI files beside the host program.

RQ_API void rqLogAdd(const char* text, uint8_t level);
RQ_API void rqLogAddEx(const char* format, const rqTypedArg* args, int32_t lastIndex,
                       uint8_t level);
RQ_API void rqLogRewrite(const char* fileName);

RQ_API void rqIniAssign(const char* fileName);
RQ_API void rqIniWriteStr(const char* section, const char* key, const char* value);
RQ_API const char* rqIniReadStr(const char* section, const char* key);
RQ_API void rqIniWriteInt(const char* section, const char* key, int32_t value);
RQ_API int32_t rqIniReadInt(const char* section, const char* key);
RQ_API void rqIniWriteBool(const char* section, const char* key, rqBool value);
RQ_API rqBool rqIniReadBool(const char* section, const char* key);

// ---------------------------------------------------------------------------
// Pack archives ("MPX").

RQ_API uint8_t* rqPackLoadInMem(const char* archive, const char* fileName, uint32_t* size,
                                rqPackEntry* entry);
RQ_API void rqPackSetPassword(const char* password);
RQ_API void rqPackExtractFiles(const char* archive, const rqTypedArg* names, int32_t high,
                               const char* destDir);
RQ_API const char* rqPackGetFileList(const char* archive, int32_t separator);
RQ_API rqBool rqPackFileExists(const char* archive, const char* name, rqPackEntry** entry);
RQ_API void rqPackReset(rqBool dataOnly);

// ---------------------------------------------------------------------------
// Sound channels and WAV samples (ids and channels: 0xFFFF is none).

RQ_API rqBool rqSoundInit(uint8_t channels);
RQ_API uint16_t rqSoundLoad(const char* pack, const char* file);
RQ_API uint16_t rqSoundPlay(uint16_t id, rqBool loop);
RQ_API void rqSoundStop(uint16_t id);
RQ_API void rqSoundStopAll();
RQ_API void rqSoundFree(uint16_t id);
RQ_API void rqSoundSetVolume(uint16_t channel, uint8_t volume);
RQ_API void rqSoundVolumeAll(uint8_t volume);
RQ_API void rqSoundFreqAll(uint32_t frequency);
RQ_API void rqSoundSetFrequency(uint16_t channel, uint16_t frequency);
RQ_API rqBool rqSoundEnable(rqBool on);
RQ_API rqBool rqSoundIsPlaying(uint16_t channel);

// ---------------------------------------------------------------------------
// Ogg Vorbis music, streamed on a thread of its own.

RQ_API rqBool rqOggLoad(const char* file);
RQ_API void rqOggPlay(rqBool loop);
RQ_API void rqOggStop();
RQ_API void rqOggPause();
RQ_API rqBool rqOggIsPlaying();
RQ_API void rqOggSetVolume(uint8_t volume);

// ---------------------------------------------------------------------------
// MCI music: one WAV or Ogg file at a time.

RQ_API void rqMCIPlayFile(const char* file, rqBool loop);
RQ_API void rqMCIStop();

// ---------------------------------------------------------------------------
// HTTP downloads.

RQ_API rqBool rqInetSessionOpen();
RQ_API rqBool rqInetIsFileExists(const char* url);
RQ_API rqBool rqInetDownload(const char* url, const char* localFile);
RQ_API void rqInetSessionClose();
RQ_API const char* rqInetCurrentFile();
RQ_API uint8_t rqInetCurrentPercent();
