// Test stand-in for the engine log: every rqLogAdd call is recorded.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testlog {
using Line = std::pair<std::string, uint8_t>;
std::vector<Line> Take(); // returns the recorded lines and forgets them
bool Contains(const std::vector<Line>& lines, const std::string& text, uint8_t level);
} // namespace testlog
