/*
 * Rounds up to a multiple of alignment, with zero leaving the value unchanged: Align(10, 4) gives
 * 12.
 */
#include "dmath.h"

int64_t Align(int64_t value, int32_t alignment) {
    if (alignment == 0)
        return value;
    int64_t rest = value % alignment;
    if (rest == 0)
        return value;
    return value + alignment - rest;
}
