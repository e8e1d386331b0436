// Text substitution used to fill placeholders such as "$mapaname" into
// command arguments.
#pragma once

#include <string>

// result := text with the first occurrence of pattern replaced; true when there
// was one. Otherwise result := text and false. An empty pattern never occurs.
bool Substitute(const std::string& text, const std::string& pattern, const std::string& replacement,
                std::string& result);
// Every occurrence replaced, left to right; inserted text is not searched
// again, so a replacement holding the pattern cannot loop.
std::string SubstituteAll(const std::string& text, const std::string& pattern,
                          const std::string& replacement);
// "true" or "false".
std::string ToStr(bool b);
