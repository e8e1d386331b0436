// The acid-rain game itself: drops fall one row per tick onto one or two players
// who dodge the harmful ones and catch the helpful ones.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "console.h"
#include "screen.h"

namespace drizzlebox {

constexpr int kBoardWidth = 26;
constexpr int kPlayerRow = 13;
constexpr int kFloorRow = 14;

// What lives for the whole run of the program, across games and screens.
struct ProgramState {
    console::Console* con = nullptr;
    std::function<int()> rand; // 0 .. RAND_MAX, like the C runtime's
    double tickAccumulator = 0;
    int spawnCounter = 0;
    double rainAccumulator = 0;
};

struct RainStage {
    int32_t ticks, dropsPerRow, rowsPerSpawn, plusBelow, bigShare, shieldBelow, tickMs;
};

struct RainPlayer {
    bool hit = false;
    int32_t lives = 3;
    int32_t shield = 0;
    int32_t column = 5;
};

struct RainDrop {
    int32_t column;
    int32_t row;
    char glyph;
    uint16_t attr;
};

// The difficulty schedule: each entry takes over after its ticks have run.
extern const RainStage kStages[10];

class RainGame {
public:
    RainGame(ProgramState& ps, int playerCount);

    void handleKey(int key);
    // One pass of the main loop; returns -1 while anybody lives, else the score.
    int tick(double elapsedMs);

    void movePlayer(int player, int step, int limit);
    void spawnRow();
    void moveDrops();
    void updatePools();
    bool updatePlayers(); // true when nobody is alive
    void redraw();

    bool redrawNeeded;
    int32_t score;
    int32_t dropsPerRow;
    int32_t rowsPerSpawn;
    int32_t plusBelow;
    int32_t bigShare;
    int32_t shieldBelow;
    int32_t tickMs;
    std::vector<RainStage> stages; // head first
    std::vector<RainPlayer> players;
    std::vector<RainDrop> drops; // oldest first
    int32_t pools[kBoardWidth];
    ScreenBuffer screen;

private:
    void hitBy(RainPlayer& p, char glyph);
    void beeps(int a, int b, int c);
    void drawPlayers();
    char playerGlyph(size_t index) const { return index == 0 ? 'H' : 'X'; }

    ProgramState* ps_;
};

} // namespace drizzlebox
