// The drop-down console: a panel over the top of the screen that the
// backquote key slides in and out. While open it captures typed text, keeps a
// history and runs lines as commands: host procedures and host variables
// (integer, float, text) registered by name, plus the built-ins exec, echo,
// bind, unbind, cmdlist, clear and quit. Procedures bound to keys run every
// frame while the key is held and the console is closed. Printed lines take
// colour codes ^0..^6.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rqTypes.h"

struct rqTexture;

// A command procedure: the argument text, or nil when called from a key binding.
using rqConsoleProc = void (*)(const char* argument);

enum : uint8_t {
    rqCmdProc = 0,    // target: rqConsoleProc
    rqCmdInteger = 1, // target: int32_t*
    rqCmdDouble = 2,  // target: double*
    rqCmdText = 3     // target: char**, set to an engine-owned 256-byte buffer
};

RQ_API void rqConsoleCreate(rqTexture* font, uint32_t background, uint32_t textColor);
RQ_API rqBool rqConsoleIsActive();
RQ_API void rqConsolePrint(const char* text);
RQ_API void rqConsoleRegCmd(const char* name, void* target, uint8_t kind);
RQ_API void rqConsoleUnRegCmd(const char* name);
RQ_API void rqConsoleClear();
RQ_API void rqConsoleLineColor(uint32_t color);
RQ_API void rqConsoleExecFile(const char* fileName);
RQ_API void rqConsoleRender();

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
    float glyphs[256][2] = {}; // top-left (u, v) of each character's cell
    int execDepth = 0;
};

// The console, nullptr while it does not exist.
Console* Get();
// Once per loop pass: sliding, history keys, Enter, key bindings.
void Update();
// Shutdown: buffers released, the console gone.
void Release();
// Runs one line as if it had been entered.
void Execute(const std::string& line);

// How deeply configuration files may execute one another.
constexpr int kMaxExecDepth = 16;

} // namespace rq::console
