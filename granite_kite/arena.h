// The 15 x 9 field: three layouts read from "level.txt" and one tile per cell
// showing the character of the current layout.
#pragma once

#include <SFML/Graphics.hpp>

#include <iosfwd>
#include <string>

#include "entity.h"

struct Tile : Entity {
    char cell = '0';  // character shown now
    bool free = true; // no tank or bullet covers it this frame
    sf::Sprite sprite;
};

struct Offset {
    float dx = 0, dy = 0;
};

// Where a circle has to go to sit just outside a box, along the axis of the
// larger distance; (0, 0) when they do not overlap.
Offset pushOutOffset(const Entity& box, const Entity& circle);

struct Cell {
    int col = 0, row = 0;
    bool operator==(const Cell&) const = default;
};

class Arena {
public:
    static constexpr int kLayouts = 3;
    static constexpr int kCols = 15;
    static constexpr int kRows = 9;
    using Grid = char[kLayouts][kCols][kRows];

    explicit Arena(const sf::Texture& texture, const std::string& levelPath = "level.txt",
                   std::ostream* echo = nullptr);

    void cycleLayouts(float dt);
    void draw(sf::RenderTarget& target);

    // Nearest cell (tanks, planning) and lower cell (bullets) of a position.
    Cell nearestCell(float x, float y) const;
    Cell lowerCell(float x, float y) const;
    // The tile of a cell, or nullptr outside the field.
    Tile* tileAt(int col, int row);
    const Tile* tileAt(int col, int row) const;
    // Character shown by a cell; ' ' outside the field (neither wall nor floor).
    char cellAt(int col, int row) const;

    // Reads three layouts over `grid`, which must already hold the defaults.
    // Returns false when the stream ended before the last layout was complete.
    static bool readLevel(std::istream& in, Grid& grid);
    static void fillDefault(Grid& grid);
    static void echoLayouts(const Grid& grid, std::ostream& out);

    Grid grid;
    int layout = 0;
    float cycleTimer = 0;
    int rows = kRows;
    int cols = kCols;
    Tile tiles[kCols * kRows];
};
