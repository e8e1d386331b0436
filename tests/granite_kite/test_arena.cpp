// Reading "level.txt" (with its quirks), the echo, layout switching and the
// push-out geometry.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "arena.h"
#include "fixtures.h"

namespace {

using gk_test::blankTexture;
using gk_test::LevelFile;

// Three distinct layouts: 'a'..'g' rows, 'h'..'n' rows, 'o'..'u' rows, each
// row its letter then digits 1-9, 'x', 'y', 'z'.
std::string row(char first) {
    // One character per inner column: the letter tells layouts and rows apart, and the rest tells
    // the columns apart.
    return std::string(1, first) + "123456789xyz";
}
std::string layout(char first) {
    std::string s;
    for (int r = 0; r < 7; ++r)
        s += row(static_cast<char>(first + r)) + "\n";
    return s;
}
std::string longLayout(char first) {
    std::string s;
    for (int r = 0; r < 7; ++r)
        s += row(static_cast<char>(first + r)) + "++++\n";
    return s;
}
// The two separator lines differ: one is "--" and one is empty. Both read as separators, so only
// the line's place matters, not what it holds.
const std::string kWellFormed = layout('a') + "--\n" + layout('h') + "\n" + layout('o');

// The echo of one layout whose inner rows are `rows` (13 characters each).
std::string echoOf(const std::vector<std::string>& rows) {
    // A layout echoes as a wall line, then each inner row between two ring cells, then a wall line
    // and an empty line.
    std::string s = "111111111111111\n";
    for (const auto& r : rows)
        s += "1" + r + "1\n";
    return s + "111111111111111\n\n";
}
std::vector<std::string> rowsOf(char first) {
    std::vector<std::string> v;
    for (int r = 0; r < 7; ++r)
        v.push_back(row(static_cast<char>(first + r)));
    return v;
}
const std::string kOpenEcho = echoOf(std::vector<std::string>(7, "0000000000000"));

std::string echoFor(const std::string& content) {
    LevelFile f(content);
    std::ostringstream out;
    Arena a(blankTexture(), f.path(), &out);
    return out.str();
}

TEST(GraniteLevelFile, EchoesTheLayoutsRead) {
    struct Case {
        const char* what;
        std::string content;
        std::string echo;
    };
    std::vector<std::string> brokenRow = rowsOf('a');
    brokenRow[2] = "c123456789xy\n"; // 12 characters: column 13 holds the line end
    // Putting '\r' before every line end leaves each row's CR as its fourteenth character, past
    // the cut, so the echo matches the well-formed one.
    std::string crlf;
    for (char c : kWellFormed) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    std::string shortLine = layout('a');
    shortLine.replace(shortLine.find("c123456789xyz"), 13, "c123456789xy");

    // Without the separator, the next layout's first row is eaten as one and
    // every later line moves up; the last layout runs short.
    std::vector<std::string> shifted = rowsOf('i');
    // Traced from the expected echoes: the 'h' row is taken as the separator, and layout 1 reads
    // 'i' to 'n' and then "--", whose short line runs on into the 'o' line. The rest of that line
    // is dropped, 'p' becomes the next separator, and layout 2 reads 'q' to 'u' before the file
    // ends.
    shifted[6] = "--\no123456789";
    std::vector<std::string> third = rowsOf('q');
    third[5] = third[6] = "0000000000000";

    const Case cases[] = {
        {"well formed", kWellFormed,
         echoOf(rowsOf('a')) + echoOf(rowsOf('h')) + echoOf(rowsOf('o'))},
        {"CR LF line ends", crlf, echoOf(rowsOf('a')) + echoOf(rowsOf('h')) + echoOf(rowsOf('o'))},
        {"long rows are cut after 13",
         longLayout('a') + "\n" + longLayout('h') + "\n" + longLayout('o'),
         echoOf(rowsOf('a')) + echoOf(rowsOf('h')) + echoOf(rowsOf('o'))},
        {"short line stores the line end and keeps the next row",
         shortLine + "\n" + layout('h') + "\n" + layout('o'),
         echoOf(brokenRow) + echoOf(rowsOf('h')) + echoOf(rowsOf('o'))},
        {"missing separator", layout('a') + layout('h') + "--\n" + layout('o'),
         echoOf(rowsOf('a')) + echoOf(shifted) + echoOf(third)},
        {"short file keeps the defaults", layout('a'), echoOf(rowsOf('a')) + kOpenEcho + kOpenEcho},
        {"empty file", "", kOpenEcho + kOpenEcho + kOpenEcho},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(echoFor(c.content), c.echo);
    }
}

TEST(GraniteLevelFile, MissingSeparatorSwallowsTheNextFirstRow) {
    std::istringstream in(layout('a') + layout('h') + "--\n" + layout('o'));
    Arena::Grid g;
    Arena::fillDefault(g);
    Arena::readLevel(in, g);
    std::string first, sixth;
    // The grid is indexed [layout][column][row]; columns 1 to 13 and rows 1 to 7 are the inner
    // cells a file fills.
    for (int c = 1; c <= 13; ++c) {
        first += g[1][c][1];
        sixth += g[1][c][6];
    }
    EXPECT_EQ(first, row('i'));
    EXPECT_EQ(sixth, row('n'));
    EXPECT_EQ(g[1][1][7], '-'); // the separator line became the last row
    EXPECT_EQ(g[1][3][7], '\n');
    EXPECT_EQ(g[1][4][7], 'o');
}

TEST(GraniteLevelFile, LastLineWithoutLineEndIsComplete) {
    std::string content = kWellFormed;
    content.pop_back();
    std::istringstream in(content);
    Arena::Grid g;
    Arena::fillDefault(g);
    // readLevel returns true once all three layouts are filled; 'z' in column 13 of the last row
    // shows that row was taken whole without a line end.
    EXPECT_TRUE(Arena::readLevel(in, g));
    EXPECT_EQ(g[2][13][7], 'z');
}

TEST(GraniteLevelFile, ShortFileIsReported) {
    std::istringstream in(layout('a') + "\n" + layout('h'));
    Arena::Grid g;
    Arena::fillDefault(g);
    // With two layouts and no third, readLevel reports false, yet layout 1 is stored in full and
    // layout 2 keeps fillDefault's floor.
    EXPECT_FALSE(Arena::readLevel(in, g));
    EXPECT_EQ(g[1][13][7], 'z');
    EXPECT_EQ(g[2][1][1], '0');
}

TEST(GraniteLevelFile, MissingOrUnreadableFileGivesThreeOpenFieldsAndAMessage) {
    const std::string folder = testing::TempDir();
    // Neither is opened: a FIFO would hold the game at start.
    const std::string fifo = folder + "level-fifo-" + std::to_string(::getpid()) + ".txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        std::string path, message;
    };
    // A missing path is "cannot be opened". A folder, a FIFO and /dev/zero exist but are "cannot
    // be read". Each case still yields three open fields.
    const Case cases[] = {
        {"/nonexistent/level.txt",
         "/nonexistent/level.txt: cannot be opened, playing on the open field\n"},
        {folder, folder + ": cannot be read, playing on the open field\n"},
        {fifo, fifo + ": cannot be read, playing on the open field\n"},
        {"/dev/zero", "/dev/zero: cannot be read, playing on the open field\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        std::ostringstream out;
        Arena a(blankTexture(), c.path, &out);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(out.str(), kOpenEcho + kOpenEcho + kOpenEcho) << c.path;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    std::filesystem::remove(fifo);
    std::ostringstream out;
    // The ring stays wall even where a file would put floor.
    LevelFile f(std::string(200, '0'));
    Arena b(blankTexture(), f.path(), &out);
    // Two hundred '0' with no line ends would put floor in every cell the file reaches, yet the
    // ring cells at column 0 and at the bottom-right corner (14, 8) stay wall.
    EXPECT_EQ(b.cellAt(0, 3), '1');
    EXPECT_EQ(b.cellAt(14, 8), '1');
}

TEST(GraniteArenaTiles, PlacedColumnMajorAtCellCentres) {
    Arena a = gk_test::openArena();
    // Tiles are stored column by column, nine per column, so cell (3, 5) is index 32. Cells are 50
    // wide, so its centre is 3 × 50 + 25 = 175 by 5 × 50 + 25 = 275.
    const Tile& t = a.tiles[3 * 9 + 5];
    EXPECT_EQ(&t, a.tileAt(3, 5));
    EXPECT_FLOAT_EQ(t.x, 175);
    EXPECT_FLOAT_EQ(t.y, 275);
    EXPECT_FLOAT_EQ(t.sprite.getPosition().x, 175);
    EXPECT_EQ(a.tileAt(15, 0), nullptr);
    EXPECT_EQ(a.tileAt(0, -1), nullptr);
    EXPECT_EQ(a.cellAt(-1, 4), ' ');
}

TEST(GraniteArenaTiles, CellConversions) {
    Arena a = gk_test::openArena();
    // nearestCell gives the cell holding the point: 99.9 lies in column 1 (50 to 100) and 100.1 in
    // row 2.
    EXPECT_EQ(a.nearestCell(75, 75), (Cell{1, 1}));
    EXPECT_EQ(a.nearestCell(99.9f, 100.1f), (Cell{1, 2}));
    // lowerCell gives, on each axis, the cell whose centre is the nearest one at or below the
    // coordinate. Centres lie at 25, 75 and 125, so 99.9 and 100.1 give 1, 74 gives 0 and 76 gives
    // 1.
    EXPECT_EQ(a.lowerCell(99.9f, 100.1f), (Cell{1, 1}));
    EXPECT_EQ(a.lowerCell(74, 76), (Cell{0, 1}));
}

TEST(GraniteArenaTiles, LayoutsCycleEveryThirtySecondsAndWaitForCoveredFloor) {
    LevelFile f(layout('a') + "\n" + layout('h') + "\n" + layout('o'));
    std::ostringstream out;
    Arena a(blankTexture(), f.path(), &out);
    // Floor in layout 0 at (2, 2) so a covered tile can be held.
    a.grid[0][2][2] = '0';
    a.tileAt(2, 2)->cell = '0';

    a.cycleLayouts(29.9f);
    EXPECT_EQ(a.layout, 0);
    a.tileAt(2, 2)->free = false; // a tank stands on it
    a.cycleLayouts(0.2f);
    EXPECT_EQ(a.layout, 1);
    EXPECT_FLOAT_EQ(a.cycleTimer, 0);
    EXPECT_EQ(a.cellAt(1, 1), 'h');
    EXPECT_EQ(a.cellAt(2, 2), '0'); // held while covered
    a.cycleLayouts(0.1f);
    EXPECT_EQ(a.cellAt(2, 2), '1'); // caught up once uncovered

    // Other characters are never held back.
    a.tileAt(3, 3)->free = false;
    a.cycleLayouts(30.1f);
    EXPECT_EQ(a.layout, 2);
    // Row 3 of layout 2 is the 'q' row, whose column 3 is '2', and it replaces the covered cell at
    // once.
    EXPECT_EQ(a.cellAt(3, 3), '2');
    a.cycleLayouts(30.1f);
    EXPECT_EQ(a.layout, 0);
}

TEST(GranitePushOut, AlongTheAxisOfTheLargerDistance) {
    Entity box;
    box.x = 100;
    box.y = 100;
    box.halfW = 25;
    box.halfH = 20; // halfH only sets the y distance, not the overlap test
    struct Case {
        float x, y;
        float dx, dy;
    };
    // Each expected offset is the full reach on one axis, not the overlap depth: 25 + 8 = 33 on x
    // and 20 + 8 = 28 on y, signed toward the circle's side. (133, 100) is exactly 33 away and
    // gets nothing.
    const Case cases[] = {
        {130, 105, 33, 0}, {70, 95, -33, 0},  {105, 130, 0, 28},
        {95, 72, 0, -28},  {120, 120, 0, 28}, // equal distances go along y
        {133, 100, 0, 0},  {100, 140, 0, 0},  // just out of reach
    };
    for (const Case& c : cases) {
        Entity circle;
        circle.x = c.x;
        circle.y = c.y;
        circle.radius = 8;
        Offset o = pushOutOffset(box, circle);
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_FLOAT_EQ(o.dx, c.dx);
        EXPECT_FLOAT_EQ(o.dy, c.dy);
    }
}

} // namespace
