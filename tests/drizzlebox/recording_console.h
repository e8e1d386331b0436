// A console that remembers every character written, where and in which colour,
// and feeds keys and words from queues.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "console.h"

namespace drizzlebox::testing {

// One written character, with the cursor position and colour it was written at; newlines are
// recorded too.
struct Cell {
    int x, y;
    uint16_t attr;
    char c;
    bool operator==(const Cell&) const = default;
};

// A newline prints as \n so failure messages stay on one line.
inline std::ostream& operator<<(std::ostream& os, const Cell& c) {
    return os << "(" << c.x << "," << c.y << " a" << c.attr << " '"
              << (c.c == '\n' ? std::string("\\n") : std::string(1, c.c)) << "')";
}

class RecordingConsole : public console::Console {
public:
    void gotoXY(int column, int row) override {
        // Negative coordinates are ignored and the cursor stays where it was.
        if (column < 0 || row < 0)
            return;
        x = column;
        y = row;
    }
    void setColor(console::Attr a) override { attr = a; }
    void write(std::string_view bytes) override {
        for (char c : bytes) {
            cells.push_back({x, y, attr, c});
            text += c;
            // Every byte goes into cells and text, but only one inside the 80x25 grid that is not
            // a newline reaches screen. x keeps growing past 79 without wrapping; a newline moves
            // to column 0 of the next row.
            if (y >= 0 && y < 25 && x >= 0 && x < 80 && c != '\n')
                screen[y][x] = c;
            if (c == '\n')
                x = 0, ++y;
            else
                ++x;
        }
    }
    void flush() override { ++flushes; }
    // Resets the cursor and blanks screen, and marks "<clear>" in text, but cells keep their
    // history.
    void clear() override {
        ++clears;
        x = y = 0;
        text += "<clear>";
        for (auto& row : screen)
            row.assign(80, ' ');
    }
    bool kbhit() override { return !keys.empty(); }
    int getch() override {
        // -1 is returned when no key is queued.
        if (keys.empty())
            return -1;
        int k = keys.front();
        keys.pop_front();
        return k;
    }
    std::string readWord() override {
        text += "<read>";
        if (words.empty())
            return "";
        std::string w = words.front();
        words.pop_front();
        return w;
    }
    // Input ends only when ended is set and both queues are empty.
    bool inputEnded() const override { return ended && keys.empty() && words.empty(); }
    // Reports a lost screen once, then resets, so the next call returns false.
    bool screenLost() override { return std::exchange(lost, false); }
    void discardInput() override { text += "<discard>"; }
    void setExitNote(std::string_view lines) override { exitNote = lines; }
    void beep(int frequency, int durationMs) override { beeps.push_back({frequency, durationMs}); }

    // The screen grid, counters, cursor and queues are kept.
    void forget() {
        cells.clear();
        beeps.clear();
        text.clear();
    }
    std::string row(int r) const {
        std::string s = screen[size_t(r)];
        // Trailing blanks are trimmed. An all-blank row gives npos, and npos + 1 wraps to 0, so
        // the result is "".
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }

    int x = 0, y = 0;
    // Starting colour attribute, recorded in each cell until setColor changes it.
    uint16_t attr = 7;
    std::vector<Cell> cells;
    std::vector<std::pair<int, int>> beeps;
    std::string text;
    int clears = 0, flushes = 0;
    std::deque<int> keys;
    std::deque<std::string> words;
    bool ended = false; // the input ends once keys and words are used up
    bool lost = false;  // the picture on the screen is gone
    std::string exitNote;
    std::vector<std::string> screen = std::vector<std::string>(25, std::string(80, ' '));
};

} // namespace drizzlebox::testing
