/*
 * Keeps a character picture and a shadow of what the console shows. Each redraw writes the cells
 * where the two differ, then commits the picture into the shadow. Direct writes use setBoth, and
 * resetShadow makes the next redraw write every non-empty cell.
 */
#include "screen.h"

#include <cstring>

namespace drizzlebox {

void ScreenBuffer::clear() {
    std::memset(chars, 0, sizeof chars);
    std::memset(shadowChars, 0, sizeof shadowChars);
    // Attributes are 16-bit, so 15 cannot be set with a bytewise memset.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            attrs[r][c] = shadowAttrs[r][c] = kBlankAttr;
}

void ScreenBuffer::resetShadow() {
    std::memset(shadowChars, 0, sizeof shadowChars);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            shadowAttrs[r][c] = kBlankAttr;
}

// Each row ends in '\n' at column 26, which stops every run in redrawRuns.
void ScreenBuffer::lineEnds() {
    for (int r = 0; r < kRows; ++r)
        set(kCols - 1, r, '\n', kWhite);
}

void ScreenBuffer::text(int column, int row, std::string_view s, uint16_t attr) {
    for (char c : s)
        set(column++, row, c, attr);
}

void ScreenBuffer::commit() {
    std::memcpy(shadowChars, chars, sizeof chars);
    std::memcpy(shadowAttrs, attrs, sizeof attrs);
}

void writeCell(console::Console& con, const ScreenBuffer& b, int column, int row) {
    con.gotoXY(column, row);
    con.setColor(b.attrs[row][column]);
    // Terminals ignore NUL, so an emptied cell would keep its old glyph.
    char c = b.chars[row][column];
    con.put(c ? c : ' ');
}

void parkCursor(console::Console& con) {
    con.gotoXY(-1, 19);
}

void redrawCells(ScreenBuffer& b, console::Console& con) {
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            if (b.differs(c, r))
                writeCell(con, b, c, r);
    parkCursor(con);
    con.flush();
    // The shadow now matches the console, so the next call writes only new changes.
    b.commit();
}

void redrawRuns(ScreenBuffer& b, console::Console& con) {
    for (int r = 0; r < kRows; ++r) {
        const char* row = b.chars[r];
        for (int j = 0; j < kCols; ++j) {
            if (!b.differs(j, r))
                continue;
            if (row[j] == '\n') {
                writeCell(con, b, j, r);
                continue;
            }
            // Walks back to the start of the non-empty run holding j, then writes rightward to the
            // line end or the next empty cell; j itself goes out even when empty. In "ab", empty,
            // "cd" with the empty cell changed, all five are written.
            int k = j - 1;
            while (k >= 0 && row[k] != 0)
                --k;
            ++k;
            for (int m = k; m < kCols && row[m] != '\n' && (row[m] != 0 || m == j); ++m)
                writeCell(con, b, m, r);
        }
    }
    parkCursor(con);
    con.flush();
    b.commit();
}

} // namespace drizzlebox
