// The program around the game: one loop that times everything, polls a key every
// 50 ms and switches between the title, a game and the score screen.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rain_game.h"
#include "score_board.h"
#include "title_screen.h"

namespace drizzlebox {

enum Mode { kTitle = 0, kGame = 1, kScores = 2 };

// Asks each player's name; two are joined as "ann and bo". Nothing when the
// input ended before every name was given.
std::optional<std::string> askNames(console::Console& con, int playerCount);

class RainProgram {
public:
    // clockMs reads a millisecond clock; onNewGame runs just before each game is built.
    RainProgram(ProgramState& ps, std::function<uint64_t()> clockMs,
                std::function<void()> onNewGame = {});

    // Loads the table and reads the clock for the first time.
    void start();
    // One pass of the loop; false once EXIT is chosen or the input has ended.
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
    void showScores(int32_t score, const std::string& name);
    void noteSaveFailure();
    // Draws the whole picture of the current screen again.
    void repaint();

    ProgramState* ps_;
    std::function<uint64_t()> clock_;
    std::function<void()> onNewGame_;
    uint64_t last_ = 0;
    int32_t shownScore_ = -1; // what the score screen shows
    std::string shownName_;
    std::vector<std::string> saveFailures_; // each kind once, for the exit note
};

} // namespace drizzlebox
