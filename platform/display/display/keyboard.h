// The kit's key codes (US layout): letters 65-90, digits 48-57.
#pragma once

namespace display::Keyboard {
// Only the ends of runs are named: letter n (0-based) is A + n, so C is 67; digit n is NUMBER_0 +
// n, keypad digit n is NUMPAD_0 + n, and F1..F12 span 112..123.
constexpr int BACKSPACE = 8, TAB = 9, ENTER = 13, SHIFT = 16, CONTROL = 17, ALTERNATE = 18,
              CAPS_LOCK = 20, ESCAPE = 27, SPACE = 32, PAGE_UP = 33, PAGE_DOWN = 34, END = 35,
              HOME = 36, LEFT = 37, UP = 38, RIGHT = 39, DOWN = 40, INSERT = 45, DELETE = 46,
              NUMBER_0 = 48, A = 65, Z = 90, NUMPAD_0 = 96, NUMPAD_MULTIPLY = 106, NUMPAD_ADD = 107,
              NUMPAD_ENTER = 108, NUMPAD_SUBTRACT = 109, NUMPAD_DECIMAL = 110, NUMPAD_DIVIDE = 111,
              F1 = 112, F12 = 123, SEMICOLON = 186, EQUAL = 187, COMMA = 188, MINUS = 189,
              PERIOD = 190, SLASH = 191, BACKQUOTE = 192, LEFTBRACKET = 219, BACKSLASH = 220,
              RIGHTBRACKET = 221, QUOTE = 222;
} // namespace display::Keyboard
