/*
 * Implements the engine's exports over one process-wide fake::Engine record. Each rq* function
 * either returns what the test put in the record (clock, delta, keys, mouse, archive entries,
 * texture sizes) or appends to it what the game asked for (log lines, sprite draws, texture and
 * sound loads, counters). Reset replaces the record and frees every texture handed out, so
 * pointers from rqTextureLoad live only until then. Pointers from rqPackLoadInMem point into the
 * record's map and live only while that entry is unchanged.
 */
#include "fake_engine.h"

#include <cstdarg>
#include <cstring>
#include <memory>

namespace {
// Built during static initialisation, so Get works even in a test that never calls Reset.
std::unique_ptr<fake::Engine> g_engine = std::make_unique<fake::Engine>();
// Owns every texture rqTextureLoad hands out; rqTextureUnload only counts, so a game pointer stays
// valid after unloading until Reset clears this.
std::vector<std::unique_ptr<rqTexture>> g_textures;
} // namespace

namespace fake {

Engine& Get() {
    return *g_engine;
}

void Reset() {
    // Replaced rather than cleared so that every field returns to its initialiser in
    // fake_engine.h, the clock included.
    g_engine = std::make_unique<Engine>();
    g_textures.clear();
}

// Counts lines, not occurrences: a line holding the text twice counts once.
int Engine::Count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : log)
        if (line.find(text) != std::string::npos)
            ++n;
    return n;
}

// The key stays down until ReleaseKey; anyKey is a single flag, not a count of held keys.
void Engine::PressKey(uint8_t vk) {
    keyDown[vk] = true;
    anyKey = true;
}

void Engine::ReleaseKey(uint8_t vk) {
    // keyUp is a one-shot flag that rqInpKeyUp consumes; anyKey drops even if another key is still
    // pressed.
    keyDown[vk] = false;
    keyUp[vk] = true;
    anyKey = false;
}

} // namespace fake

using fake::Get;

// --- core, log

RQ_API int64_t rqCPUTime() {
    // The uint32_t clock widened to the export's 64-bit type.
    return Get().now;
}
RQ_API double rqDeltaTime() {
    return Get().delta;
}
RQ_API void rqStop() {
    Get().stopped = true;
}

RQ_API void rqLogAdd(const char* text, uint8_t level) {
    // A null text logs an empty line; level 1 prefixes "- ", level 2 "-- ", any other level none,
    // so tests match lines such as "-- Array > Index out of bounds!".
    std::string line = text ? text : "";
    if (level == 1)
        line = "- " + line;
    if (level == 2)
        line = "-- " + line;
    Get().log.push_back(line);
}

// %s takes a text pointer, %d and %u an integer: what the game passes.
RQ_API void rqLogAddEx(const char* format, const rqTypedArg* args, int32_t lastIndex,
                       uint8_t level) {
    std::string out;
    int32_t next = 0;
    for (const char* p = format; *p; ++p) {
        // A '%' that ends the format is copied as it is.
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        const char conversion = *++p;
        // Every conversion takes the next argument, unknown ones included; past lastIndex (-1 for
        // none) the value is 0, so a missing %s prints "(null)" and a missing %d prints "0".
        const intptr_t value = next <= lastIndex ? args[next].value : 0;
        ++next;
        // Example: "a %s b %d" with args {"x", 5} and lastIndex 1 gives "a x b 5"; "%%" prints "%"
        // but still uses up one argument.
        if (conversion == 's')
            out += value ? reinterpret_cast<const char*>(value) : "(null)";
        else if (conversion == 'd' || conversion == 'u')
            out += std::to_string(value);
        else
            out += conversion;
    }
    rqLogAdd(out.c_str(), level);
}

// --- drawing

RQ_API void rqGLSetBlend(uint8_t) {}
RQ_API void rqGLSetColor(uint32_t, uint8_t) {}
RQ_API void rqGLSetOrtho() {}
RQ_API void rqGLTexEnable(const rqTexture*) {}
RQ_API void rqGLTexDisable() {}
RQ_API void rqGLClearScreen(rqBool, rqBool, rqBool) {}
// Fixed at 1024 x 768, the size GameTest sets with SetScreenSize.
RQ_API uint16_t rqGLGetResX() {
    return 1024;
}
RQ_API uint16_t rqGLGetResY() {
    return 768;
}
RQ_API void rqGLDrawTexture(float, float, uint16_t, uint16_t, float, uint8_t) {}
RQ_API void rqGLDrawSprite(float x, float y, uint16_t w, uint16_t h, uint16_t cols, uint16_t rows,
                           uint16_t frame, float, uint8_t flip) {
    // Every sprite draw is kept with its arguments so tests can check frames and flips; tiles are
    // only counted.
    Get().sprites.push_back({x, y, w, h, cols, rows, frame, flip});
}
RQ_API void rqGLDrawTile(const rqTexture*, float, float, float, float, float, float) {
    ++Get().tiles;
}

// --- textures

RQ_API rqTexture* rqTextureLoad(const char*, const char* file, rqBool, rqBool) {
    // The name is recorded before the size lookup; a name absent from textureSizes gives a 64 x 64
    // texture, with all other fields zeroed.
    Get().textureLoads.push_back(file ? file : "");
    auto t = std::make_unique<rqTexture>();
    std::memset(t.get(), 0, sizeof(rqTexture));
    auto it = Get().textureSizes.find(file ? file : "");
    t->width = it == Get().textureSizes.end() ? 64 : it->second.first;
    t->height = it == Get().textureSizes.end() ? 64 : it->second.second;
    g_textures.push_back(std::move(t));
    return g_textures.back().get();
}
RQ_API void rqTextureUnload(rqTexture* texture) {
    // Null unloads are not counted.
    if (texture)
        ++Get().textureUnloads;
}

// --- input

RQ_API rqBool rqInpKeyPress(uint8_t vk) {
    return Get().keyDown[vk];
}
RQ_API rqBool rqInpKeyUp(uint8_t vk) {
    // Reading a key-up clears it, so a second call for the same release returns false.
    const bool up = Get().keyUp[vk];
    Get().keyUp[vk] = false;
    return up;
}
RQ_API rqBool rqInpPressAnyKey() {
    return Get().anyKey;
}
RQ_API void rqInpReset() {
    // Clears only key-up flags; keys held down and anyKey remain.
    std::memset(Get().keyUp, 0, sizeof Get().keyUp);
    ++Get().inputResets;
}
RQ_API void rqInpGetMousePos(rqPoint* point) {
    point->x = Get().mouseX;
    point->y = Get().mouseY;
}
RQ_API uint8_t rqInpGetMouseBtnPress() {
    return Get().button;
}

// --- archives

RQ_API uint8_t* rqPackLoadInMem(const char*, const char* fileName, uint32_t* size, rqPackEntry*) {
    // On a miss, size is left untouched and nothing is logged here; the caller logs.
    auto it = Get().pack.find(fileName ? fileName : "");
    if (it == Get().pack.end())
        return nullptr;
    *size = static_cast<uint32_t>(it->second.size());
    // No copy: the pointer is into the map's string and is not freed by the caller.
    return reinterpret_cast<uint8_t*>(it->second.data());
}
RQ_API void rqPackReset(rqBool) {
    // Counted so tests can see that closing an archive entry releases it.
    ++Get().packResets;
}

// --- sound and music

RQ_API rqBool rqSoundInit(uint8_t) {
    return 1;
}
RQ_API rqBool rqSoundEnable(rqBool on) {
    // Each call is recorded, and the state asked for is reported back as the result.
    Get().soundEnables.push_back(on != 0);
    return on;
}
RQ_API void rqSoundVolumeAll(uint8_t) {}
RQ_API uint16_t rqSoundLoad(const char*, const char* file) {
    Get().soundLoads.push_back(file);
    // The id is the load's index, so the first sound loaded is 0, the next 1.
    return static_cast<uint16_t>(Get().soundLoads.size() - 1);
}
RQ_API void rqSoundSetFrequency(uint16_t, uint16_t) {}
RQ_API uint16_t rqSoundPlay(uint16_t id, rqBool) {
    Get().soundPlays.push_back(id);
    return id;
}
RQ_API rqBool rqSoundIsPlaying(uint16_t) {
    // Never playing, so code that waits on a sound does not block.
    return 0;
}
RQ_API rqBool rqOggLoad(const char*) {
    return 1;
}
RQ_API void rqOggPlay(rqBool) {
    ++Get().oggPlays;
}
RQ_API void rqOggPause() {
    ++Get().oggPauses;
}
