// What a running game costs on the terminal: nothing when nothing changes, and a
// changed cell at most one cursor move, one colour change and the character.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

#include "rain_game.h"

using namespace drizzlebox;

namespace {

// Passes everything to a terminal and counts the cells written.
class CountingConsole : public console::Console {
public:
    explicit CountingConsole(console::Terminal& t) : t_(t) {}
    void gotoXY(int c, int r) override { t_.gotoXY(c, r); }
    void setColor(console::Attr a) override { t_.setColor(a); }
    void write(std::string_view b) override {
        cells += b.size();
        t_.write(b);
    }
    void flush() override { t_.flush(); }
    void clear() override { t_.clear(); }
    bool kbhit() override { return false; }
    int getch() override { return -1; }
    std::string readWord() override { return ""; }
    void discardInput() override {}
    void beep(int, int) override {}

    uint64_t cells = 0;

private:
    console::Terminal& t_;
};

TEST(OutputBytes, IdleFramesWriteNothingAndCellsStayCheap) {
    int in = open("/dev/null", O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    {
        console::Terminal term(in, out);
        CountingConsole con(term);
        ProgramState ps;
        ps.con = &con;
        std::srand(99);
        ps.rand = [] { return std::rand(); };
        RainGame g(ps, 2);
        g.tick(0);
        g.players[0].lives = g.players[1].lives = 9;

        // Cursor move "\x1b[RR;CCH" (at most 8 bytes), colour "\x1b[NNm" (5), the character.
        const uint64_t perCellLimit = 8 + 5 + 1;
        uint64_t frameBytes = 0, frameCells = 0, idleFrames = 0;
        for (int pass = 0; pass < 6000 && g.tick(17) == -1; ++pass) {
            uint64_t bytes = term.bytesWritten() - frameBytes;
            uint64_t cells = con.cells - frameCells;
            if (cells == 0) {
                ASSERT_EQ(bytes, 0u) << "an idle frame writes nothing";
                ++idleFrames;
            } else {
                ASSERT_LE(bytes, cells * perCellLimit);
            }
            if (pass % 7 == 0)
                g.handleKey("zx,."[pass % 4]);
            frameBytes = term.bytesWritten();
            frameCells = con.cells;
        }
        EXPECT_GT(idleFrames, 0u);
        // Blanks go out without a colour change (a blank shows no foreground).
        EXPECT_LT(double(frameBytes) / double(frameCells), 12.0);
        std::cout << "cells " << frameCells << ", bytes " << frameBytes << ", bytes per cell "
                  << double(frameBytes) / double(frameCells) << "\n";
    }
    close(in);
    close(out);
}

} // namespace
