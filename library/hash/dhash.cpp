/*
 * Two hashes: one-at-a-time mixing of every byte with a final avalanche, and a cheap fold of a few
 * characters and the length.
 */
#include "dhash.h"

uint32_t HashJenkins(const void* bytes, size_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint32_t h = 0;
    for (size_t i = 0; i < length; ++i) {
        h += p[i];
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

int32_t TStringHash::Get(const std::string& key) {
    const size_t n = key.size();
    uint32_t h = 0;
    for (size_t i = 0; i < n && i < 4; ++i)
        h = (h << 1) ^ uint8_t(key[i]);
    h ^= uint32_t(n);
    // Keys of 5 to 8 characters hash only their first four characters and the length, so "abcdX"
    // and "abcdY" collide.
    if (n > 8) {
        for (size_t i = n - 4; i < n; ++i)
            h = (h << 1) ^ uint8_t(key[i]);
    }
    return int32_t(h);
}
