// Hand-edited score files: reading never fails hard, and what was read writes back
// to a file that reads the same.
#include <cstdlib>
#include <string_view>

#include "score_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using drizzlebox::ScoreBoard;
    ScoreBoard board;
    board.entries = ScoreBoard::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (ScoreBoard::parse(board.serialize()) != board.entries)
        std::abort();
    return 0;
}
