// drizzlebox: dodge the acid rain in a terminal.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "console.h"
#include "program.h"

namespace {

// Test hooks, read from the environment only (players never need them):
// DRIZZLEBOX_SEED fixes the random numbers and restarts them at every game, so a
// game played without keys always goes the same way; DRIZZLEBOX_CLOCK_SCALE runs
// the game clock that many times faster than the wall clock.
bool envNumber(const char* name, unsigned long& out) {
    const char* v = std::getenv(name);
    if (!v || !*v)
        return false;
    char* end = nullptr;
    out = std::strtoul(v, &end, 10);
    return *end == '\0';
}

} // namespace

int main() {
    // Keys are read one at a time from the terminal the picture is drawn on;
    // anything else would get cursor codes and no player.
    for (auto [fd, what] : {std::pair{0, "input"}, std::pair{1, "output"}}) {
        if (!isatty(fd)) {
            std::fprintf(stderr,
                         "Error: drizzlebox needs a terminal, and its standard %s is not one\n",
                         what);
            return 1;
        }
    }
    console::Terminal term;
    drizzlebox::ProgramState ps;
    ps.con = &term;
    ps.rand = [] { return std::rand(); };

    unsigned long seed = 0, scale = 1;
    bool fixedSeed = envNumber("DRIZZLEBOX_SEED", seed);
    if (!envNumber("DRIZZLEBOX_CLOCK_SCALE", scale) || scale == 0)
        scale = 1;
    std::srand(fixedSeed ? unsigned(seed) : unsigned(std::time(nullptr)));

    const uint64_t start = console::nowMs();
    auto clock = [start, scale] { return (console::nowMs() - start) * scale; };
    std::function<void()> onNewGame;
    if (fixedSeed)
        onNewGame = [seed] { std::srand(unsigned(seed)); };

    drizzlebox::RainProgram program(ps, clock, onNewGame);
    return program.run();
}
