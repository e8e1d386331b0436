// Windows-style window, message and system services on top of SDL2 + OpenGL.
//
// The games and engines were written against a Win32 window procedure. This
// library keeps that shape: one window with a GL 1.x compatibility context, a
// message queue whose messages carry Win32 numbers and virtual-key codes, and a
// few system services (counters, display modes, dialogs, processes). Nothing
// here knows about a game.
//
// Sizes and positions of a window are always its client area: the window
// manager draws any frame outside it, so one GL unit is one pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace win {

// ---------------------------------------------------------------------------
// Message numbers (the values the original window procedures switch on).

constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
constexpr uint32_t WM_XBUTTONUP = 0x020C;
constexpr uint32_t WM_XBUTTONDBLCLK = 0x020D;

// WM_ACTIVATE wParam
constexpr uintptr_t WA_INACTIVE = 0;
constexpr uintptr_t WA_ACTIVE = 1;
// WM_SIZE wParam
constexpr uintptr_t SIZE_RESTORED = 0;
constexpr uintptr_t SIZE_MINIMIZED = 1;
constexpr uintptr_t SIZE_MAXIMIZED = 2;
// Mouse message wParam flags (buttons and modifiers held)
constexpr uintptr_t MK_LBUTTON = 0x0001;
constexpr uintptr_t MK_RBUTTON = 0x0002;
constexpr uintptr_t MK_SHIFT = 0x0004;
constexpr uintptr_t MK_CONTROL = 0x0008;
constexpr uintptr_t MK_MBUTTON = 0x0010;
constexpr uintptr_t MK_XBUTTON1 = 0x0020;
constexpr uintptr_t MK_XBUTTON2 = 0x0040;
constexpr int WHEEL_DELTA = 120;

// ---------------------------------------------------------------------------
// Virtual-key codes (US layout). Letters are their upper-case ASCII codes
// ('A' = 65 .. 'Z' = 90), digits their ASCII codes ('0' = 48 .. '9' = 57).

constexpr uint8_t VK_LBUTTON = 0x01;
constexpr uint8_t VK_RBUTTON = 0x02;
constexpr uint8_t VK_CANCEL = 0x03;
constexpr uint8_t VK_MBUTTON = 0x04;
constexpr uint8_t VK_XBUTTON1 = 0x05;
constexpr uint8_t VK_XBUTTON2 = 0x06;
constexpr uint8_t VK_BACK = 0x08;
constexpr uint8_t VK_TAB = 0x09;
constexpr uint8_t VK_CLEAR = 0x0C;
constexpr uint8_t VK_RETURN = 0x0D;
constexpr uint8_t VK_SHIFT = 0x10;
constexpr uint8_t VK_CONTROL = 0x11;
constexpr uint8_t VK_MENU = 0x12; // Alt
constexpr uint8_t VK_PAUSE = 0x13;
constexpr uint8_t VK_CAPITAL = 0x14;
constexpr uint8_t VK_ESCAPE = 0x1B;
constexpr uint8_t VK_SPACE = 0x20;
constexpr uint8_t VK_PRIOR = 0x21; // Page Up
constexpr uint8_t VK_NEXT = 0x22;  // Page Down
constexpr uint8_t VK_END = 0x23;
constexpr uint8_t VK_HOME = 0x24;
constexpr uint8_t VK_LEFT = 0x25;
constexpr uint8_t VK_UP = 0x26;
constexpr uint8_t VK_RIGHT = 0x27;
constexpr uint8_t VK_DOWN = 0x28;
constexpr uint8_t VK_SELECT = 0x29;
constexpr uint8_t VK_EXECUTE = 0x2B;
constexpr uint8_t VK_SNAPSHOT = 0x2C; // Print Screen
constexpr uint8_t VK_INSERT = 0x2D;
constexpr uint8_t VK_DELETE = 0x2E;
constexpr uint8_t VK_HELP = 0x2F;
constexpr uint8_t VK_LWIN = 0x5B;
constexpr uint8_t VK_RWIN = 0x5C;
constexpr uint8_t VK_APPS = 0x5D;
constexpr uint8_t VK_NUMPAD0 = 0x60; // .. VK_NUMPAD9 = 0x69
constexpr uint8_t VK_MULTIPLY = 0x6A;
constexpr uint8_t VK_ADD = 0x6B;
constexpr uint8_t VK_SEPARATOR = 0x6C;
constexpr uint8_t VK_SUBTRACT = 0x6D;
constexpr uint8_t VK_DECIMAL = 0x6E;
constexpr uint8_t VK_DIVIDE = 0x6F;
constexpr uint8_t VK_F1 = 0x70; // .. VK_F24 = 0x87
constexpr uint8_t VK_F10 = 0x79;
constexpr uint8_t VK_F11 = 0x7A;
constexpr uint8_t VK_F12 = 0x7B;
constexpr uint8_t VK_NUMLOCK = 0x90;
constexpr uint8_t VK_SCROLL = 0x91;
constexpr uint8_t VK_OEM_1 = 0xBA;      // ;:
constexpr uint8_t VK_OEM_PLUS = 0xBB;   // =+
constexpr uint8_t VK_OEM_COMMA = 0xBC;  // ,<
constexpr uint8_t VK_OEM_MINUS = 0xBD;  // -_
constexpr uint8_t VK_OEM_PERIOD = 0xBE; // .>
constexpr uint8_t VK_OEM_2 = 0xBF;      // /?
constexpr uint8_t VK_OEM_3 = 0xC0;      // `~
constexpr uint8_t VK_OEM_4 = 0xDB;      // [{
constexpr uint8_t VK_OEM_5 = 0xDC;      // \|
constexpr uint8_t VK_OEM_6 = 0xDD;      // ]}
constexpr uint8_t VK_OEM_7 = 0xDE;      // '"
constexpr uint8_t VK_OEM_102 = 0xE2;    // the extra key of 102-key boards

// ---------------------------------------------------------------------------
// Messages

class Window;

// One queued message. wParam and lParam are packed as Win32 packs them:
// key messages: wParam = virtual key; lParam = repeat count 1 in bits 0-15,
//   bit 29 Alt held, bit 30 key was already down (auto-repeat or release),
//   bit 31 key is being released (no scan code). Alt combinations (not
//   Ctrl+Alt) and F10 come as WM_SYSKEYDOWN/WM_SYSKEYUP.
// WM_CHAR follows the key-down that made it; Enter 13, Backspace 8, Tab 9 and
//   Escape 27 come from the keys, other characters from text input.
// WM_CHAR: wParam = the character in the text code page (1251 unless
//   SetTextCodePage chose another; ASCII as is); characters the code page
//   lacks make no message.
// mouse buttons/move: wParam = MK_* flags (X buttons: high word 1 or 2);
//   lParam = client x in the low word, client y in the high word (signed 16).
// WM_MOUSEWHEEL: wParam high word = signed notches * WHEEL_DELTA, low word =
//   MK_* flags; lParam = screen position.
// WM_SIZE: lParam = width | height << 16. WM_ACTIVATE / WM_ACTIVATEAPP:
//   wParam = active (1) or not (0).
struct Message {
    Window* window = nullptr; // nullptr for thread messages (WM_QUIT)
    uint32_t msg = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// The code page of WM_CHAR, as the system's ANSI code page: 1251 or 1252
// (codepage.h). False for a code page without a table; the setting stays.
bool SetTextCodePage(uint16_t codePage);
uint16_t TextCodePage();

// Helpers to pack/unpack the 16-bit halves.
constexpr intptr_t MakeLParam(int lo, int hi) {
    return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(lo))) |
                                 (static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16));
}
constexpr int LoWordSigned(intptr_t v) {
    return static_cast<int16_t>(v & 0xFFFF);
}
constexpr int HiWordSigned(intptr_t v) {
    return static_cast<int16_t>((v >> 16) & 0xFFFF);
}

// Window procedure: returns true when it handled the message. Messages a
// procedure leaves unhandled get the default treatment (none is needed here:
// closing never destroys a window by itself).
using WindowProc = std::function<bool(const Message&)>;

// Reads every pending system event into the queue, then removes the first
// queued message into out. Returns false when the queue is empty. Never waits.
bool PeekMessage(Message& out);
// Calls the procedure of the message's window, if it has one.
bool DispatchMessage(const Message& msg);
// Queues a message (to a window, or WM_QUIT with window nullptr) behind the
// pending ones.
void PostMessage(const Message& msg);
// Queues WM_QUIT with the exit code in wParam.
void PostQuitMessage(int exitCode);

// ---------------------------------------------------------------------------
// Windows

struct WindowDesc {
    std::string title;
    int x = 0, y = 0;              // client origin on the screen
    int width = 640, height = 480; // client size
    bool visible = true;           // false: create hidden, Show() later
    bool borderless = false;       // no frame (full-screen style)
    bool doubleClicks = false;     // deliver *DBLCLK for the second press
    // GL pixel format: double-buffered RGBA.
    int colorBits = 32, depthBits = 24, stencilBits = 8;
    int samples = 0;       // multisample count, 0 = none
    int swapInterval = -1; // -1 leaves the driver's choice
};

class Window {
public:
    // The step at which Create failed: the video system, the window itself,
    // the GL pixel format (a window without GL could be made), the GL
    // context, or making the context current.
    enum class Failure { None, Video, Window, PixelFormat, Context, MakeCurrent };

    // Opens the window with its GL context made current. On failure returns
    // nullptr and, when asked for, a description and the failing step.
    static std::unique_ptr<Window> Create(const WindowDesc& desc, std::string* error = nullptr,
                                          Failure* failure = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void SetProc(WindowProc proc);

    void SwapBuffers();
    void MakeCurrent();

    // Client area.
    int Width() const;
    int Height() const;
    void ClientOrigin(int& x, int& y) const; // top-left of the client area on the screen
    void Move(int x, int y, int width, int height);

    void SetTitle(const std::string& title);
    std::string Title() const;
    void Show();
    void Hide();
    void Minimize();
    void Restore();
    void Focus(); // raise and give the keyboard focus
    bool Visible() const;
    bool Focused() const;

    // Full screen: the display is switched to the mode (desktop mode when
    // width or height is 0) and the window covers it at (0, 0).
    bool EnterFullscreen(int width, int height, int refresh = 0);
    void LeaveFullscreen();
    bool Fullscreen() const;

    // Cursor position relative to the client area; moves the cursor there.
    void SetCursorPos(int x, int y);

    // Swap interval (vsync).
    bool SetSwapInterval(int interval);
    int GetSwapInterval() const;
    int Samples() const; // multisample count of the context's format

    uint32_t Id() const; // the system window id, for logging

    struct Impl;
    Impl* impl() const;

private:
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The largest multisample count not above wanted that a double-buffered
// RGBA/24/8 window can get, found on a hidden probe window; 0 when none.
int ProbeSamples(int wanted);

// GL entry point by name (nullptr when the driver lacks it). Needs a current
// context for extension functions.
void* GetGLProc(const char* name);
bool HasSwapControl();

// ---------------------------------------------------------------------------
// Screen, cursor, display modes

struct DisplayMode {
    int width = 0, height = 0, bits = 32, refresh = 0;
};
// The desktop (default) mode of the primary display.
DisplayMode GetDesktopMode();
// True when the primary display offers the mode (refresh 0 = any).
bool HasDisplayMode(int width, int height, int refresh = 0);
void ShowCursor(bool show);
// Cursor position in screen coordinates.
void GetCursorPos(int& x, int& y);

// ---------------------------------------------------------------------------
// Time

// Milliseconds since the system started; wraps after about 49.7 days.
// Compare with unsigned differences.
uint32_t GetTickCount();
// High-resolution counter (100 ns counts since the process started) and its
// frequency in counts per second.
uint64_t QueryPerformanceCounter();
uint64_t QueryPerformanceFrequency();
void Sleep(uint32_t ms);

// ---------------------------------------------------------------------------
// Dialogs

enum class MessageBoxKind { Info, Warning, Error };
// Shows a modal message box; when none can be shown, the text goes to stderr.
void MessageBox(const std::string& title, const std::string& text,
                MessageBoxKind kind = MessageBoxKind::Info);

struct FileFilter {
    std::string name;                  // "Maps"
    std::vector<std::string> patterns; // {"*.json"}
};
// Asks for an existing file with zenity (run without a shell). Returns false
// when the user cancelled or no dialog program is available.
bool OpenFileDialog(const std::string& title, const std::vector<FileFilter>& filters,
                    std::string& path);

// ---------------------------------------------------------------------------
// Processes (started directly with posix_spawnp, never through a shell)
//
// A program starts in a process group of its own, so whatever it starts in turn
// is ended with it. While a group is being watched (its program runs, or a stop
// is under way), a SIGTERM or SIGINT that ends this process ends the group too:
// the first start installs handlers for both (unless they are ignored) that
// send the groups SIGTERM, SIGKILL after a short wait, and then let the signal
// take its course.

class Process {
public:
    Process() = default;
    ~Process(); // does not end the process (nor its group)
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // argv[0] is looked up on PATH; cwd empty keeps the current folder.
    bool Start(const std::vector<std::string>& argv, const std::string& cwd = "",
               std::string* error = nullptr);
    // True while the process runs; after it ended, exitCode holds its status
    // (128 + signal when killed by one).
    bool Running();
    int ExitCode() const { return exitCode_; }
    // Asks the whole group to end (SIGTERM), waits up to timeoutMs for it to go,
    // then kills what is left (SIGKILL). For the end of a program.
    void Terminate(uint32_t timeoutMs = 1000);
    // The same without waiting: SIGTERM now; Poll sends SIGKILL to what is left
    // once graceMs have passed. For a program that must not stall.
    void Stop(uint32_t graceMs = 500);
    // Reaps the process and, during a stop, ends the group when its time is up.
    // Never blocks. True while a stop is under way.
    bool Poll();
    bool Stopping() const { return stopping_; }
    int Pid() const { return pid_; }
    bool Started() const { return pid_ > 0; }

private:
    // Forgets the group: no signal handler ends it any more.
    void Release();

    int pid_ = 0;
    int exitCode_ = -1;
    bool reaped_ = false;
    int group_ = 0; // the watched group (the process's pid), 0 when none
    int slot_ = -1; // where the signal handlers find it
    bool stopping_ = false;
    uint32_t killAt_ = 0; // GetTickCount when a stop turns to SIGKILL
};

} // namespace win
