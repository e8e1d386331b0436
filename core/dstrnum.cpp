/*
 * Numbers are parsed and formatted by hand or through snprintf, and any comma in the output is
 * replaced, so the results stay the same under any locale.
 */
#include "dstrnum.h"

#include <cstdio>

std::string IntToStr(int32_t x) {
    return std::to_string(x);
}

int32_t StrToInt(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    // The sign is optional, but a lone sign or an empty text gives 0.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return 0;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        // Stopping here keeps the int64 from overflowing on long digit runs; INT32_MAX + 1 is
        // allowed for "-2147483648", while "2147483648" is rejected by the check below.
        if (value > int64_t(INT32_MAX) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return 0;
    return int32_t(value);
}

std::string FloatToStr(float x) {
    char text[64];
    // A comma decimal separator, if the locale supplies one, is turned into '.': 1.5 gives
    // "1.5000000E+00".
    std::snprintf(text, sizeof text, "%.7E", double(x));
    std::string result = text;
    for (char& c : result)
        if (c == ',')
            c = '.';
    return result;
}

uint8_t HexDigitToInt(char c) {
    if (c >= '0' && c <= '9')
        return uint8_t(c - '0');
    if (c >= 'A' && c <= 'F')
        return uint8_t(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return uint8_t(c - 'a' + 10);
    return 0;
}

int32_t HexToInt(const std::string& text) {
    uint32_t result = 0;
    // "1F" gives 1 * 16 + 15 = 31.
    for (char c : text)
        result = result * 16 + HexDigitToInt(c);
    return int32_t(result);
}
