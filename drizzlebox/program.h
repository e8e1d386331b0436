// The program around the game: one loop that times everything, polls a key every
// 50 ms and switches between the title, a game and the score screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rain_game.h"
#include "score_board.h"
#include "title_screen.h"

namespace drizzlebox {

enum Mode { kTitle = 0, kGame = 1, kScores = 2 };

// Asks each player's name; two are joined as "ann and bo".
std::string askNames(console::Console& con, int playerCount);

class RainProgram {
public:
    // clockMs reads a millisecond clock; onNewGame runs just before each game is built.
    RainProgram(ProgramState& ps, std::function<uint64_t()> clockMs,
                std::function<void()> onNewGame = {});

    // Loads the table and reads the clock for the first time.
    void start();
    // One pass of the loop; false once EXIT is chosen.
    bool pass();
    // Passes until EXIT; returns the program's exit code.
    int run();

    int mode = kTitle;
    double keyAccumulator = 0;
    int playerCount = 1;
    RainGame game;
    TitleScreen title;
    ScoreBoard board;

private:
    bool takeKey(int key);

    ProgramState* ps_;
    std::function<uint64_t()> clock_;
    std::function<void()> onNewGame_;
    uint64_t last_ = 0;
};

} // namespace drizzlebox
