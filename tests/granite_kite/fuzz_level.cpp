// Any bytes as "level.txt": reading must stay inside the grid and keep the ring.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "arena.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Arena::Grid grid;
    Arena::fillDefault(grid);
    Arena::readLevel(in, grid);
    for (int l = 0; l < Arena::kLayouts; ++l)
        for (int c = 0; c < Arena::kCols; ++c)
            if (grid[l][c][0] != '1' || grid[l][c][Arena::kRows - 1] != '1')
                std::abort();
    std::ostringstream out;
    Arena::echoLayouts(grid, out);
    return 0;
}
