/*
 * The drop-down console keeps one global Console holding its printed lines (newest first), a
 * command table, the input history and the slide state. Update, installed as an engine hook,
 * slides the console, walks the history, takes submitted lines from input and runs them through
 * Execute, and fires key bindings while it is closed. Execute matches a line's first word against
 * the table and calls a procedure or writes the host's integer, double or text target, reporting
 * through Print, which marks the vertex geometry stale. rqConsoleRender draws the panel and calls
 * Geometry, which rebuilds the glyph quads only when stale. rqConsoleCreate must run first: every
 * other export returns without effect while no console exists.
 */
#include "rqConsole.h"

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "regular_file.h"
#include "rqEngine.h"
#include "rqFiles.h"
#include "rqInput.h"
#include "rqTextures.h"
#include "rqUtils.h"

namespace rq::console {
namespace {

// Null before rqConsoleCreate and after Release; a command procedure may call Release, so code
// that runs one re-checks this pointer afterwards instead of keeping a Console*.
std::unique_ptr<Console> g_console;

// Multiplied by the frame's delta time, so a 250-pixel console opens in about 0.3 s whatever the
// frame rate.
constexpr float kSlideSpeed = 850.0f; // pixels per second
// Printed lines are cut to this length, and text targets get buffers of this size plus one for the
// NUL.
constexpr size_t kMaxLine = 255;
// Names are lowercased and cut to this length when registered or unregistered; Execute does not
// cut the typed word, so a longer typed name never matches.
constexpr size_t kMaxName = 32;
constexpr int kMaxHistory = 32;
constexpr uint32_t kCaretBlinkMs = 530; // the system's default caret blink time
// Windows virtual-key codes of the up and down arrows, used only to walk the history.
constexpr uint8_t kVkUp = 0x26, kVkDown = 0x28;
const char kQuote = '"';

struct KeyName {
    const char* name;
    uint8_t vk;
};

// Names for bind and unbind, each the Windows virtual-key code of its key.
const KeyName kKeyNames[] = {
    {"esc", 27},       {"f1", 112},        {"f2", 113},     {"f3", 114},     {"f4", 115},
    {"f5", 116},       {"f6", 117},        {"f7", 118},     {"f8", 119},     {"f9", 120},
    {"f10", 121},      {"f11", 122},       {"f12", 123},    {"scroll", 145}, {"1", 49},
    {"2", 50},         {"3", 51},          {"4", 52},       {"5", 53},       {"6", 54},
    {"7", 55},         {"8", 56},          {"9", 57},       {"0", 48},       {"minus", 189},
    {"=", 187},        {"\\", 220},        {"back", 8},     {"insert", 45},  {"home", 36},
    {"pageup", 33},    {"numlock", 144},   {"/", 111},      {"*", 106},      {"-", 109},
    {"tab", 9},        {"q", 81},          {"w", 87},       {"e", 69},       {"r", 82},
    {"t", 84},         {"y", 89},          {"u", 85},       {"i", 73},       {"o", 79},
    {"p", 80},         {"[", 219},         {"]", 221},      {"delete", 46},  {"end", 35},
    {"pagedown", 34},  {"num7", 103},      {"num8", 104},   {"num9", 105},   {"+", 107},
    {"capslock", 20},  {"a", 65},          {"s", 83},       {"d", 68},       {"f", 70},
    {"g", 71},         {"h", 72},          {"j", 74},       {"k", 75},       {"l", 76},
    {"enter", 13},     {"num4", 100},      {"num5", 101},   {"num6", 102},   {"shift", 16},
    {"z", 90},         {"x", 88},          {"c", 67},       {"v", 86},       {"b", 66},
    {"n", 78},         {"m", 77},          {"uparrow", 38}, {"num1", 97},    {"num2", 98},
    {"num3", 99},      {"ctrl", 17},       {"alt", 18},     {"space", 32},   {"leftarrow", 37},
    {"downarrow", 40}, {"rightarrow", 39}, {"num0", 96},
};
static_assert(sizeof kKeyNames / sizeof kKeyNames[0] == 88);

// Exact, case-sensitive comparison against the lowercase names, so callers lower the text first;
// null when the name is unknown.
const KeyName* FindKey(const std::string& name) {
    for (const KeyName& k : kKeyNames)
        if (name == k.name)
            return &k;
    return nullptr;
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Casting to unsigned keeps bytes 128 to 255 of the code page from counting as blank.
bool Blank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

std::string TrimLeft(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && Blank(s[i]))
        ++i;
    return s.substr(i);
}

std::string TrimRight(const std::string& s) {
    size_t n = s.size();
    while (n > 0 && Blank(s[n - 1]))
        --n;
    return s.substr(0, n);
}

std::string Trim(const std::string& s) {
    return TrimRight(TrimLeft(s));
}

struct Rgb {
    uint8_t r, g, b;
};

// The top byte is ignored: 0x00FF8000 gives r 255, g 128, b 0.
Rgb ColorOf(uint32_t c) {
    return Rgb{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
               static_cast<uint8_t>(c)};
}

void Rebuild(Console& c) {
    ++c.rebuilds;
    c.geometryStale = false;
    c.vertices.clear();
    const Rgb text = ColorOf(c.textColor);
    static const Rgb codes[7] = {{0, 0, 0},       {216, 216, 216}, {255, 100, 128}, {0, 255, 145},
                                 {128, 180, 255}, {255, 152, 0},   {255, 228, 0}};
    for (size_t i = 0; i < c.lines.size(); ++i) {
        const std::string& line = c.lines[i];
        const float y = -28.0f - 16.0f * static_cast<float>(i);
        float x = 0;
        Rgb col = text;
        for (size_t k = 0; k < line.size(); ++k) {
            const char ch = line[k];
            // A caret and a digit 0 to 6 switch the colour and are not drawn: "a^3b" draws a in
            // the text colour and b as 0, 255, 145; ^0 returns to the text colour, and a line of
            // only two characters is drawn as it stands.
            if (line.size() > 2 && ch == '^' && k + 1 < line.size() && line[k + 1] >= '0' &&
                line[k + 1] <= '6') {
                const int code = line[k + 1] - '0';
                col = code == 0 ? text : codes[code];
                ++k;
                continue;
            }
            // The glyph table gives the top-left corner of the byte's cell in a 16 by 16 atlas; d
            // is one cell's width.
            const float* g = c.glyphs[static_cast<unsigned char>(ch)];
            const float u = g[0], v = g[1], d = 1.0f / 16.0f;
            c.vertices.push_back({x, y, col.r, col.g, col.b, 255, u, v});
            c.vertices.push_back({x + 16, y, col.r, col.g, col.b, 255, u + d, v});
            c.vertices.push_back({x + 16, y + 16, col.r, col.g, col.b, 255, u + d, v + d});
            c.vertices.push_back({x, y + 16, col.r, col.g, col.b, 255, u, v + d});
            x += 8;
        }
    }
}

// When full, the list is cut to one below capacity before the new line goes to the front, so it
// stays at capacity; with capacity 0 every print empties it. Each print also calls
// input::TakeEnterSubmit and drops its result, the call Update uses to detect a submitted line.
void Print(const std::string& text) {
    Console* c = g_console.get();
    if (!c)
        return;
    std::string line = text.substr(0, kMaxLine);
    if (c->lineCapacity == 0) {
        c->lines.clear();
    } else {
        if (c->lines.size() >= c->lineCapacity)
            c->lines.resize(c->lineCapacity - 1u);
        c->lines.insert(c->lines.begin(), std::move(line));
    }
    input::TakeEnterSubmit();
    c->geometryStale = true;
}

// Repeating the newest entry stores nothing; the index goes back to -1 so the next Up shows entry
// 0.
void HistoryAdd(Console& c, const std::string& line) {
    if (c.history.empty() || c.history.front() != line) {
        if (c.history.size() >= kMaxHistory)
            c.history.pop_back();
        c.history.insert(c.history.begin(), line);
    }
    c.historyIndex = -1;
}

// Fifteen significant digits print 0.1 as 0.1, not its longer binary expansion.
std::string FormatDouble(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// Empty text or anything after the number, as in "1.5x", gives 0.0.
double ParseDouble(const std::string& s) {
    const char* begin = s.c_str();
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    if (end == begin || *end != '\0')
        return 0.0;
    return v;
}

void ExecFile(const std::string& file);

// The built-in commands; a binding calls them with nil.
void CmdExec(const char* arg) {
    ExecFile(arg ? arg : "");
}

void CmdEcho(const char* arg) {
    Print(arg ? arg : "");
}

// The whole argument is lowercased, command included; only procedure commands can be bound, each
// to one key, so binding again replaces its key. An unknown key prints nothing, while an unknown
// command still prints the bind line.
void CmdBind(const char* arg) {
    Console* c = g_console.get();
    if (!c)
        return;
    const std::string a = Lower(arg ? arg : "");
    const size_t space = a.find(' ');
    if (space == std::string::npos) {
        Print("using: ^5bind <key> ^6command");
        return;
    }
    const std::string key = a.substr(0, space);
    const std::string command = TrimLeft(a.substr(space + 1));
    const KeyName* k = FindKey(key);
    if (!k)
        return;
    for (Command& cmd : c->commands) {
        if (cmd.kind == rqCmdProc && cmd.name == command) {
            cmd.key = k->vk;
            break;
        }
    }
    Print("bind ^5" + key + " ^6" + command);
}

// Only the first command found holding the key is unbound, and the message appears only then.
void CmdUnbind(const char* arg) {
    Console* c = g_console.get();
    if (!c)
        return;
    const std::string key = TrimRight(Lower(arg ? arg : ""));
    if (key.empty()) {
        Print("using: ^5unbind <key>");
        return;
    }
    const KeyName* k = FindKey(key);
    if (!k)
        return;
    for (Command& cmd : c->commands) {
        if (cmd.key == k->vk) {
            cmd.key = 0;
            Print("unbind ^5" + key);
            return;
        }
    }
}

// Lines are wrapped assuming 8 pixels per character: at width 640 a line is printed once it and
// the next name would reach 80 characters, and the next starts with two spaces.
void CmdList(const char*) {
    Console* c = g_console.get();
    if (!c)
        return;
    const int32_t width = Engine().viewport.width;
    std::string s = "> ";
    const size_t n = c->commands.size();
    for (size_t i = 0; i < n; ++i) {
        s += c->commands[i].name + "; ";
        if (i + 1 == n) {
            Print(s);
        } else if (8 * static_cast<int64_t>(s.size() + c->commands[i + 1].name.size()) >= width) {
            Print(s);
            s = "  ";
        }
    }
    Print("^3" + std::to_string(n) + "^0 commands");
}

void CmdClear(const char*) {
    rqConsoleClear();
}

void CmdQuit(const char*) {
    rqStop();
}

// The path goes through SystemPath; lines end at CR, LF or NUL, with CR LF taken as one break and
// empty lines skipped.
void ExecFile(const std::string& file) {
    Console* c = g_console.get();
    if (!c)
        return;
    if (file.empty()) {
        Print("using: ^6exec <filename>");
        return;
    }
    const std::string shown = std::string(1, kQuote) + "^2" + file + "^0" + kQuote;
    // Only a regular file is read, so a FIFO or a device named here never
    // holds up the game: it is not found, like a folder.
    std::string data;
    if (!regular_file::ReadAll(SystemPath(file), data)) {
        Print("config file not found - " + shown);
        return;
    }
    if (data.empty()) {
        Print("config file is empty - " + shown);
        return;
    }
    // A file that runs itself, directly or through others, stops here.
    if (c->execDepth >= kMaxExecDepth) {
        Print("config files nested too deeply - " + shown);
        return;
    }
    // Runs are counted from the outermost exec only, so the limit covers every file a top-level
    // exec reaches, nested ones included.
    if (c->execDepth == 0)
        c->execRuns = 0;
    if (c->execRuns >= kMaxExecRuns) {
        Print("too many config files executed - " + shown);
        return;
    }
    ++c->execDepth;
    ++c->execRuns;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = start;
        while (end < data.size() && data[end] != '\r' && data[end] != '\n' && data[end] != '\0')
            ++end;
        if (end > start)
            Execute(data.substr(start, end - start));
        // A command may have released the console, leaving c dangling, so the file stops at once.
        if (!g_console)
            return;
        // For "a\r\nb", end stops at the CR, steps over the LF, and the next line starts at b.
        if (end + 1 < data.size() && data[end] == '\r' && data[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    --c->execDepth;
    Print("config file has been executed - " + std::string(1, kQuote) + "^3" + file + "^0" +
          kQuote);
}

// Going through the export gives built-ins the same lowercasing and replacement rules, so a host
// can replace one by registering its name again.
void RegisterBuiltins() {
    rqConsoleRegCmd("exec", reinterpret_cast<void*>(&CmdExec), rqCmdProc);
    rqConsoleRegCmd("echo", reinterpret_cast<void*>(&CmdEcho), rqCmdProc);
    rqConsoleRegCmd("bind", reinterpret_cast<void*>(&CmdBind), rqCmdProc);
    rqConsoleRegCmd("unbind", reinterpret_cast<void*>(&CmdUnbind), rqCmdProc);
    rqConsoleRegCmd("cmdlist", reinterpret_cast<void*>(&CmdList), rqCmdProc);
    rqConsoleRegCmd("clear", reinterpret_cast<void*>(&CmdClear), rqCmdProc);
    rqConsoleRegCmd("quit", reinterpret_cast<void*>(&CmdQuit), rqCmdProc);
}

// The buffer is reached through the host's slot, which is set to null so the host never holds
// freed memory.
void FreeBuffer(Command& cmd) {
    if (cmd.kind == rqCmdText && cmd.target) {
        char** slot = static_cast<char**>(cmd.target);
        delete[] * slot;
        *slot = nullptr;
    }
}

} // namespace

Console* Get() {
    return g_console.get();
}

// Returns a static empty vector without a console so callers can always hold a reference.
const std::vector<Vertex>& Geometry() {
    static const std::vector<Vertex> none;
    Console* c = g_console.get();
    if (!c)
        return none;
    if (c->geometryStale)
        Rebuild(*c);
    return c->vertices;
}

// Only a space separates the command from its arguments: the word comes from a lowercased copy,
// the arguments from the original line, so "  Echo  Hello " runs echo with "Hello".
void Execute(const std::string& line) {
    Console* c = g_console.get();
    if (!c)
        return;
    const std::string lower = TrimLeft(Lower(line));
    const std::string command = lower.substr(0, lower.find(' '));
    if (command.empty())
        return;
    const std::string own = TrimLeft(line);
    const size_t space = own.find(' ');
    const std::string args =
        space == std::string::npos ? std::string() : Trim(own.substr(space + 1));

    for (const Command& cmdRef : c->commands) {
        if (cmdRef.name != command)
            continue;
        // The procedure may change the table; work from a copy.
        const Command cmd = cmdRef;
        switch (cmd.kind) {
        case rqCmdProc:
            reinterpret_cast<rqConsoleProc>(cmd.target)(args.c_str());
            break;
        case rqCmdInteger:
            if (args.empty()) {
                Print("using: ^6" + cmd.name + " <integer value>");
            } else {
                const int32_t v = StrToInt(args);
                *static_cast<int32_t*>(cmd.target) = v;
                Print(cmd.name + " set to ^3" + std::to_string(v) + "^0");
            }
            break;
        case rqCmdDouble:
            if (args.empty()) {
                Print("using: ^6" + cmd.name + " <double value>");
            } else {
                const double v = ParseDouble(args);
                *static_cast<double*>(cmd.target) = v;
                Print(cmd.name + " set to ^3" + FormatDouble(v) + "^0");
            }
            break;
        case rqCmdText: {
            // At most 255 characters and a NUL fit the 256-byte buffer; when the host has cleared
            // its slot nothing is copied but the line is still printed.
            char* buffer = *static_cast<char**>(cmd.target);
            if (buffer) {
                const size_t n = std::min(args.size(), kMaxLine);
                std::memcpy(buffer, args.data(), n);
                buffer[n] = '\0';
            }
            Print(cmd.name + " set to " + kQuote + "^3" + args + "^0" + kQuote);
            break;
        }
        default:
            break;
        }
        return;
    }
    Print("unknown command: ^5" + command);
}

// Each pass moves the console by deltaTime times 850 pixels while it slides, then either serves
// the open console or fires bindings.
void Update() {
    Console* c = g_console.get();
    if (!c)
        return;
    const float step = static_cast<float>(Engine().deltaTime) * kSlideSpeed;
    // The request is taken once; the slide then runs to its end, and presses
    // of the toggle key meanwhile change nothing.
    const bool request = input::TakeConsoleToggle();
    if (request)
        c->sliding = true;
    if (c->sliding) {
        // The toggle key's character never lands in the text; the host's
        // capture mode stays as it was until the slide ends.
        if (input::Capturing()) {
            rqInpBeginReadKeys(nullptr);
        } else {
            rqInpBeginReadKeys(nullptr);
            rqInpEndReadKeys();
        }
        if (!c->open) {
            c->position += step;
            // Reaching full height starts capture; reaching zero below ends it.
            if (c->position >= c->height) {
                rqInpBeginReadKeys(nullptr);
                c->position = c->height;
                c->open = true;
                c->sliding = false;
            }
        } else {
            c->position -= step;
            if (c->position <= 0) {
                rqInpEndReadKeys();
                c->position = 0;
                c->open = false;
                c->sliding = false;
            }
        }
        // The rest of the pass runs as usual: an open console still takes
        // its keys while it slides out, a closed one still fires bindings
        // while it slides in.
    }
    if (c->open) {
        // With three entries and index -1, Up gives 0, 1, 2, 2 and Down then gives 1; Down from -1
        // gives 0.
        if (!c->history.empty()) {
            const int count = static_cast<int>(c->history.size());
            if (rqInpKeyUp(kVkUp)) {
                c->historyIndex = static_cast<int16_t>(std::min(c->historyIndex + 1, count - 1));
                rqInpBeginReadKeys(c->history[c->historyIndex].c_str());
            }
            if (rqInpKeyUp(kVkDown)) {
                c->historyIndex = static_cast<int16_t>(std::max(c->historyIndex - 1, 0));
                rqInpBeginReadKeys(c->history[c->historyIndex].c_str());
            }
        }
        // An empty submission is ignored and the capture kept; otherwise the line is stored, run
        // and the capture restarted empty.
        if (input::TakeEnterSubmit()) {
            const std::string line = rqInpGetReadKeys();
            if (!line.empty()) {
                HistoryAdd(*c, line);
                Execute(line);
                if (!g_console)
                    return;
                rqInpBeginReadKeys(nullptr);
            }
        }
        // The caret shows during every odd 530 ms period of MsTimer.
        g_console->caretVisible = (MsTimer() / kCaretBlinkMs) % 2 == 1;
        return;
    }
    // The size is read on every pass and c fetched again after each procedure, since a binding may
    // change the table or release the console.
    if (rqInpPressAnyKey()) {
        for (size_t i = 0; i < c->commands.size(); ++i) {
            const Command& cmd = c->commands[i];
            if (cmd.kind == rqCmdProc && cmd.key != 0 && rqInpKeyPress(cmd.key))
                // The procedure may change the table: nothing of it is used after.
                reinterpret_cast<rqConsoleProc>(cmd.target)(nullptr);
            c = g_console.get();
            if (!c)
                return;
        }
    }
}

// Every text buffer is freed and its host slot nulled before the console goes, and input is told
// no console is attached.
void Release() {
    if (!g_console)
        return;
    for (Command& cmd : g_console->commands)
        FreeBuffer(cmd);
    g_console.reset();
    input::SetConsoleAttached(false);
}

namespace {
// Runs during static initialisation to put Update and Release in the engine's hook table; the bool
// exists only to run the lambda.
const bool g_hooked = [] {
    Hooks().consoleUpdate = &Update;
    Hooks().consoleRelease = &Release;
    return true;
}();
} // namespace

} // namespace rq::console

using namespace rq;
using namespace rq::console;

RQ_API void rqConsoleCreate(rqTexture* font, uint32_t background, uint32_t textColor) {
    // A second call while a console exists changes nothing; a null font falls back to the built-in
    // console font resource.
    if (g_console)
        return;
    try {
        auto c = std::make_unique<Console>();
        c->font = font ? font : LoadResourceTexture("FONTCONSOLE");
        // Viewports under 132 pixels leave no room for a line: the console
        // then keeps none instead of wrapping its line count.
        c->height = static_cast<int16_t>(std::max(0, Engine().viewport.height / 2 - 50));
        c->lineCapacity = static_cast<uint8_t>(std::min(255, c->height / 16));
        c->background = background;
        c->textColor = textColor;
        // Adds 20 to the whole value, so background 0x202020 gives 0x202034.
        c->lineColor = background + 20;
        c->historyIndex = -1;
        // Each byte maps to column code % 16 and row code / 16: code 65 gives 1/16, 4/16.
        for (int code = 0; code < 256; ++code) {
            c->glyphs[code][0] = static_cast<float>(code % 16) / 16.0f;
            c->glyphs[code][1] = static_cast<float>(code / 16) / 16.0f;
        }
        c->lines.reserve(c->lineCapacity);
        // Room for every line at full length with four vertices per character, so Rebuild does not
        // reallocate.
        c->vertices.reserve(size_t{c->lineCapacity} * kMaxLine * 4);
        g_console = std::move(c);
        input::SetConsoleAttached(true);
        rqConsoleClear();
        RegisterBuiltins();
    } catch (...) {
        g_console.reset();
    }
}

RQ_API rqBool rqConsoleIsActive() {
    return g_console && g_console->open ? 1 : 0;
}

RQ_API void rqConsolePrint(const char* text) {
    try {
        Print(text ? text : "");
    } catch (...) {
    }
}

// Null targets and null or empty names are ignored. Registering an existing name keeps its key
// binding, frees its old text buffer and takes the new target and kind; kinds other than the four
// are stored and Execute ignores them.
RQ_API void rqConsoleRegCmd(const char* name, void* target, uint8_t kind) {
    Console* c = g_console.get();
    if (!c || !target || !name || !*name)
        return;
    try {
        const std::string key = Lower(name).substr(0, kMaxName);
        Command* cmd = nullptr;
        for (Command& existing : c->commands)
            if (existing.name == key) {
                cmd = &existing;
                break;
            }
        if (cmd) {
            FreeBuffer(*cmd);
            cmd->target = target;
            cmd->kind = kind;
        } else {
            c->commands.push_back(Command{key, kind, target, 0});
            cmd = &c->commands.back();
        }
        // For text commands the engine allocates the buffer and writes its address into the host's
        // char*; it stays the engine's and is freed on unregister, re-registration or Release.
        if (kind == rqCmdText) {
            char* buffer = new char[kMaxLine + 1];
            buffer[0] = '\0';
            *static_cast<char**>(target) = buffer;
        }
    } catch (...) {
    }
}

RQ_API void rqConsoleUnRegCmd(const char* name) {
    Console* c = g_console.get();
    if (!c || !name)
        return;
    // Matched after the same lowercasing and cut as at registration.
    const std::string key = Lower(name).substr(0, kMaxName);
    for (auto it = c->commands.begin(); it != c->commands.end(); ++it) {
        if (it->name == key) {
            FreeBuffer(*it);
            c->commands.erase(it);
            return;
        }
    }
}

// With the vertices emptied and not stale, Geometry returns nothing until the next Print.
RQ_API void rqConsoleClear() {
    Console* c = g_console.get();
    if (!c)
        return;
    c->lines.clear();
    c->vertices.clear();
    c->geometryStale = false;
}

RQ_API void rqConsoleLineColor(uint32_t color) {
    if (g_console)
        g_console->lineColor = color;
}

RQ_API void rqConsoleExecFile(const char* fileName) {
    try {
        if (g_console)
            console::ExecFile(fileName ? fileName : "");
    } catch (...) {
    }
}

// Nothing is drawn while fully closed; the blend state is saved and restored so the host's setting
// survives.
RQ_API void rqConsoleRender() {
    Console* c = g_console.get();
    if (!c || c->position == 0)
        return;
    const float pos = c->position;
    const float width = static_cast<float>(Engine().viewport.width);

    const GLboolean blendWasOn = glIsEnabled(GL_BLEND);
    GLint src = GL_ONE, dst = GL_ZERO;
    if (blendWasOn) {
        // The blend factors are read only when blending was on, since otherwise blending is simply
        // disabled again at the end.
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    rqGLSetColor(c->background, 200);
    glBegin(GL_TRIANGLE_STRIP);
    glVertex2f(0, pos);
    glVertex2f(width, pos);
    glVertex2f(0, 0);
    glVertex2f(width, 0);
    glEnd();
    rqGLSetColor(c->lineColor, 200);
    glBegin(GL_LINES);
    glVertex2f(0, pos);
    glVertex2f(width, pos);
    glEnd();

    rqGLTexEnable(c->font);

    glLoadIdentity();
    glTranslatef(0, pos, 0);
    // Called after the translation so the line quads, built around y 0, follow the console's
    // current position.
    const std::vector<Vertex>& vertices = Geometry();
    if (!vertices.empty()) {
        const Vertex* v = vertices.data();
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &v->x);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &v->r);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->u);
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(vertices.size()));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }

    glLoadIdentity();
    rqGLSetColor(c->textColor, 250);
    const char* capture = rqInpGetReadKeys();
    const size_t n = std::strlen(capture);
    // Index 0 draws the prompt character and k draws the captured character k - 1, each 8 pixels
    // on, so the caret at position p sits at 8 * (p + 1).
    for (size_t k = 0; k <= n; ++k) {
        const unsigned char ch = k == 0 ? '>' : static_cast<unsigned char>(capture[k - 1]);
        glPushMatrix();
        rqGLDrawSprite(8.0f * k, pos - 16, 16, 16, 16, 16, ch, 0, 0);
        glPopMatrix();
    }
    // A hidden caret is drawn with alpha 0 instead of being skipped.
    rqGLSetColor(c->textColor, c->caretVisible ? 250 : 0);
    glPushMatrix();
    rqGLDrawSprite(8.0f * (rqInpGetCaretPos() + 1), pos - 14, 16, 16, 16, 16, '_', 0, 0);
    glPopMatrix();

    rqGLTexDisable();
    if (blendWasOn)
        glBlendFunc(static_cast<GLenum>(src), static_cast<GLenum>(dst));
    else
        glDisable(GL_BLEND);
}
