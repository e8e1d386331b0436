// A stand-in for the engine library's exports: a clock the test sets, the
// log lines as the engine would write them, textures of chosen sizes, input
// the test holds, and a record of sounds, music and sprite draws.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ravenquill.h"

namespace fake {

struct SpriteDraw {
    float x, y;
    uint16_t w, h, cols, rows, frame;
    uint8_t flip;
};

struct Engine {
    uint32_t now = 100000;
    double delta = 0;
    std::vector<std::string> log;
    // Textures: sizes by file name (default 64 x 64); loads and unloads seen.
    std::map<std::string, std::pair<uint16_t, uint16_t>> textureSizes;
    std::vector<std::string> textureLoads;
    int textureUnloads = 0;
    // Input.
    bool anyKey = false;
    bool keyDown[256] = {};
    bool keyUp[256] = {};
    int32_t mouseX = 0, mouseY = 0;
    uint8_t button = 0;
    int inputResets = 0;
    // Sound and music.
    std::vector<std::string> soundLoads;
    std::vector<uint16_t> soundPlays;
    std::vector<bool> soundEnables;
    int oggPlays = 0, oggPauses = 0;
    bool stopped = false;
    // Archives: entries by name; resets seen.
    std::map<std::string, std::string> pack;
    int packResets = 0;
    // Drawing.
    std::vector<SpriteDraw> sprites;
    int tiles = 0;

    void Advance(uint32_t ms) { now += ms; }
    // Log lines holding text.
    int Count(const std::string& text) const;
    void PressKey(uint8_t vk);
    void ReleaseKey(uint8_t vk);
};

// The one engine of the process, reset by Reset().
Engine& Get();
void Reset();

} // namespace fake
