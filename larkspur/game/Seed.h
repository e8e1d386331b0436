// Repeatable runs: the environment variable LARKSPUR_SEED (a whole number)
// seeds the kit's random source, which picks the patterns and the random
// switch directions.
#pragma once

namespace game {

// Seeds from LARKSPUR_SEED when it is set; a value that is not a whole number
// is reported on the trace output and ignored.
void seedRandomFromEnvironment();

} // namespace game
