/*
 * Turns SDL events into Win32-numbered messages and keeps the process-wide code page in which
 * WM_CHAR bytes are sent. Translator carries state between events: the held MK_*BUTTON flags, the
 * modifier state from the last key event, and a reused text buffer. Callbacks set by the caller
 * locate windows and supply the cursor, client size and double-click choice. Each Translate call
 * appends zero or more Messages to out. Text input relies on mod_ from an earlier key event, so
 * key and text events must come in the order SDL delivered them.
 */
#include "translate.h"

#include <atomic>

#include "codepage.h"

namespace win {

namespace {
// Atomic so that one thread can change the page while another translates text, without a lock.
std::atomic<uint16_t> g_codePage{1251};
} // namespace

bool SetTextCodePage(uint16_t codePage) {
    // An unknown page is refused and the previous page stays in effect.
    if (!IsKnownCodePage(codePage))
        return false;
    g_codePage = codePage;
    return true;
}

uint16_t TextCodePage() {
    return g_codePage;
}

} // namespace win

namespace win::detail {

// Each lead byte gives the sequence length and its payload bits, and every continuation byte adds
// 6 more bits. For example, C3 A9 gives cp = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
void Utf8ToCodePage(std::string_view s, uint16_t codePage, std::vector<uint8_t>& out) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<uint8_t>(s[i]);
        uint32_t cp = 0;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            // Bytes 0xF8 and above are skipped here in the same way.
            ++i; // stray continuation byte
            continue;
        }
        // A sequence cut off at the end of the text ends decoding, so its partial bytes produce
        // nothing.
        if (i + len > s.size())
            break;
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<uint8_t>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            // Only the lead byte is skipped, so the byte that broke the sequence is read again as
            // a possible lead.
            ++i;
            continue;
        }
        i += len;
        const int byte = UnicodeToCodePage(codePage, cp);
        // A negative result means the page has no byte for the character, so it is dropped.
        if (byte >= 0)
            out.push_back(static_cast<uint8_t>(byte));
    }
}

void Utf8ToCp1251(std::string_view s, std::vector<uint8_t>& out) {
    Utf8ToCodePage(s, 1251, out);
}

// The modifier bits come from mod_, which only key events update, so they reflect the last key
// event seen.
uintptr_t Translator::MouseFlags() const {
    uintptr_t f = buttons_;
    if (mod_ & KMOD_SHIFT)
        f |= MK_SHIFT;
    if (mod_ & KMOD_CTRL)
        f |= MK_CONTROL;
    return f;
}

namespace {

// The message numbers and held-flag for one mouse button.
struct ButtonInfo {
    uint32_t down, up, dbl;
    uintptr_t flag;
    uintptr_t xword; // high word of wParam for the X buttons
};

// Any other button returns false, and its event produces no message.
bool ButtonOf(uint8_t sdlButton, ButtonInfo& b) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        b = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, MK_LBUTTON, 0};
        return true;
    case SDL_BUTTON_RIGHT:
        b = {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, MK_RBUTTON, 0};
        return true;
    case SDL_BUTTON_MIDDLE:
        b = {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, MK_MBUTTON, 0};
        return true;
    case SDL_BUTTON_X1:
        b = {WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK, MK_XBUTTON1, 1};
        return true;
    case SDL_BUTTON_X2:
        b = {WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK, MK_XBUTTON2, 2};
        return true;
    default:
        return false;
    }
}

} // namespace

void Translator::Translate(const SDL_Event& e, std::vector<Message>& out) {
    auto push = [&out](Window* w, uint32_t msg, uintptr_t wp, intptr_t lp) {
        out.push_back(Message{w, msg, wp, lp});
    };
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        Window* w = lookup ? lookup(e.key.windowID) : nullptr;
        // The modifiers are stored before the window check, so they stay current even for keys on
        // windows the lookup does not know.
        mod_ = e.key.keysym.mod;
        if (!w)
            return;
        const uint8_t vk = VirtualKeyFromScancode(e.key.keysym.scancode);
        if (vk == 0)
            return;
        const bool down = e.type == SDL_KEYDOWN;
        const bool alt = vk == VK_MENU || (e.key.keysym.mod & KMOD_ALT);
        const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
        // Alt combinations (not AltGr, which Windows reports as Ctrl+Alt) and
        // F10 are system keys.
        const bool sys = (alt && !ctrl) || vk == VK_F10;
        // For a release of A without Alt, this gives 1 | 1<<30 | 1<<31. For an auto-repeated Alt+X
        // key-down, it gives 1 | 1<<29 | 1<<30.
        intptr_t lp = 1;
        if (alt)
            lp |= intptr_t(1) << 29;
        if (!down || e.key.repeat)
            lp |= intptr_t(1) << 30;
        if (!down)
            lp |= intptr_t(1) << 31;
        const uint32_t msg =
            down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        push(w, msg, vk, lp);
        // The keys whose characters come from the key itself rather than from
        // text input, as the Win32 key translation makes them.
        if (down && !alt && !ctrl) {
            uintptr_t ch = 0;
            if (vk == VK_RETURN)
                ch = 13;
            else if (vk == VK_BACK)
                ch = 8;
            else if (vk == VK_TAB)
                ch = 9;
            else if (vk == VK_ESCAPE)
                ch = 27;
            if (ch)
                push(w, WM_CHAR, ch, lp & ~(intptr_t(1) << 31));
        }
        return;
    }
    case SDL_TEXTINPUT: {
        Window* w = lookup ? lookup(e.text.windowID) : nullptr;
        if (!w)
            return;
        // Clearing the member buffer keeps its capacity, so later text events need not allocate.
        std::vector<uint8_t>& bytes = text_;
        bytes.clear();
        Utf8ToCodePage(e.text.text, TextCodePage(), bytes);
        // Characters typed with Alt (not AltGr) are system characters.
        const bool sys = (mod_ & KMOD_ALT) && !(mod_ & KMOD_CTRL);
        for (uint8_t b : bytes) {
            if (b < 32)
                continue; // control characters come from the keys
            // A system character gets lParam 1 | 1<<29, and a plain character gets 1.
            push(w, sys ? WM_SYSCHAR : WM_CHAR, b, sys ? (1 | intptr_t(1) << 29) : 1);
        }
        return;
    }
    case SDL_MOUSEMOTION: {
        Window* w = lookup ? lookup(e.motion.windowID) : nullptr;
        // Motion that SDL synthesizes from touch is ignored.
        if (!w || e.motion.which == SDL_TOUCH_MOUSEID)
            return;
        push(w, WM_MOUSEMOVE, MouseFlags(), MakeLParam(e.motion.x, e.motion.y));
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        Window* w = lookup ? lookup(e.button.windowID) : nullptr;
        ButtonInfo b;
        if (!w || !ButtonOf(e.button.button, b))
            return;
        uint32_t msg;
        if (e.type == SDL_MOUSEBUTTONDOWN) {
            buttons_ |= b.flag;
            // Only even click counts qualify: the 2nd and 4th presses give DBLCLK, while the 3rd
            // gives a plain down. This also requires the callback to be set and to agree.
            const bool dbl = e.button.clicks >= 2 && e.button.clicks % 2 == 0 &&
                             wantsDoubleClicks && wantsDoubleClicks(w);
            msg = dbl ? b.dbl : b.down;
        } else {
            buttons_ &= ~b.flag;
            msg = b.up;
        }
        // On a down, buttons_ already holds the new flag. For example, X2 down with no modifiers
        // gives 0x40 | 2<<16 = 0x20040. On an up, only the high word names the button.
        push(w, msg, MouseFlags() | (b.xword << 16), MakeLParam(e.button.x, e.button.y));
        return;
    }
    case SDL_MOUSEWHEEL: {
        Window* w = lookup ? lookup(e.wheel.windowID) : nullptr;
        // Purely horizontal wheel events produce no message.
        if (!w || e.wheel.y == 0)
            return;
        int notches = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        int sx = 0, sy = 0;
        if (screenCursor)
            screenCursor(sx, sy);
        // For example, -1 notch gives -120, which as uint16 is 0xFF88. lParam stays (0, 0) when
        // screenCursor is unset.
        const auto delta = static_cast<uint16_t>(static_cast<int16_t>(notches * WHEEL_DELTA));
        push(w, WM_MOUSEWHEEL, (uintptr_t(delta) << 16) | MouseFlags(), MakeLParam(sx, sy));
        return;
    }
    case SDL_WINDOWEVENT: {
        Window* w = lookup ? lookup(e.window.windowID) : nullptr;
        if (!w)
            return;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            push(w, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            push(w, WM_ACTIVATEAPP, 1, 0);
            push(w, WM_ACTIVATE, WA_ACTIVE, 0);
            push(w, WM_SETFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Buttons released outside never come back to us.
            buttons_ = 0;
            push(w, WM_ACTIVATE, WA_INACTIVE, 0);
            push(w, WM_ACTIVATEAPP, 0, 0);
            push(w, WM_KILLFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // data1 and data2 hold the new client width and height.
            push(w, WM_SIZE, SIZE_RESTORED, MakeLParam(e.window.data1, e.window.data2));
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            push(w, WM_SIZE, SIZE_MINIMIZED, 0);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: {
            int cw = 0, ch = 0;
            // The size is asked of clientSize, and it stays 0 x 0 when no callback is set.
            if (clientSize)
                clientSize(w, cw, ch);
            push(w, WM_SIZE,
                 e.window.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 MakeLParam(cw, ch));
            break;
        }
        case SDL_WINDOWEVENT_EXPOSED:
            push(w, WM_PAINT, 0, 0);
            break;
        default:
            break;
        }
        return;
    }
    default:
        return;
    }
}

} // namespace win::detail
