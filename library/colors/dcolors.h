// Colours packed into one 32-bit word whose bytes in memory are red, green,
// blue, alpha: the layout GL reads as RGBA unsigned bytes.
#pragma once

#include <cstdint>
#include <string_view>

constexpr uint32_t RGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}
constexpr uint8_t GetRed(uint32_t color) {
    return uint8_t(color);
}
constexpr uint8_t GetGreen(uint32_t color) {
    return uint8_t(color >> 8);
}
constexpr uint8_t GetBlue(uint32_t color) {
    return uint8_t(color >> 16);
}
constexpr uint8_t GetAlpha(uint32_t color) {
    return uint8_t(color >> 24);
}

// "rrggbbaa" in hexadecimal, either case. Missing characters count as "f", so
// "" is opaque white and "ff0000" opaque red; characters after the eighth are
// ignored. A character that is no hex digit counts with its own code (the
// byte is the truncated high * 16 + low).
uint32_t StrToColor(std::string_view text);
