/*
 * Parses hexadecimal colour text, two characters per byte, into the packed RGBA word.
 */
#include "dcolors.h"

namespace {

uint32_t DigitValue(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return c; // data files were never checked; keep what the old reader did
}

} // namespace

uint32_t StrToColor(std::string_view text) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        // Byte i reads characters 2i and 2i+1, and a character past the end counts as F, so "8"
        // gives the bytes 8F, FF, FF, FF.
        const size_t hi = size_t(i) * 2, lo = hi + 1;
        const uint32_t h =
            DigitValue(hi < text.size() ? static_cast<unsigned char>(text[hi]) : 'F');
        const uint32_t l =
            DigitValue(lo < text.size() ? static_cast<unsigned char>(text[lo]) : 'F');
        bytes[i] = static_cast<uint8_t>(h * 16 + l);
    }
    return RGBA(bytes[0], bytes[1], bytes[2], bytes[3]);
}
