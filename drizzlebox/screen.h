// The character picture of the game and of the title screen: what should be on
// the console plus a shadow of what is there, so a redraw only writes changes.
#pragma once

#include <cstdint>
#include <string_view>

#include "console.h"

namespace drizzlebox {

constexpr int kRows = 18;
constexpr int kCols = 27; // columns 0-25 are the board, 26 the line end
constexpr uint16_t kBlankAttr = 15;

// Console attributes of the game.
enum : uint16_t {
    kDarkGreen = 2,
    kGreen = 10,
    kCyan = 11,
    kRed = 12,
    kYellow = 14,
    kWhite = 15,
};

struct ScreenBuffer {
    char chars[kRows][kCols];
    char shadowChars[kRows][kCols];
    uint16_t attrs[kRows][kCols];
    uint16_t shadowAttrs[kRows][kCols];

    ScreenBuffer() { clear(); }
    // Everything empty (character 0, attribute 15), the shadow too.
    void clear();
    // Makes the shadow an empty screen, so the next redraw writes every non-empty cell.
    void resetShadow();
    void lineEnds();
    void set(int column, int row, char c, uint16_t attr) {
        chars[row][column] = c;
        attrs[row][column] = attr;
    }
    // Sets a cell in the picture and in the shadow (it is written straight away).
    void setBoth(int column, int row, char c, uint16_t attr) {
        set(column, row, c, attr);
        shadowChars[row][column] = c;
        shadowAttrs[row][column] = attr;
    }
    void text(int column, int row, std::string_view s, uint16_t attr);
    bool differs(int column, int row) const {
        return chars[row][column] != shadowChars[row][column] ||
               attrs[row][column] != shadowAttrs[row][column];
    }
    void commit();
};

// Writes one cell at its place in its attribute; an empty cell goes out as a blank.
void writeCell(console::Console& con, const ScreenBuffer& b, int column, int row);
// Leaves the cursor where the last write put it: the console refuses column -1.
void parkCursor(console::Console& con);

// Writes each changed cell.
void redrawCells(ScreenBuffer& b, console::Console& con);
// Writes each changed cell together with the stretch of non-empty cells around it.
void redrawRuns(ScreenBuffer& b, console::Console& con);

} // namespace drizzlebox
