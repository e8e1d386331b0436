// The parts of the Win32 stand-in that need no display: key map, event
// translation, text conversion, counters and child processes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <map>

#include "translate.h"
#include "win.h"

namespace {

using win::Message;
using win::detail::Translator;
using win::detail::VirtualKeyFromScancode;

// Each case pairs an SDL scan code with the Windows virtual-key code it must yield; left and right
// modifiers and both Enter keys share one code, and an unknown scan code must give 0.
TEST(WinKeyMap, NamedKeysHaveTheirWindowsCodes) {
    struct Case {
        SDL_Scancode sc;
        int vk;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, 65},
        {SDL_SCANCODE_Z, 90},
        {SDL_SCANCODE_0, 48},
        {SDL_SCANCODE_1, 49},
        {SDL_SCANCODE_9, 57},
        {SDL_SCANCODE_F1, 112},
        {SDL_SCANCODE_F10, 121},
        {SDL_SCANCODE_F11, 122},
        {SDL_SCANCODE_F12, 123},
        {SDL_SCANCODE_ESCAPE, 27},
        {SDL_SCANCODE_SPACE, 32},
        {SDL_SCANCODE_RETURN, 13},
        {SDL_SCANCODE_KP_ENTER, 13},
        {SDL_SCANCODE_BACKSPACE, 8},
        {SDL_SCANCODE_TAB, 9},
        {SDL_SCANCODE_GRAVE, 0xC0},
        {SDL_SCANCODE_PRINTSCREEN, 0x2C},
        {SDL_SCANCODE_LSHIFT, 16},
        {SDL_SCANCODE_RSHIFT, 16},
        {SDL_SCANCODE_LCTRL, 17},
        {SDL_SCANCODE_RCTRL, 17},
        {SDL_SCANCODE_LALT, 18},
        {SDL_SCANCODE_RALT, 18},
        {SDL_SCANCODE_LEFT, 0x25},
        {SDL_SCANCODE_UP, 0x26},
        {SDL_SCANCODE_RIGHT, 0x27},
        {SDL_SCANCODE_DOWN, 0x28},
        {SDL_SCANCODE_DELETE, 0x2E},
        {SDL_SCANCODE_INSERT, 0x2D},
        {SDL_SCANCODE_HOME, 0x24},
        {SDL_SCANCODE_END, 0x23},
        {SDL_SCANCODE_PAGEUP, 0x21},
        {SDL_SCANCODE_PAGEDOWN, 0x22},
        {SDL_SCANCODE_KP_0, 0x60},
        {SDL_SCANCODE_KP_9, 0x69},
        {SDL_SCANCODE_MINUS, 0xBD},
        {SDL_SCANCODE_EQUALS, 0xBB},
        {SDL_SCANCODE_SLASH, 0xBF},
        {SDL_SCANCODE_PAUSE, 0x13},
        {SDL_SCANCODE_UNKNOWN, 0},
    };
    // Failures are labelled with SDL's name for the scan code, so a wrong entry is easy to find.
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromScancode(c.sc), c.vk) << SDL_GetScancodeName(c.sc);
}

TEST(WinKeyMap, EveryLetterDigitAndFunctionKeyIsMappedOnce) {
    // Letters and digits are not contiguous among the scan codes (0 follows 9),
    // so check each against its name.
    std::map<int, int> seen;
    // Walks every scan code SDL defines, so a key mapped twice or not at all shows up even if the
    // table above misses it.
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        const int vk = VirtualKeyFromScancode(static_cast<SDL_Scancode>(sc));
        if (vk == 0)
            continue;
        const std::string name = SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
        // A one-character name that is a capital letter or a digit must map to that character's
        // own code, because the letter and digit virtual-key codes equal their ASCII values.
        if (name.size() == 1 &&
            ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
            EXPECT_EQ(vk, name[0]) << name;
        }
        if (vk >= 'A' && vk <= 'Z')
            ++seen[vk];
        if (vk >= '0' && vk <= '9')
            ++seen[vk];
        // 0x70 through 0x87 are the function-key codes F1 to F24, 0x87 - 0x70 + 1 = 24 codes.
        if (vk >= 0x70 && vk <= 0x87)
            ++seen[vk];
    }
    // 26 letters, 10 digits and 24 function keys must each appear, and the loop below requires
    // every one to appear exactly once.
    EXPECT_EQ(seen.size(), 26u + 10u + 24u);
    for (const auto& [vk, n] : seen)
        EXPECT_EQ(n, 1) << vk;
}

// A translator with one fake window and a fixed cursor.
struct TranslateFixture : ::testing::Test {
    using Window = win::Window;
    // A made-up address that only identifies the one window; the fixture's callbacks return and
    // receive it but never dereference it.
    Window* const w = reinterpret_cast<Window*>(0x1000);
    bool doubleClicks = false;
    Translator t;
    std::vector<Message> out;

    TranslateFixture() {
        // Every event builder below uses window id 7, so it resolves to w; any other id resolves
        // to nullptr, which the unknown-window case relies on.
        t.lookup = [this](uint32_t id) { return id == 7 ? w : nullptr; };
        // Wheel messages carry this screen position, 300 by 200, rather than a position from the
        // event.
        t.screenCursor = [](int& x, int& y) {
            x = 300;
            y = 200;
        };
        // Reads the member at call time, so a test can flip doubleClicks between events.
        t.wantsDoubleClicks = [this](Window*) { return doubleClicks; };
        // The restored-window case expects this 640 by 480 size in its WM_SIZE message.
        t.clientSize = [](Window*, int& cw, int& ch) {
            cw = 640;
            ch = 480;
        };
    }

    // Clears the buffer first, so the returned copy holds only the messages made from this one
    // event.
    std::vector<Message> Feed(const SDL_Event& e) {
        out.clear();
        t.Translate(e, out);
        return out;
    }
    static SDL_Event Key(bool down, SDL_Scancode sc, uint16_t mod = 0, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = 7;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        return e;
    }
    static SDL_Event Button(bool down, uint8_t button, int x, int y, uint8_t clicks = 1) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = 7;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        e.button.clicks = clicks;
        return e;
    }
    // The second parameter is unused.
    static SDL_Event Text(const char* s, uint16_t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = 7;
        // snprintf cuts the string to the fixed text field and always terminates it.
        std::snprintf(e.text.text, sizeof e.text.text, "%s", s);
        return e;
    }
    static SDL_Event WindowEvent(uint8_t ev, int d1 = 0, int d2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = 7;
        e.window.event = ev;
        e.window.data1 = d1;
        e.window.data2 = d2;
        return e;
    }
};

struct Expect {
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
};

// ASSERT_EQ returns from this function on a count mismatch, so the loop never indexes got beyond
// its end.
void ExpectMessages(const std::vector<Message>& got, std::initializer_list<Expect> want,
                    const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    size_t i = 0;
    for (const Expect& e : want) {
        EXPECT_EQ(got[i].msg, e.msg) << what << " #" << i;
        EXPECT_EQ(got[i].wParam, e.wParam) << what << " #" << i;
        EXPECT_EQ(got[i].lParam, e.lParam) << what << " #" << i;
        ++i;
    }
}

// Win32 keystroke lParam for a release: bit 31 (transition), bit 30 (key was down) and a repeat
// count of 1.
constexpr intptr_t kUp = (intptr_t(1) << 31) | (intptr_t(1) << 30) | 1;
// Bit 29 is the context bit that marks Alt as held.
constexpr intptr_t kAlt = intptr_t(1) << 29;

TEST_F(TranslateFixture, KeysBecomeKeyAndSystemKeyMessages) {
    ExpectMessages(Feed(Key(true, SDL_SCANCODE_SPACE)), {{win::WM_KEYDOWN, 32, 1}}, "space down");
    // An auto-repeat press keeps the count of 1 but sets bit 30, because the key was already down.
    ExpectMessages(Feed(Key(true, SDL_SCANCODE_SPACE, 0, true)),
                   {{win::WM_KEYDOWN, 32, 1 | (intptr_t(1) << 30)}}, "space repeat");
    ExpectMessages(Feed(Key(false, SDL_SCANCODE_SPACE)), {{win::WM_KEYUP, 32, kUp}}, "space up");
    // Alt itself, keys under Alt and F10 are system keys; Ctrl+Alt (AltGr) is not.
    ExpectMessages(Feed(Key(true, SDL_SCANCODE_LALT, KMOD_LALT)),
                   {{win::WM_SYSKEYDOWN, 18, 1 | kAlt}}, "alt down");
    ExpectMessages(Feed(Key(true, SDL_SCANCODE_X, KMOD_LALT)),
                   {{win::WM_SYSKEYDOWN, 'X', 1 | kAlt}}, "alt+x down");
    ExpectMessages(Feed(Key(false, SDL_SCANCODE_LALT)), {{win::WM_SYSKEYUP, 18, kUp | kAlt}},
                   "alt up");
    ExpectMessages(Feed(Key(true, SDL_SCANCODE_F10)), {{win::WM_SYSKEYDOWN, 121, 1}}, "F10 down");
    ExpectMessages(Feed(Key(false, SDL_SCANCODE_F10)), {{win::WM_SYSKEYUP, 121, kUp}}, "F10 up");
    // Ctrl together with Alt counts as AltGr: a plain WM_KEYDOWN, though lParam still carries the
    // Alt bit.
    ExpectMessages(Feed(Key(true, SDL_SCANCODE_Q, KMOD_RALT | KMOD_LCTRL)),
                   {{win::WM_KEYDOWN, 'Q', 1 | kAlt}}, "altgr+q");
    // A scan code that maps to 0 produces no message at all.
    ExpectMessages(Feed(Key(true, SDL_SCANCODE_UNKNOWN)), {}, "unmapped key");
}

TEST_F(TranslateFixture, ControlCharactersFollowTheirKeysAndTextIsCp1251) {
    ExpectMessages(Feed(Key(true, SDL_SCANCODE_RETURN)),
                   {{win::WM_KEYDOWN, 13, 1}, {win::WM_CHAR, 13, 1}}, "enter");
    ExpectMessages(Feed(Key(true, SDL_SCANCODE_BACKSPACE)),
                   {{win::WM_KEYDOWN, 8, 1}, {win::WM_CHAR, 8, 1}}, "backspace");
    ExpectMessages(Feed(Key(true, SDL_SCANCODE_ESCAPE)),
                   {{win::WM_KEYDOWN, 27, 1}, {win::WM_CHAR, 27, 1}}, "escape");
    // With Ctrl held, Backspace yields only the key message and no WM_CHAR.
    ExpectMessages(Feed(Key(true, SDL_SCANCODE_BACKSPACE, KMOD_LCTRL)), {{win::WM_KEYDOWN, 8, 1}},
                   "ctrl+backspace makes no character here");
    ExpectMessages(Feed(Text("a\xd0\x96\xd1\x91", 0)),
                   {{win::WM_CHAR, 'a', 1}, {win::WM_CHAR, 0xC6, 1}, {win::WM_CHAR, 0xB8, 1}},
                   "a, Cyrillic Zhe, yo");
    // The translator remembers that Alt went down, so the text event that follows becomes
    // WM_SYSCHAR with the Alt bit; each test gets a fresh fixture, so this state does not carry
    // over.
    Feed(Key(true, SDL_SCANCODE_LALT, KMOD_LALT));
    ExpectMessages(Feed(Text("x", 0)), {{win::WM_SYSCHAR, 'x', 1 | kAlt}}, "alt+x text");
}

// Characters that code page 1251 lacks are dropped, and so are malformed UTF-8 bytes, while the
// plain characters around them survive.
TEST(WinText, Utf8ToCp1251) {
    struct Case {
        const char* in;
        std::vector<uint8_t> out;
    };
    const Case cases[] = {
        {"abc", {'a', 'b', 'c'}},
        {"\xd0\x90\xd1\x8f", {0xC0, 0xFF}}, // А я
        {"\xd0\x81", {0xA8}},               // Ё
        {"\xc2\xab\xc2\xbb", {0xAB, 0xBB}}, // « »
        {"\xe2\x82\xac"
         "b",
         {0x88, 'b'}}, // euro sign
        {"\xc3\xa9"
         "b",
         {'b'}}, // e acute has no place in 1251
        {"\xf0\x9f\x98\x80"
         "c",
         {'c'}}, // emoji dropped
        {"\x80"
         "d",
         {'d'}},          // stray continuation byte
        {"e\xd0", {'e'}}, // cut sequence
        {"\xd0"
         "f",
         {'f'}}, // broken sequence
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> got;
        win::detail::Utf8ToCp1251(c.in, got);
        EXPECT_EQ(got, c.out) << c.in;
    }
}

// The same UTF-8 text under 1252 keeps the Latin letters and the euro sign and drops the Cyrillic
// one.
TEST(WinText, Utf8ToCodePage1252) {
    std::vector<uint8_t> got;
    // zhe dropped, e acute, u umlaut, euro sign
    win::detail::Utf8ToCodePage("\xd0\xb6\xc3\xa9\xc3\xbc\xe2\x82\xac", 1252, got);
    EXPECT_EQ(got, (std::vector<uint8_t>{0xE9, 0xFC, 0x80}));
    // Code page 866 is refused, and the current page stays 1251.
    EXPECT_FALSE(win::SetTextCodePage(866));
    EXPECT_EQ(win::TextCodePage(), 1251);
}

// The translator keeps track of held buttons, so each wParam is the set of buttons still down
// after the event; each press below is released again before the next case.
TEST_F(TranslateFixture, MouseButtonsWheelAndDoubleClicks) {
    ExpectMessages(Feed(Button(true, SDL_BUTTON_LEFT, 10, 20)),
                   {{win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MakeLParam(10, 20)}}, "left down");
    // Right goes down while left is still held, so both flags are set.
    ExpectMessages(
        Feed(Button(true, SDL_BUTTON_RIGHT, 11, 21)),
        {{win::WM_RBUTTONDOWN, win::MK_LBUTTON | win::MK_RBUTTON, win::MakeLParam(11, 21)}},
        "right down while left held");
    // On release the released button's flag is gone and only the right button remains.
    ExpectMessages(Feed(Button(false, SDL_BUTTON_LEFT, 12, 22)),
                   {{win::WM_LBUTTONUP, win::MK_RBUTTON, win::MakeLParam(12, 22)}}, "left up");
    ExpectMessages(Feed(Button(false, SDL_BUTTON_RIGHT, 12, 22)),
                   {{win::WM_RBUTTONUP, 0, win::MakeLParam(12, 22)}}, "right up");
    ExpectMessages(Feed(Button(true, SDL_BUTTON_MIDDLE, 1, 2)),
                   {{win::WM_MBUTTONDOWN, win::MK_MBUTTON, win::MakeLParam(1, 2)}}, "middle down");
    Feed(Button(false, SDL_BUTTON_MIDDLE, 1, 2));
    // For X buttons the high word of wParam names the button, 2 here, beside its MK_ flag.
    ExpectMessages(Feed(Button(true, SDL_BUTTON_X2, 3, 4)),
                   {{win::WM_XBUTTONDOWN, win::MK_XBUTTON2 | (2u << 16), win::MakeLParam(3, 4)}},
                   "x2 down");
    Feed(Button(false, SDL_BUTTON_X2, 3, 4));

    // Without the window's consent a second click is a plain press.
    ExpectMessages(Feed(Button(true, SDL_BUTTON_LEFT, 5, 5, 2)),
                   {{win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MakeLParam(5, 5)}}, "2nd click");
    Feed(Button(false, SDL_BUTTON_LEFT, 5, 5, 2));
    doubleClicks = true;
    ExpectMessages(Feed(Button(true, SDL_BUTTON_LEFT, 5, 5, 2)),
                   {{win::WM_LBUTTONDBLCLK, win::MK_LBUTTON, win::MakeLParam(5, 5)}}, "dblclk");
    Feed(Button(false, SDL_BUTTON_LEFT, 5, 5, 2));
    // Only clicks == 2 becomes a double click; a third click is a plain press again.
    ExpectMessages(Feed(Button(true, SDL_BUTTON_LEFT, 5, 5, 3)),
                   {{win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MakeLParam(5, 5)}}, "3rd click");
    Feed(Button(false, SDL_BUTTON_LEFT, 5, 5, 3));

    // One notch is 120: y = -1 gives -120, which is 0xFF88 as a 16-bit word, in the high word of
    // wParam; y = 2 gives 240.
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = 7;
    wheel.wheel.y = -1;
    ExpectMessages(Feed(wheel),
                   {{win::WM_MOUSEWHEEL, uintptr_t(0xFF88) << 16, win::MakeLParam(300, 200)}},
                   "one notch back");
    wheel.wheel.y = 2;
    ExpectMessages(Feed(wheel),
                   {{win::WM_MOUSEWHEEL, uintptr_t(240) << 16, win::MakeLParam(300, 200)}},
                   "two notches forward");

    // Negative client coordinates (a drag leaving the window) keep their sign.
    SDL_Event move{};
    // x = -3 is a position left of the window, which a drag can report.
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = 7;
    move.motion.x = -3;
    move.motion.y = 40;
    const auto m = Feed(move);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].msg, win::WM_MOUSEMOVE);
    // The signed word readers must recover -3, so the packing must not lose the sign.
    EXPECT_EQ(win::LoWordSigned(m[0].lParam), -3);
    EXPECT_EQ(win::HiWordSigned(m[0].lParam), 40);
}

TEST_F(TranslateFixture, WindowEventsAndUnknownWindows) {
    ExpectMessages(Feed(WindowEvent(SDL_WINDOWEVENT_CLOSE)), {{win::WM_CLOSE, 0, 0}}, "close");
    // Gaining focus activates the application before the window and then sets focus; losing it
    // reverses the first two.
    ExpectMessages(
        Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)),
        {{win::WM_ACTIVATEAPP, 1, 0}, {win::WM_ACTIVATE, 1, 0}, {win::WM_SETFOCUS, 0, 0}},
        "focus gained");
    ExpectMessages(
        Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)),
        {{win::WM_ACTIVATE, 0, 0}, {win::WM_ACTIVATEAPP, 0, 0}, {win::WM_KILLFOCUS, 0, 0}},
        "focus lost");
    ExpectMessages(Feed(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600)),
                   {{win::WM_SIZE, win::SIZE_RESTORED, win::MakeLParam(800, 600)}}, "size");
    // A minimized window reports no size in lParam.
    ExpectMessages(Feed(WindowEvent(SDL_WINDOWEVENT_MINIMIZED)),
                   {{win::WM_SIZE, win::SIZE_MINIMIZED, 0}}, "minimized");
    // Restoring takes its size from the clientSize callback, not from the event.
    ExpectMessages(Feed(WindowEvent(SDL_WINDOWEVENT_RESTORED)),
                   {{win::WM_SIZE, win::SIZE_RESTORED, win::MakeLParam(640, 480)}}, "restored");
    ExpectMessages(Feed(WindowEvent(SDL_WINDOWEVENT_EXPOSED)), {{win::WM_PAINT, 0, 0}}, "exposed");

    SDL_Event other = Key(true, SDL_SCANCODE_A);
    // Window id 99 is not resolved by lookup, so its events make no messages.
    other.key.windowID = 99;
    ExpectMessages(Feed(other), {}, "key of a window we do not own");
}

// Losing focus clears the held-button state: the later move has wParam 0 rather than MK_LBUTTON,
// and lParam 0 because the motion is at 0, 0.
TEST_F(TranslateFixture, ButtonsHeldAcrossFocusLossAreForgotten) {
    Feed(Button(true, SDL_BUTTON_LEFT, 1, 1));
    Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = 7;
    ExpectMessages(Feed(move), {{win::WM_MOUSEMOVE, 0, 0}}, "move after focus loss");
}

// The queue is first-in, first-out, and PostQuitMessage puts WM_QUIT on it with the exit code in
// wParam; this test drains what it posts.
TEST(WinQueue, PostedMessagesComeOutInOrder) {
    win::PostMessage({nullptr, 0x400, 1, 2});
    win::PostQuitMessage(3);
    win::Message m;
    ASSERT_TRUE(win::PeekMessage(m));
    EXPECT_EQ(m.msg, 0x400u);
    EXPECT_EQ(m.wParam, 1u);
    ASSERT_TRUE(win::PeekMessage(m));
    EXPECT_EQ(m.msg, win::WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(win::PeekMessage(m));
    // The message has no window, so there is nothing to dispatch to and the call returns false.
    EXPECT_FALSE(win::DispatchMessage(m)); // no window: nothing to call
}

TEST(WinTime, CountersAgree) {
    // At 10,000,000 counts a second, 20 ms is at least 200,000 counts.
    EXPECT_EQ(win::QueryPerformanceFrequency(), 10000000u);
    const uint64_t c0 = win::QueryPerformanceCounter();
    const uint32_t t0 = win::GetTickCount();
    win::Sleep(20);
    const uint64_t c1 = win::QueryPerformanceCounter();
    const uint32_t t1 = win::GetTickCount();
    EXPECT_GE(c1 - c0, 20u * 10000u);
    // Unsigned subtraction copes with the tick count wrapping; 19 rather than 20 leaves room for
    // millisecond rounding.
    EXPECT_GE(static_cast<uint32_t>(t1 - t0), 19u);
}

TEST(WinProcess, StartPollAndExitCodes) {
    win::Process p;
    std::string err;
    // sh exits with 7, and ExitCode must report it once Running has turned false.
    ASSERT_TRUE(p.Start({"sh", "-c", "exit 7"}, "", &err)) << err;
    while (p.Running())
        win::Sleep(2);
    EXPECT_EQ(p.ExitCode(), 7);

    // Arguments reach the program as they are: no shell splits or expands them.
    const std::string dir = ::testing::TempDir();
    // The script gets "sh" as $0, the literal "a b;$HOME" as $1 and dir as $2, and checks that $1
    // arrived unchanged and that the child runs in dir; pwd -P on both sides makes symlinks in the
    // temp path compare equal.
    ASSERT_TRUE(p.Start(
        {"sh", "-c", "test \"$1\" = 'a b;$HOME' && test \"$(pwd -P)\" = \"$(cd \"$2\" && pwd -P)\"",
         "sh", "a b;$HOME", dir},
        dir, &err))
        << err;
    while (p.Running())
        win::Sleep(2);
    EXPECT_EQ(p.ExitCode(), 0);

    // A program that cannot be found fails Start, and the error text names it.
    EXPECT_FALSE(p.Start({"no-such-program-anywhere"}, "", &err));
    EXPECT_NE(err.find("no-such-program-anywhere"), std::string::npos);
    // An empty argument list is refused.
    EXPECT_FALSE(p.Start({}, "", &err));
}

TEST(WinProcess, TerminateEndsARunningChild) {
    win::Process p;
    ASSERT_TRUE(p.Start({"sleep", "30"}));
    EXPECT_TRUE(p.Running());
    p.Terminate(2000);
    EXPECT_FALSE(p.Running());
    // A child ended by SIGTERM (15) reports 128 + 15, after the shell's convention.
    EXPECT_EQ(p.ExitCode(), 128 + 15);

    // A child that ignores SIGTERM is killed after the grace time.
    // (A busy loop rather than a sleeping grandchild that would outlive it.)
    const std::string ready = ::testing::TempDir() + "/win_test_trap_ready";
    std::remove(ready.c_str());
    // The script gets the ready path as $0 and creates the file only after the trap is set, so
    // SIGTERM cannot arrive before it is ignored.
    ASSERT_TRUE(p.Start({"sh", "-c", "trap '' TERM; : > \"$0\"; while :; do :; done", ready}));
    // Waits for the file, which proves the trap is in place before Terminate is called.
    while (access(ready.c_str(), F_OK) != 0)
        win::Sleep(2);
    p.Terminate(100);
    std::remove(ready.c_str());
    EXPECT_FALSE(p.Running());
    // With SIGTERM ignored, the child outlives the 100 ms grace and is killed by SIGKILL (9), so
    // 128 + 9.
    EXPECT_EQ(p.ExitCode(), 128 + 9);
}

TEST(WinDialog, OpenFileWithoutZenityIsCancelled) {
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    // Points PATH at a directory that does not exist, so the dialog program cannot be found.
    setenv("PATH", "/nonexistent", 1);
    std::string path = "unchanged";
    // A dialog that cannot run counts as cancelled: the call returns false and leaves path as it
    // was.
    EXPECT_FALSE(win::OpenFileDialog("Open", {{"Maps", {"*.json"}}}, path));
    EXPECT_EQ(path, "unchanged");
    setenv("PATH", saved.c_str(), 1);
}

} // namespace
