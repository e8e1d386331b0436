// The engine's own log file, written into a scratch folder for the whole test
// program, read back line by line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testlog {

// A line's text without its prefix, and the level the prefix names ("- " 1,
// "-- " 2, fifty equal characters 3, none 0).
using Line = std::pair<std::string, uint8_t>;

// Lines written since the last Take or Clear, then forgotten.
std::vector<Line> Take();
// The bytes written since the last Take or Clear, as they are in the file.
std::string Raw();
void Clear();
bool Contains(const std::vector<Line>& lines, const std::string& text, uint8_t level);

} // namespace testlog
