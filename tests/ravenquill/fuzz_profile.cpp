// INI texts as the profile rules read and rewrite them: any bytes must parse,
// and a written value must read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rqProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // The first line names the section and key to look up and write.
    size_t nl = text.find('\n');
    std::string head = nl == std::string::npos ? text : text.substr(0, nl);
    size_t eq = head.find('=');
    std::string section = head.substr(0, eq);
    std::string key = eq == std::string::npos ? "k" : head.substr(eq + 1);
    rq::profile::Get(text, section.c_str(), key.c_str());
    rq::profile::Get(text, nullptr, nullptr);
    rq::profile::Get(text, section.c_str(), nullptr);
    rq::profile::ToInt(text);
    // Names with brackets, '=' or line breaks cannot round-trip; the rest must.
    std::string edited = text;
    rq::profile::Set(edited, section.c_str(), key.c_str(), "v1");
    if (section.find_first_of("[]\r\n;") == std::string::npos &&
        key.find_first_of("=[\r\n;") == std::string::npos && !key.empty() &&
        key.find_first_not_of(" \t") != std::string::npos &&
        section.find_first_not_of(" \t") != std::string::npos) {
        auto back = rq::profile::Get(edited, section.c_str(), key.c_str());
        if (!back || *back != "v1")
            __builtin_trap();
    }
    rq::profile::Set(edited, section.c_str(), key.c_str(), nullptr);
    rq::profile::Set(edited, section.c_str(), nullptr, nullptr);
    return 0;
}
