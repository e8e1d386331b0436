// Hashes of the viewer build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Jenkins' one-at-a-time hash of the bytes.
uint32_t HashJenkins(const void* bytes, size_t length);

// Hash provider of the string hash map: cheap, it looks at the first four
// characters, the length and, for keys longer than 8, the last four.
struct TStringHash {
    static int32_t Get(const std::string& key);
};
