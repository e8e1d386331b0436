/*
 * Keeps one process-wide input state that the window procedure's event functions write and the
 * rqInp exports read. Held-state fields (keyDown, buttonDown, anyKey, currentButton) follow each
 * press and release. One-shot fields (keyUp, buttonUp, dblClick, wheel, lastKey) are set by events
 * and cleared by the export that reads them or by rqInpReset. While capture is on, KeyDown and
 * Char also edit the text and caret that rqInpBeginReadKeys sets up.
 */
#include "rqInput.h"

#include <cstring>
#include <string>

#include "rqWindow.h"

namespace rq::input {
namespace {

constexpr uint8_t kVkBack = 0x08;
constexpr uint8_t kVkLeft = 0x25;
constexpr uint8_t kVkRight = 0x27;
constexpr uint8_t kVkDelete = 0x2E;
constexpr uint8_t kVkSnapshot = 0x2C;
constexpr uint8_t kVkBackquote = 0xC0;
// Button numbers index the tables directly. InTable rejects 0, so slot 0 of each button array is
// never set.
constexpr int kButtons = 7;
constexpr int kDoubleClickButtons = 3;
// The caret is a signed 16-bit count, so the text never grows past this.
constexpr size_t kMaxCapture = 32767;

struct State {
    bool keyDown[256] = {};
    bool keyUp[256] = {};
    bool anyKey = false;
    uint8_t lastKey = 0;
    bool buttonDown[kButtons + 1] = {}; // index 1..7
    bool buttonUp[kButtons + 1] = {};
    bool dblClick[kDoubleClickButtons + 1] = {};
    uint8_t currentButton = 0;
    int32_t wheel = 0;
    bool capturing = false;
    std::string text;
    int16_t caret = 0;
    bool consoleAttached = false;
    bool consoleToggle = false;
    bool enterSubmit = false;
};

// A function-local static created on first use; Clear replaces it wholesale with a default State.
State& S() {
    static State s;
    return s;
}

bool InTable(int b, int size) {
    return b >= 1 && b <= size;
}

} // namespace

void Clear() {
    S() = State{};
}

void KeyDown(uint8_t vk) {
    State& s = S();
    s.keyDown[vk] = true;
    if (vk == kVkBackquote && s.consoleAttached)
        s.consoleToggle = true;
    // Print Screen changes the any-key flag neither on press nor on release, so taking a
    // screenshot leaves it as it was.
    if (vk != kVkSnapshot)
        s.anyKey = true;
    // Arrow keys and Delete edit the text only during capture; the held-key table and the console
    // request above are updated either way.
    if (!s.capturing)
        return;
    if (vk == kVkLeft) {
        if (s.caret > 0)
            --s.caret;
    } else if (vk == kVkRight) {
        if (static_cast<size_t>(s.caret) < s.text.size())
            ++s.caret;
    } else if (vk == kVkDelete) {
        if (static_cast<size_t>(s.caret) < s.text.size())
            s.text.erase(s.caret, 1);
    }
}

void KeyUp(uint8_t vk) {
    State& s = S();
    s.keyDown[vk] = false;
    s.keyUp[vk] = true;
    s.lastKey = vk;
    if (vk != kVkSnapshot)
        s.anyKey = false;
}

void Char(uint8_t ch) {
    State& s = S();
    if (!s.capturing)
        return;
    if (ch >= 32) {
        // Printable characters are dropped while a console request is still untaken, such as the
        // backquote's own character arriving after its key-down.
        if (s.consoleToggle || s.text.size() >= kMaxCapture)
            return;
        s.text.insert(s.text.begin() + s.caret, static_cast<char>(ch));
        ++s.caret;
    } else if (ch == 13) {
        s.enterSubmit = true;
    } else if (ch == kVkBack) {
        if (s.caret > 0) {
            s.text.erase(s.caret - 1, 1);
            --s.caret;
        }
    }
}

void ButtonDown(int b) {
    if (!InTable(b, kButtons))
        return;
    S().buttonDown[b] = true;
    S().currentButton = static_cast<uint8_t>(b);
}

void ButtonUp(int b) {
    if (!InTable(b, kButtons))
        return;
    S().buttonDown[b] = false;
    S().buttonUp[b] = true;
    S().currentButton = 0;
}

void DoubleClick(int b) {
    if (InTable(b, kDoubleClickButtons))
        S().dblClick[b] = true;
}

void Wheel(uintptr_t wParam) {
    // The high word is reinterpreted as signed, then whole notches are kept: 0xFF88 is -120,
    // giving -1; a partial delta of 60 gives 0.
    int16_t delta = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
    S().wheel = delta / 120; // C++ division truncates towards zero
}

void FullReset() {
    State& s = S();
    std::memset(s.keyDown, 0, sizeof s.keyDown);
    s.anyKey = false;
    std::memset(s.buttonDown, 0, sizeof s.buttonDown);
    s.currentButton = 0;
    rqInpReset();
}

void SetConsoleAttached(bool attached) {
    S().consoleAttached = attached;
    if (!attached)
        S().consoleToggle = false;
}

bool TakeConsoleToggle() {
    bool v = S().consoleToggle;
    S().consoleToggle = false;
    return v;
}

bool TakeEnterSubmit() {
    bool v = S().enterSubmit;
    S().enterSubmit = false;
    return v;
}

bool Capturing() {
    return S().capturing;
}

} // namespace rq::input

using rq::input::S;

RQ_API void rqInpReset() {
    auto& s = S();
    std::memset(s.keyUp, 0, sizeof s.keyUp);
    std::memset(s.buttonUp, 0, sizeof s.buttonUp);
    std::memset(s.dblClick, 0, sizeof s.dblClick);
    s.wheel = 0;
    s.lastKey = 0;
}

RQ_API rqBool rqInpKeyPress(uint8_t vk) {
    return S().keyDown[vk] ? 1 : 0;
}

// Reading clears the flag, so each release reports once; lastKey keeps the key until rqInpReset.
RQ_API rqBool rqInpKeyUp(uint8_t vk) {
    bool v = S().keyUp[vk];
    S().keyUp[vk] = false;
    return v ? 1 : 0;
}

RQ_API uint8_t rqInpGetKey() {
    return S().lastKey;
}

RQ_API rqBool rqInpPressAnyKey() {
    return S().anyKey ? 1 : 0;
}

RQ_API void rqInpBeginReadKeys(const char* text) {
    auto& s = S();
    try {
        std::string t = text ? text : "";
        if (t.size() > rq::input::kMaxCapture)
            t.resize(rq::input::kMaxCapture);
        s.text = std::move(t);
    } catch (...) {
        s.text.clear();
    }
    // The text is capped at kMaxCapture, so its size always fits the int16 caret, which starts at
    // the end of the text.
    s.caret = static_cast<int16_t>(s.text.size());
    s.capturing = true;
}

RQ_API void rqInpEndReadKeys() {
    S().capturing = false;
}

RQ_API const char* rqInpGetReadKeys() {
    return S().text.c_str();
}

RQ_API uint16_t rqInpGetCaretPos() {
    return static_cast<uint16_t>(S().caret);
}

RQ_API void rqInpGetMousePos(rqPoint* point) {
    if (!point)
        return;
    int x = 0, y = 0;
    rq::CursorClientPos(x, y);
    point->x = x;
    point->y = y;
}

RQ_API void rqInpSetMousePos(int32_t x, int32_t y) {
    rq::SetCursorClientPos(x, y);
}

RQ_API rqBool rqInpMousePress(uint8_t b) {
    return rq::input::InTable(b, rq::input::kButtons) && S().buttonDown[b] ? 1 : 0;
}

// Reads and clears the held flag, so a button held down reports one click. After that,
// rqInpMousePress also reads false until the button is pressed again.
RQ_API rqBool rqInpMouseClick(uint8_t b) {
    if (!rq::input::InTable(b, rq::input::kButtons))
        return 0;
    bool v = S().buttonDown[b];
    S().buttonDown[b] = false;
    return v ? 1 : 0;
}

RQ_API rqBool rqInpMouseDblClick(uint8_t b) {
    if (!rq::input::InTable(b, rq::input::kDoubleClickButtons))
        return 0;
    bool v = S().dblClick[b];
    S().dblClick[b] = false;
    return v ? 1 : 0;
}

RQ_API rqBool rqInpMouseUp(uint8_t b) {
    if (!rq::input::InTable(b, rq::input::kButtons))
        return 0;
    bool v = S().buttonUp[b];
    S().buttonUp[b] = false;
    return v ? 1 : 0;
}

RQ_API uint8_t rqInpGetMouseBtnPress() {
    return S().currentButton;
}

// A negative notch count comes back in two's complement, for example -1 as 65535.
RQ_API uint16_t rqInpMouseWheel() {
    return static_cast<uint16_t>(S().wheel & 0xFFFF);
}
