/*
 * Both functions build the result from slices of the original text, so inserted text is never
 * searched again: SubstituteAll("aXbX", "X", "YY") gives "aYYbYY".
 */
#include "dstrings.h"

bool Substitute(const std::string& text, const std::string& pattern, const std::string& replacement,
                std::string& result) {
    // An empty pattern counts as absent, because find would otherwise match it at position 0.
    const size_t at = pattern.empty() ? std::string::npos : text.find(pattern);
    if (at == std::string::npos) {
        result = text;
        return false;
    }
    result.assign(text, 0, at);
    result += replacement;
    result.append(text, at + pattern.size(), std::string::npos);
    return true;
}

std::string SubstituteAll(const std::string& text, const std::string& pattern,
                          const std::string& replacement) {
    if (pattern.empty())
        return text;
    std::string result;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(pattern, from);
        if (at == std::string::npos)
            break;
        result.append(text, from, at - from);
        result += replacement;
        // The search resumes after the matched pattern in the original text, so overlapping
        // matches are not found: "aaa" with "aa" replaces only the first two characters.
        from = at + pattern.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

std::string ToStr(bool b) {
    return b ? "true" : "false";
}
