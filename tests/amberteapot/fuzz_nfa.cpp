// The .nfa font reader over any bytes, read as an archive entry, then every
// character measured.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Ravenquill.h"
#include "fake_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fake::Reset();
    fake::Get().pack["font.nfa"] = std::string(reinterpret_cast<const char*>(data), size);
    amber::rqFont font;
    const bool loaded = amber::FontLoad(font, "fonts.mpx", "font.nfa", -5, 15);
    const bool whole = size >= 4 && size >= 4 + size_t(data[0]) * 20;
    if (loaded != whole)
        __builtin_trap();
    if (fake::Get().Count("Load Successful") != (loaded ? 1 : 0))
        __builtin_trap();
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += char(c);
    (void)amber::FontTextWidth(font, all);
    amber::FontFree(font, false);
    return 0;
}
