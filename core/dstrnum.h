// Conversions between numbers and text that never depend on the locale.
#pragma once

#include <cstdint>
#include <string>

// Plain decimal, "-" in front of negative numbers.
std::string IntToStr(int32_t x);
// An optionally signed decimal integer; anything else (also overflow) gives 0.
int32_t StrToInt(const std::string& text);
// Scientific notation with "." as decimal separator, e.g. "1.5000000E+00".
std::string FloatToStr(float x);
// "0".."9" -> 0..9, "A".."F" / "a".."f" -> 10..15, anything else 0.
uint8_t HexDigitToInt(char c);
// result := result * 16 + HexDigitToInt(c) over the text, wrapping in 32 bits.
int32_t HexToInt(const std::string& text);
