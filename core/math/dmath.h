// Integer helpers and the tolerance shared by the vector code.
#pragma once

#include <cstdint>

// Lengths and determinants below this count as zero.
constexpr double EPS = 1e-05;

// The smallest multiple of alignment that is not below value.
int64_t Align(int64_t value, int32_t alignment);
inline int32_t Min(int32_t a, int32_t b) {
    return a < b ? a : b;
}
inline int32_t Max(int32_t a, int32_t b) {
    return a > b ? a : b;
}
// x and (x - 1) is 0, so 0 counts as a power of two as well.
inline bool IsPot(int32_t x) {
    return (uint32_t(x) & (uint32_t(x) - 1)) == 0;
}
