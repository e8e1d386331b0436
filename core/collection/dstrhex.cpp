/*
 * Digits are produced low nibble first into an 8-character buffer, which holds all 32 bits, then
 * zero-padded and copied out in reverse: 0x1F with 4 digits gives "001F".
 */
#include "dstrhex.h"

std::string UIntToHex(uint32_t value, int32_t digits) {
    static const char HEX[] = "0123456789ABCDEF";
    char buf[8];
    int n = 0;
    for (; value != 0; value >>= 4)
        buf[n++] = HEX[value & 15];
    std::string out;
    if (digits > n)
        out.assign(size_t(digits - n), '0');
    while (n > 0)
        out += buf[--n];
    return out;
}

std::string ToHex(uint32_t value) {
    return UIntToHex(value, 0);
}
