// Hex dumps: lines of up to 16 bytes as upper-case hex pairs in four groups of
// four, then "| " and the bytes themselves, control characters shown as "?".
#pragma once

#include <cstdint>
#include <string>

// The value's 32 bits taken as unsigned, in upper-case hex with at least
// digits digits.
std::string IntToHex(int32_t value, int32_t digits);
// One line of count (1-16) bytes, without a line end.
std::string DumpLineToStr(const void* data, int32_t count);
// Every line, each followed by "\n"; nothing for a count of 0.
std::string DumpToStr(const void* data, int64_t count);
// DumpToStr written to standard output, a bounded piece at a time; stops at
// the first failed write (the stream's error flag tells).
void Dump(const void* data, int64_t count);
