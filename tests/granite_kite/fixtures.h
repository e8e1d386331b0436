// Small helpers shared by the tank game tests.
#pragma once

#include <SFML/Graphics.hpp>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "arena.h"
#include "match.h"
#include "mob.h"
#include "seams.h"

namespace gk_test {

// A texture object without pixels: enough for sprites, no display needed.
inline const sf::Texture& blankTexture() {
    static sf::Texture t;
    return t;
}

// Keeps what the game prints on standard output (a tank's start lines) out of
// the test's output while it lives.
class QuietStdout {
public:
    QuietStdout() : saved_(std::cout.rdbuf(sink_.rdbuf())) {}
    ~QuietStdout() { std::cout.rdbuf(saved_); }

private:
    std::ostringstream sink_;
    std::streambuf* saved_;
};

// A match of players on the empty arena that a missing level file gives.
inline Match emptyArenaMatch(int players) {
    return Match(blankTexture(), blankTexture(), blankTexture(), players, "/nonexistent/level.txt");
}

// A computer tank at a position, facing angle degrees.
inline Mob mobAt(float x, float y, int angle = 0) {
    Mob m;
    m.init(blankTexture(), angle, 0, x, y, 0, 0);
    return m;
}

// A level file written to a private temporary path, removed at scope end.
class LevelFile {
public:
    explicit LevelFile(const std::string& content) {
        char name[] = "/tmp/gk_level_XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0)
            ::close(fd);
        path_ = name;
        std::ofstream(path_, std::ios::binary) << content;
    }
    ~LevelFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// An open field (wall ring, floor inside) with the given cells changed.
inline Arena openArena() {
    std::ostringstream echo;
    return Arena(blankTexture(), "/nonexistent/level.txt", &echo);
}

inline void setCell(Arena& a, int col, int row, char c) {
    for (auto& layout : a.grid)
        layout[col][row] = c;
    a.tileAt(col, row)->cell = c;
}

// Counts bubble sounds while alive; restores the previous sink afterwards.
class BubbleCounter {
public:
    BubbleCounter() : saved_(bubbleSink) {
        count_ = 0;
        bubbleSink = [](int) { ++count_; };
    }
    ~BubbleCounter() { bubbleSink = saved_; }
    int count() const { return count_; }

private:
    static inline int count_ = 0;
    void (*saved_)(int);
};

// Replaces rand() with a fixed sequence while alive.
class FixedRandom {
public:
    explicit FixedRandom(int value) : saved_(randomSource) {
        value_ = value;
        randomSource = [] { return value_; };
    }
    ~FixedRandom() { randomSource = saved_; }

private:
    static inline int value_ = 0;
    int (*saved_)();
};

} // namespace gk_test
