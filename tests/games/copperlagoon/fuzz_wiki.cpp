// Any page through the wiki readers, for a section name taken from the input's
// first line (so names that match, prefix and miss all get tried).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dwikidata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t eol = text.find('\n');
    const std::string_view section = text.substr(0, eol == std::string_view::npos ? 0 : eol);
    TDynArrayOfString lines, targets, titles;
    ReadCodeFromText(text, section, lines);
    ReadListOfLinksFromText(text, section, targets, titles);
    if (targets.size() != titles.size())
        __builtin_trap();
    size_t total = 0;
    for (const std::string& line : lines)
        total += line.size();
    if (total > size)
        __builtin_trap();
    return 0;
}
