// Fixed-width names for the integer and float kinds the foundation library talks in.
#pragma once

#include <cstdint>

using LongInt = int32_t;
using LongWord = uint32_t;
using Int64 = int64_t;
using Byte = uint8_t;
using Single = float;
using Double = double;
