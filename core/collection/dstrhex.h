// Fixed-width hexadecimal conversion (upper-case digits).
#pragma once

#include <cstdint>
#include <string>

// value in hex with at least digits digits (zeros in front), more when the
// value needs them; 0 with 0 digits is the empty text.
std::string UIntToHex(uint32_t value, int32_t digits);
// UIntToHex(value, 0).
std::string ToHex(uint32_t value);
