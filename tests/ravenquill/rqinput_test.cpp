// Input state fed through the engine's window procedure with synthetic
// messages, read back through the rqInp exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rqEngine.h"
#include "rqInput.h"
#include "rqWindow.h"
#include "win.h"

namespace {

using win::Message;

// Each step is one of three kinds. It sends a message through rq::HandleMessage (KeyDown to Msg),
// drives an export that changes state (Begin to Deactivate), or reads an export and compares the
// result with Step::b (KeyPress to WheelRead). RunCase switches on this value.
enum class Op {
    // messages
    KeyDown,
    KeyUp,
    Char,
    Msg,
    // exports and what they must answer
    Begin,
    End,
    Reset,
    Activate,
    Deactivate,
    KeyPress,
    KeyUpRead,
    AnyKey,
    LastKey,
    Text,
    Caret,
    Press,
    Click,
    Dbl,
    Up,
    Current,
    WheelRead,
};

// One scripted action. Unused fields keep their defaults, so the helpers below only fill in what
// their op needs.
struct Step {
    Op op;
    uintptr_t a = 0;    // key, character, button, message number
    intptr_t b = 0;     // expected value, or wParam for Op::Msg
    const char* s = ""; // text for Begin / Text
};

// A named script; RunCase plays its steps in order against input state that is shared by the whole
// process.
struct Case {
    const char* name;
    std::vector<Step> steps;
};

// Sent by RunCase as WM_KEYDOWN with the key in wParam and lParam 1.
Step Down(uint8_t vk) {
    return {Op::KeyDown, vk};
}
Step Up(uint8_t vk) {
    return {Op::KeyUp, vk};
}
// The character goes through uint8_t first, so high characters such as '\xE9' keep their byte
// value and are not sign-extended.
Step Ch(char c) {
    return {Op::Char, static_cast<uint8_t>(c)};
}
// The wParam is stored in the signed b field and cast back in RunCase, so wheel values with high
// bits set arrive unchanged.
Step M(uint32_t msg, uintptr_t wParam = 0) {
    return {Op::Msg, msg, static_cast<intptr_t>(wParam)};
}
// A read of an export: a names the key or button, value is what EXPECT_EQ requires.
Step Expect(Op op, uintptr_t a, intptr_t value) {
    return {op, a, value};
}
// Compared with EXPECT_STREQ against the capture text; a and b are unused.
Step ExpectText(const char* t) {
    return {Op::Text, 0, 0, t};
}

// Letter keys are identified by their capital ASCII codes, as rqhost also does with 'M'.
constexpr uint8_t A = 'A', B = 'B';
// The wheel delta sits in the high word of wParam; 240 is two notches of 120 and reads back as 2.
constexpr uintptr_t kWheelForward2 = uintptr_t(240) << 16;
constexpr uintptr_t kWheelForward1 = uintptr_t(120) << 16;
// uint16_t(-120) is 0xFF88, the two's-complement backward notch; the engine returns it through its
// 16-bit export as 0xFFFF.
constexpr uintptr_t kWheelBack1 = uintptr_t(uint16_t(-120)) << 16;
// Half a notch backward; the last case expects it to read 0, because the count truncates toward
// zero.
constexpr uintptr_t kWheelHalfBack = uintptr_t(uint16_t(-60)) << 16;

// A function-local static, so the table is built on first use; INSTANTIATE_TEST_SUITE_P calls
// Cases().size() during static initialisation, before any namespace-scope vector could be relied
// on.
const std::vector<Case>& Cases() {
    // The cases together fix the rules. Held keys and held buttons answer on every read. Key-ups,
    // clicks, button-ups, double clicks and the wheel answer once and then clear. Print screen
    // counts as the last key but never touches the any-key flag.
    static const std::vector<Case> cases = {
        {"held key reads every time, release reads once",
         {Down(A), Expect(Op::KeyPress, A, 1), Expect(Op::KeyPress, A, 1),
          Expect(Op::KeyUpRead, A, 0), Up(A), Expect(Op::KeyPress, A, 0),
          Expect(Op::KeyUpRead, A, 1), Expect(Op::KeyUpRead, A, 0), Expect(Op::LastKey, 0, A)}},
        {"releasing one key clears the any-key flag while another is held",
         {Down(A), Down(B), Expect(Op::AnyKey, 0, 1), Up(B), Expect(Op::AnyKey, 0, 0),
          Expect(Op::KeyPress, A, 1)}},
        {"print screen neither sets nor clears any-key but is the last key",
         {Down(win::VK_SNAPSHOT), Expect(Op::AnyKey, 0, 0), Down(A), Up(win::VK_SNAPSHOT),
          Expect(Op::AnyKey, 0, 1), Expect(Op::LastKey, 0, win::VK_SNAPSHOT),
          Expect(Op::KeyUpRead, win::VK_SNAPSHOT, 1)}},
        {"reset clears one-shot entries and the last key, not held keys",
         {Down(A),
          Up(B),
          M(win::WM_MOUSEWHEEL, kWheelForward1),
          {Op::Reset},
          Expect(Op::KeyUpRead, B, 0),
          Expect(Op::LastKey, 0, 0),
          Expect(Op::WheelRead, 0, 0),
          Expect(Op::KeyPress, A, 1)}},
        {"re-activation clears held keys, buttons and any-key",
         {Down(A),
          M(win::WM_LBUTTONDOWN),
          {Op::Deactivate},
          {Op::Activate},
          Expect(Op::KeyPress, A, 0),
          Expect(Op::AnyKey, 0, 0),
          Expect(Op::Press, 1, 0),
          Expect(Op::Current, 0, 0)}},
        {"an inactive window records nothing",
         {{Op::Deactivate},
          Down(A),
          M(win::WM_LBUTTONDOWN),
          Expect(Op::KeyPress, A, 0),
          Expect(Op::Press, 1, 0),
          {Op::Activate}}},
        {"caret editing: abc, left twice, X",
         {{Op::Begin, 0, 0, "abc"},
          Expect(Op::Caret, 0, 3),
          Down(win::VK_LEFT),
          Down(win::VK_LEFT),
          Ch('X'),
          ExpectText("aXbc"),
          Expect(Op::Caret, 0, 2)}},
        {"caret stops at both ends; delete at the end and backspace at 0 do nothing",
         {{Op::Begin, 0, 0, "ab"},
          Down(win::VK_RIGHT),
          Expect(Op::Caret, 0, 2),
          Down(win::VK_DELETE),
          ExpectText("ab"),
          Down(win::VK_LEFT),
          Down(win::VK_LEFT),
          Down(win::VK_LEFT),
          Expect(Op::Caret, 0, 0),
          Ch(8),
          ExpectText("ab"),
          Down(win::VK_DELETE),
          ExpectText("b"),
          Expect(Op::Caret, 0, 0)}},
        {"backspace removes before the caret; high characters insert",
         {{Op::Begin, 0, 0, nullptr},
          Ch('q'),
          Ch('\xE9'),
          Ch('\xFF'),
          Ch(8),
          ExpectText("q\xE9"),
          Expect(Op::Caret, 0, 2)}},
        {"characters without capture are ignored; end keeps the text",
         {Ch('z'),
          ExpectText(""),
          {Op::Begin, 0, 0, "hi"},
          {Op::End},
          Ch('z'),
          ExpectText("hi"),
          Expect(Op::Caret, 0, 2)}},
        {"control characters other than enter and backspace insert nothing",
         {{Op::Begin, 0, 0, ""}, Ch('\t'), Ch(13), ExpectText(""), Expect(Op::Caret, 0, 0)}},
        {"backquote without a console does not block typing",
         {{Op::Begin, 0, 0, ""}, Down(win::VK_OEM_3), Ch('a'), ExpectText("a")}},
        {"mouse press, click clears the down table",
         {M(win::WM_LBUTTONDOWN), Expect(Op::Current, 0, 1), Expect(Op::Click, 1, 1),
          Expect(Op::Click, 1, 0), Expect(Op::Press, 1, 0), M(win::WM_LBUTTONUP),
          Expect(Op::Up, 1, 1), Expect(Op::Up, 1, 0), Expect(Op::Current, 0, 0)}},
        {"double click takes the place of the second press",
         {M(win::WM_LBUTTONDOWN), Expect(Op::Press, 1, 1), Expect(Op::Current, 0, 1),
          M(win::WM_LBUTTONUP), Expect(Op::Up, 1, 1), M(win::WM_LBUTTONDBLCLK),
          Expect(Op::Dbl, 1, 1), Expect(Op::Dbl, 1, 0), Expect(Op::Press, 1, 0),
          Expect(Op::Current, 0, 0), M(win::WM_LBUTTONUP), Expect(Op::Up, 1, 1)}},
        {"right, middle and extra buttons",
         {M(win::WM_RBUTTONDOWN), Expect(Op::Current, 0, 2), M(win::WM_MBUTTONDOWN),
          Expect(Op::Current, 0, 3), M(win::WM_XBUTTONDOWN, uintptr_t(1) << 16),
          Expect(Op::Press, 4, 1), M(win::WM_XBUTTONDOWN, uintptr_t(2) << 16),
          Expect(Op::Press, 5, 1), Expect(Op::Current, 0, 5),
          M(win::WM_XBUTTONUP, uintptr_t(2) << 16), Expect(Op::Up, 5, 1), Expect(Op::Press, 2, 1),
          Expect(Op::Press, 3, 1), M(win::WM_RBUTTONDBLCLK), M(win::WM_MBUTTONDBLCLK),
          Expect(Op::Dbl, 2, 1), Expect(Op::Dbl, 3, 1)}},
        {"buttons outside the tables read false and write nothing",
         {M(win::WM_XBUTTONDOWN, uintptr_t(9) << 16), Expect(Op::Current, 0, 0),
          Expect(Op::Press, 0, 0), Expect(Op::Press, 8, 0), Expect(Op::Press, 255, 0),
          Expect(Op::Click, 200, 0), Expect(Op::Up, 0, 0), Expect(Op::Dbl, 4, 0),
          Expect(Op::Dbl, 0, 0)}},
        {"wheel replaces, truncates toward zero, backward reads 0xFFFF",
         {M(win::WM_MOUSEWHEEL, kWheelForward2), Expect(Op::WheelRead, 0, 2),
          M(win::WM_MOUSEWHEEL, kWheelForward1), Expect(Op::WheelRead, 0, 1),
          M(win::WM_MOUSEWHEEL, kWheelBack1), Expect(Op::WheelRead, 0, 0xFFFF),
          M(win::WM_MOUSEWHEEL, kWheelHalfBack), Expect(Op::WheelRead, 0, 0)}},
    };
    return cases;
}

// The parameter is an index into Cases().
class InputSequence : public ::testing::TestWithParam<size_t> {};

// The engine and input tables are process-wide, so every case starts from the same state. The
// engine is running and active, and the tables are cleared.
void RunCase(const Case& c) {
    rq::EngineState& e = rq::Engine();
    // WindowProcedure's closing test shows that activation is ignored once running is false;
    // Activate steps need it true.
    e.running = true;
    e.active = true;
    // Drops entries left over from the previous case or test, such as one-shot key-ups that were
    // never read.
    rq::input::Clear();
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        // Reports the index of the failing step next to the case name.
        SCOPED_TRACE("step " + std::to_string(i));
        switch (s.op) {
        case Op::KeyDown:
            rq::HandleMessage(Message{nullptr, win::WM_KEYDOWN, s.a, 1});
            break;
        case Op::KeyUp:
            rq::HandleMessage(Message{nullptr, win::WM_KEYUP, s.a, 1});
            break;
        case Op::Char:
            rq::HandleMessage(Message{nullptr, win::WM_CHAR, s.a, 1});
            break;
        case Op::Msg:
            // lParam is 0, so mouse messages report the cursor at 0,0.
            rq::HandleMessage(
                Message{nullptr, static_cast<uint32_t>(s.a), static_cast<uintptr_t>(s.b), 0});
            break;
        case Op::Begin:
            rqInpBeginReadKeys(s.s);
            break;
        case Op::End:
            rqInpEndReadKeys();
            break;
        case Op::Reset:
            rqInpReset();
            break;
        case Op::Activate:
            // WM_ACTIVATEAPP with wParam 1 activates; wParam 0 deactivates.
            rq::HandleMessage(Message{nullptr, win::WM_ACTIVATEAPP, 1, 0});
            break;
        case Op::Deactivate:
            rq::HandleMessage(Message{nullptr, win::WM_ACTIVATEAPP, 0, 0});
            break;
        case Op::KeyPress:
            // Exports return small integers; b holds 0 or 1 for the boolean reads.
            EXPECT_EQ(rqInpKeyPress(uint8_t(s.a)), s.b);
            break;
        case Op::KeyUpRead:
            EXPECT_EQ(rqInpKeyUp(uint8_t(s.a)), s.b);
            break;
        case Op::AnyKey:
            EXPECT_EQ(rqInpPressAnyKey(), s.b);
            break;
        case Op::LastKey:
            EXPECT_EQ(rqInpGetKey(), s.b);
            break;
        case Op::Text:
            EXPECT_STREQ(rqInpGetReadKeys(), s.s);
            break;
        case Op::Caret:
            EXPECT_EQ(rqInpGetCaretPos(), s.b);
            break;
        case Op::Press:
            EXPECT_EQ(rqInpMousePress(uint8_t(s.a)), s.b);
            break;
        case Op::Click:
            EXPECT_EQ(rqInpMouseClick(uint8_t(s.a)), s.b);
            break;
        case Op::Dbl:
            EXPECT_EQ(rqInpMouseDblClick(uint8_t(s.a)), s.b);
            break;
        case Op::Up:
            EXPECT_EQ(rqInpMouseUp(uint8_t(s.a)), s.b);
            break;
        case Op::Current:
            EXPECT_EQ(rqInpGetMouseBtnPress(), s.b);
            break;
        case Op::WheelRead:
            // The wheel export is 16-bit, so a backward notch is written as 0xFFFF in the table,
            // not -1.
            EXPECT_EQ(rqInpMouseWheel(), s.b);
            break;
        }
    }
    // Cases that deactivate may end inactive; later TESTs below do not all set active themselves.
    rq::Engine().active = true;
}

// The case name goes into the trace, so a failure names the script as well as the step.
TEST_P(InputSequence, Runs) {
    const Case& c = Cases()[GetParam()];
    SCOPED_TRACE(c.name);
    RunCase(c);
}

// The range excludes its end, giving one instance per case, labelled by its index.
INSTANTIATE_TEST_SUITE_P(Messages, InputSequence, ::testing::Range<size_t>(0, Cases().size()));

// With a console attached, the backquote asks for a toggle; typing stays
// blocked until the console takes the request.
TEST(InputConsole, ToggleRequestBlocksTypingUntilTaken) {
    // Also clears any pending console toggle or enter-submit flag from earlier tests.
    rq::input::Clear();
    // Attaching a console changes the backquote key from a plain key into a toggle request.
    rq::input::SetConsoleAttached(true);
    rqInpBeginReadKeys("");
    // The key-down is what raises the request; the following backquote character is then kept out
    // of the text.
    rq::HandleMessage(Message{nullptr, win::WM_KEYDOWN, win::VK_OEM_3, 1});
    rq::HandleMessage(Message{nullptr, win::WM_CHAR, '`', 1});
    EXPECT_STREQ(rqInpGetReadKeys(), "");
    // The request is taken only once; a second take returns false.
    EXPECT_TRUE(rq::input::TakeConsoleToggle());
    EXPECT_FALSE(rq::input::TakeConsoleToggle());
    rq::HandleMessage(Message{nullptr, win::WM_CHAR, 'k', 1});
    // Character 13 inserts nothing into the text but raises the enter-submit flag, which is also
    // taken only once.
    rq::HandleMessage(Message{nullptr, win::WM_CHAR, 13, 1});
    EXPECT_STREQ(rqInpGetReadKeys(), "k");
    EXPECT_TRUE(rq::input::TakeEnterSubmit());
    EXPECT_FALSE(rq::input::TakeEnterSubmit());
    // Detach again, because the backquote case in Cases() expects no console.
    rq::input::SetConsoleAttached(false);
}

// The capture text's caret is a signed 16-bit count: the text stops growing
// before it could overflow.
TEST(InputCapture, TextStopsAtTheCaretLimit) {
    rq::input::Clear();
    // 40000 is past the 32767 that a signed 16-bit caret can hold.
    std::string big(40000, 'x');
    rqInpBeginReadKeys(big.c_str());
    // Begin cuts the text to 32767 characters and puts the caret at its end.
    EXPECT_EQ(rqInpGetCaretPos(), 32767);
    // A character typed at the limit is dropped, so the size and caret stay at 32767.
    rq::HandleMessage(Message{nullptr, win::WM_CHAR, 'y', 1});
    EXPECT_EQ(std::string(rqInpGetReadKeys()).size(), 32767u);
    EXPECT_EQ(rqInpGetCaretPos(), 32767);
}

// Closing messages stop the loop, also while inactive.
TEST(WindowProcedure, ClosingStopsTheLoopEvenWhenInactive) {
    // Each closing message returns true from HandleMessage and clears running, even with the
    // window inactive.
    for (uint32_t msg : {win::WM_CLOSE, win::WM_DESTROY, win::WM_QUIT}) {
        rq::Engine().running = true;
        rq::Engine().active = false;
        EXPECT_TRUE(rq::HandleMessage(Message{nullptr, msg, 0, 0}));
        EXPECT_FALSE(rq::Engine().running) << msg;
    }
    // A re-activation after the loop has ended changes nothing.
    rq::HandleMessage(Message{nullptr, win::WM_ACTIVATEAPP, 1, 0});
    EXPECT_FALSE(rq::Engine().active);
    // Restores the flags that RunCase and the later tests expect.
    rq::Engine().running = true;
    rq::Engine().active = true;
}

} // namespace

namespace {

// The callbacks below are captureless lambdas, so their counts live at namespace scope.
int g_frames = 0;
int g_replays = 0;

// WM_PAINT runs the frame routine only once start-up has finished; the first
// frame sets the frames-per-second figure to 1.
TEST(WindowProcedure, PaintRunsFramesOnlyAfterStartUp) {
    rq::EngineState& e = rq::Engine();
    e.running = true;
    e.active = true;
    // Until started is set, WM_PAINT must not call the frame callback.
    e.started = false;
    e.frameCounter = 0;
    // With lastFpsUpdate at 0, the first counted frame publishes its count: fps becomes 1 and
    // frameCounter goes back to 0.
    e.lastFpsUpdate = 0;
    e.fps = 0;
    e.callbacks.frame = [] { ++g_frames; };
    g_frames = 0;
    rq::HandleMessage(win::Message{nullptr, win::WM_PAINT, 0, 0});
    rq::HandleMessage(win::Message{nullptr, win::WM_PAINT, 0, 0});
    EXPECT_EQ(g_frames, 0);
    e.started = true;
    rq::HandleMessage(win::Message{nullptr, win::WM_PAINT, 0, 0});
    EXPECT_EQ(g_frames, 1);
    EXPECT_EQ(e.fps, 1);
    EXPECT_EQ(e.frameCounter, 0u);
    // Inactive: no frames from WM_PAINT.
    e.active = false;
    // An inactive window returns false for WM_PAINT and calls no frame.
    EXPECT_FALSE(rq::HandleMessage(win::Message{nullptr, win::WM_PAINT, 0, 0}));
    EXPECT_EQ(g_frames, 1);
    e.active = true;
    // Clears started and the callback so that later WM_PAINT messages in other tests run no frame.
    e.started = false;
    e.callbacks.frame = nullptr;
}

TEST(WindowProcedure, MusicNoticeReplaysOnlyOnSuccess) {
    // Keeps the installed hook, probably the music player's, so it can be put back for rqmci_test.
    const auto replay = rq::Hooks().mciReplay;
    rq::Hooks().mciReplay = [] { ++g_replays; };
    g_replays = 0;
    // Only MCI_NOTIFY_SUCCESSFUL calls the replay hook; other notice codes are ignored.
    rq::HandleMessage(win::Message{nullptr, rq::MM_MCINOTIFY, 4, 0}); // aborted
    EXPECT_EQ(g_replays, 0);
    rq::HandleMessage(win::Message{nullptr, rq::MM_MCINOTIFY, rq::MCI_NOTIFY_SUCCESSFUL, 0});
    EXPECT_EQ(g_replays, 1);
    rq::Hooks().mciReplay = nullptr;
    // Without a music family the notice is harmless.
    rq::HandleMessage(win::Message{nullptr, rq::MM_MCINOTIFY, rq::MCI_NOTIFY_SUCCESSFUL, 0});
    rq::Hooks().mciReplay = replay;
}

// System keys (Alt combinations, F10) reach no input table.
TEST(WindowProcedure, SystemKeysAreNotRecorded) {
    rq::input::Clear();
    rq::Engine().active = true;
    // WM_SYSKEYDOWN returns false and leaves the key, any-key and last-key tables empty;
    // WM_SYSKEYUP does the same for key-ups.
    EXPECT_FALSE(rq::HandleMessage(win::Message{nullptr, win::WM_SYSKEYDOWN, win::VK_F10, 0}));
    EXPECT_EQ(rqInpKeyPress(win::VK_F10), 0);
    EXPECT_EQ(rqInpPressAnyKey(), 0);
    EXPECT_FALSE(rq::HandleMessage(win::Message{nullptr, win::WM_SYSKEYUP, win::VK_F10, 0}));
    EXPECT_EQ(rqInpKeyUp(win::VK_F10), 0);
    EXPECT_EQ(rqInpGetKey(), 0);
}

} // namespace
