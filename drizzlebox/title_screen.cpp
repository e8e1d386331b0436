/*
 * Animates the title picture: tick adds elapsed time to the shared ProgramState accumulator and,
 * every 200 ms, pushes a random row of rain on top, rebuilds the whole buffer with layout and
 * sends it to the console through redraw. redrawNeeded starts true, so the first tick always
 * redraws.
 */
#include "title_screen.h"

#include <cstring>

namespace drizzlebox {

namespace {
constexpr double kRainStepMs = 200;
constexpr int kMenuColumn = 9;
constexpr int kMenuTopRow = 6;
const char* const kItems[kMenuItems] = {"1 PLAYER", "2 PLAYERS", "HIGHSCORES", "EXIT"};
} // namespace

TitleScreen::TitleScreen(ProgramState& ps) : selection(0), rain{}, redrawNeeded(true), ps_(&ps) {
    screen.lineEnds();
}

void TitleScreen::tick(double elapsedMs) {
    ps_->rainAccumulator += elapsedMs;
    if (ps_->rainAccumulator >= kRainStepMs) {
        uint32_t row = 0;
        for (int j = 0; j < kRainColumns; ++j)
            if (ps_->rand() % 4 == 2)
                row |= 1u << j;
        // Shifts every row down one, dropping the bottom row.
        std::memmove(rain + 1, rain, sizeof rain - sizeof rain[0]);
        rain[0] = row;
        layout();
        redrawNeeded = true;
        // Reset to zero rather than reduced by the step, so time past 200 ms is dropped and one
        // tick adds at most one row: 150 then 100 ms gives one row and loses 50.
        ps_->rainAccumulator = 0;
    }
    if (redrawNeeded) {
        redraw();
        redrawNeeded = false;
    }
}

void TitleScreen::layout() {
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kRainColumns; ++c) {
            if (rain[r] >> c & 1u)
                screen.set(c, r, '|', kGreen);
            else
                screen.set(c, r, 0, kBlankAttr);
        }
    screen.text(8, 3, "MINT OCEAN", kYellow);
    for (int i = 0; i < kMenuItems; ++i)
        screen.text(kMenuColumn, kMenuTopRow + 2 * i, kItems[i], kWhite);
    // Item i is on row 6 + 2i, so selection 2 puts the star at column 8, row 10.
    screen.set(kMenuColumn - 1, kMenuTopRow + 2 * selection, '*', kRed);
}

void TitleScreen::redraw() {
    redrawRuns(screen, *ps_->con);
}

} // namespace drizzlebox
