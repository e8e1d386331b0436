/*
 * Builds the 15 x 9 field from a level file and keeps its tiles in step with the current layout.
 * The grid starts with walls on the border and floor inside, and readLevel writes three layouts of
 * the 13 x 7 inner cells over it. The constructor makes one tile per cell showing layout 0 and
 * echoes all three layouts. Each frame, cycleLayouts moves to the next layout every 30 timer
 * units, and only tiles marked free take the new character. The cell lookups turn positions into
 * columns and rows using tile 0's size.
 */
#include "arena.h"

#include <cerrno>
#include <cmath>
#include <iostream>
#include <sstream>

#include "regular_file.h"

// The overlap test uses halfW on both axes. The result is the circle's new offset from the box
// centre, not a move. Example: a box at (0, 0) with halfW 25 and a circle of radius 10 at (30, 5)
// give reach 35; since 30 > 5 the result is (35, 0).
Offset pushOutOffset(const Entity& box, const Entity& circle) {
    float reach = box.halfW + circle.radius;
    float ax = std::fabs(circle.x - box.x);
    float ay = std::fabs(circle.y - box.y);
    // Written as a negation so that a NaN distance counts as no overlap; when ax equals ay the
    // push is vertical.
    if (!(reach > ax && reach > ay))
        return {};
    if (ax > ay)
        return {circle.x > box.x ? reach : -reach, 0};
    float reachY = box.halfH + circle.radius;
    return {0, circle.y > box.y ? reachY : -reachY};
}

namespace {

// Reads characters the way a text-mode stream on the original platform did:
// a CR right before an LF is part of the line end and disappears.
class LevelReader {
public:
    explicit LevelReader(std::istream& in) : in_(in) {}
    bool atEnd() const { return end_; }
    // Returns the character, or EOF (and sets the end flag) when none is left.
    int get() {
        int c = in_.get();
        if (c == std::char_traits<char>::eof()) {
            end_ = true;
            return c;
        }
        // Only a CR directly before an LF is dropped; a lone CR stays a character of the line.
        if (c == '\r' && in_.peek() == '\n')
            c = in_.get();
        last_ = c;
        return c;
    }
    int last() const { return last_; }
    // Stops at once when the last character read was already a line end, so a row that ended
    // exactly at 13 characters loses no following line.
    void skipLine() {
        while (!end_ && last_ != '\n')
            get();
    }

private:
    std::istream& in_;
    bool end_ = false;
    int last_ = 0;
};

} // namespace

void Arena::fillDefault(Grid& g) {
    for (int l = 0; l < kLayouts; ++l)
        for (int c = 0; c < kCols; ++c)
            for (int r = 0; r < kRows; ++r)
                g[l][c][r] = (c == 0 || r == 0 || c == kCols - 1 || r == kRows - 1) ? '1' : '0';
}

// Only rows 1..7 and columns 1..13 are written, so the border from fillDefault survives every
// layout.
bool Arena::readLevel(std::istream& in, Grid& g) {
    LevelReader rd(in);
    bool complete = true;
    for (int l = 0; l < kLayouts; ++l) {
        for (int r = 1; r <= 7; ++r) {
            for (int c = 1; c <= 13; ++c) {
                if (rd.atEnd()) {
                    complete = false;
                    break;
                }
                int ch = rd.get();
                // A get that hits the end leaves that cell at its default and marks the level
                // incomplete.
                if (rd.atEnd())
                    complete = false;
                else
                    g[l][c][r] = static_cast<char>(ch);
            }
            // The rest of the line; a line end already stored in the row counts.
            if (!rd.atEnd())
                rd.skipLine();
        }
        // The previous row's line end is still in last(), so skipLine alone would skip nothing;
        // reading one character first lets it consume the separator line.
        if (l < kLayouts - 1 && !rd.atEnd())
            rd.get(); // start of the separator line
        if (!rd.atEnd())
            rd.skipLine();
    }
    return complete;
}

void Arena::echoLayouts(const Grid& g, std::ostream& out) {
    for (int l = 0; l < kLayouts; ++l) {
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kCols; ++c)
                out << g[l][c][r];
            out << "\n";
        }
        out << "\n";
    }
    out.flush();
}

Arena::Arena(const sf::Texture& texture, const std::string& levelPath, std::ostream* echo) {
    fillDefault(grid);
    // Only a regular file is read: a FIFO in its place would hold the game
    // at start. A folder, a FIFO, a device or a read error is no short file.
    std::string text;
    int error = 0;
    if (!regular_file::ReadAll(levelPath, text, &error)) {
        // These codes mark a folder, FIFO, device or read failure; any other error is reported as
        // unopenable.
        const bool unreadable = error == EISDIR || error == EINVAL || error == EIO;
        std::cerr << levelPath << (unreadable ? ": cannot be read" : ": cannot be opened")
                  << ", playing on the open field\n";
    } else {
        std::istringstream file(std::move(text));
        if (!readLevel(file, grid))
            std::cerr << levelPath
                      << ": the file ends before the third layout is complete; "
                         "the missing cells are open floor\n";
    }
    layout = 0;
    cycleTimer = 0;
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rows; ++r) {
            // Column-major, as in tileAt.
            Tile& t = tiles[c * kRows + r];
            t.texW = t.texH = 50;
            t.free = true;
            t.sprite.setTexture(texture);
            t.sprite.setTextureRect(sf::IntRect(0, 0, 50, 50));
            // Cell (c, r) is centred at (25 + 50c, 25 + 50r), so cell (0, 0) is centred at (25,
            // 25).
            t.x = 25.f + 50.f * c;
            t.y = 25.f + 50.f * r;
            t.vx = t.vy = 0;
            t.cell = grid[0][c][r];
            t.halfW = t.halfH = 25;
            t.sprite.setOrigin(25, 25);
            t.sprite.setPosition(t.x, t.y);
        }
    }
    echoLayouts(grid, echo ? *echo : std::cout);
}

void Arena::cycleLayouts(float dt) {
    cycleTimer += dt;
    // The reset drops whatever time passed beyond 30.
    if (cycleTimer > 30) {
        layout = (layout + 1) % kLayouts;
        cycleTimer = 0;
    }
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rows; ++r) {
            Tile& t = tiles[c * kRows + r];
            // A covered tile keeps its old character; since every tile is marked free right after,
            // the covering code must clear the flag again before the next pass.
            if (t.cell != grid[layout][c][r] && t.free)
                t.cell = grid[layout][c][r];
            t.free = true;
        }
    }
}

void Arena::draw(sf::RenderTarget& target) {
    static const sf::Color floorColour(230, 230, 230, 255);
    static const sf::Color wallColour(50, 40, 60, 255);
    for (Tile& t : tiles) {
        t.sprite.setColor(t.cell == '0' ? floorColour : wallColour);
        target.draw(t.sprite);
    }
}

// Rounds to the nearest centre. For example, x = 49 gives 0.48 + 0.5, which truncates to column 0,
// and x = 50 gives exactly 1.
Cell Arena::nearestCell(float x, float y) const {
    const Tile& t0 = tiles[0];
    return {static_cast<int>((x - t0.halfW) / t0.texW + 0.5),
            static_cast<int>((y - t0.halfH) / t0.texH + 0.5)};
}

// Truncation toward zero: x = 74 gives column 0 and x = 75 gives column 1; points up to one cell
// before the first centre also give 0.
Cell Arena::lowerCell(float x, float y) const {
    const Tile& t0 = tiles[0];
    return {static_cast<int>((x - t0.halfW) / t0.texW), static_cast<int>((y - t0.halfH) / t0.texH)};
}

Tile* Arena::tileAt(int col, int row) {
    if (col < 0 || row < 0 || col >= cols || row >= rows)
        return nullptr;
    return &tiles[col * kRows + row];
}

const Tile* Arena::tileAt(int col, int row) const {
    // The non-const version changes nothing, so casting away const here only reuses its bounds
    // check.
    return const_cast<Arena*>(this)->tileAt(col, row);
}

char Arena::cellAt(int col, int row) const {
    const Tile* t = tileAt(col, row);
    return t ? t->cell : ' ';
}
