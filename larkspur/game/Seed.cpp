/*
 * Reads LARKSPUR_SEED and, when it holds a plain whole number, seeds display::Random with it; when
 * the variable is unset, the random source is left as it was.
 */
#include "game/Seed.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/events.h"
#include "display/random.h"

namespace game {

void seedRandomFromEnvironment() {
    const char* text = std::getenv("LARKSPUR_SEED");
    if (!text)
        return;
    uint64_t seed = 0;
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, seed);
    // Rejects an empty value, a sign, spaces, trailing characters and a number too large for 64
    // bits.
    if (ec != std::errc() || ptr != end || ptr == text) {
        DISPLAY_TRACE(std::string("LARKSPUR_SEED is not a whole number: ") + text);
        return;
    }
    display::Random::seed(seed);
}

} // namespace game
