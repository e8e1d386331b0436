// The drop-down console: a panel over the top of the screen that the
// backquote key slides in and out. While open it captures typed text, keeps a
// history and runs lines as commands: host procedures and host variables
// (integer, float, text) registered by name, plus the built-ins exec, echo,
// bind, unbind, cmdlist, clear and quit. Procedures bound to keys run every
// frame while the key is held and the console is closed. Printed lines take
// colour codes ^0..^6.
//
// Internal to the library: its exports are declared in ravenquill.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ravenquill.h"

namespace rq::console {

struct Vertex {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
};
static_assert(sizeof(Vertex) == 20);

struct Command {
    std::string name; // lower case, at most 32 characters
    uint8_t kind = 0;
    void* target = nullptr;
    uint8_t key = 0; // bound virtual key, 0 when unbound
};

struct Console {
    bool open = false;
    bool sliding = false; // a toggle request is being carried out
    int16_t height = 0;
    float position = 0;
    const rqTexture* font = nullptr;
    uint32_t background = 0, textColor = 0, lineColor = 0;
    bool caretVisible = false;
    std::vector<Command> commands;
    uint8_t lineCapacity = 0;
    std::vector<std::string> lines; // newest first
    int16_t historyIndex = -1;
    std::vector<std::string> history; // newest first, at most 32
    std::vector<Vertex> vertices;
    bool geometryStale = false; // lines changed since the vertices were built
    uint32_t rebuilds = 0;      // times the vertices were built
    float glyphs[256][2] = {};  // top-left (u, v) of each character's cell
    int execDepth = 0;
    int execRuns = 0; // files run since the outermost exec began
};

// The console, nullptr while it does not exist.
Console* Get();
// Once per loop pass: sliding, history keys, Enter, key bindings.
void Update();
// Shutdown: buffers released, the console gone.
void Release();
// Runs one line as if it had been entered.
void Execute(const std::string& line);
// The printed lines' vertices, rebuilt first when lines changed since the
// last call. Drawing calls it once a frame, so a file printing thousands of
// lines costs one rebuild, not one per line.
const std::vector<Vertex>& Geometry();

// How deeply configuration files may execute one another.
constexpr int kMaxExecDepth = 16;
// How many files one outermost exec may run in all: a file that executes
// itself several times would otherwise run that many to the power of the depth.
constexpr int kMaxExecRuns = 256;

} // namespace rq::console
