// Small helpers of the game's tests: a scratch folder the test runs in (the
// game reads and writes relative paths), files, and documents from text.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "djson.h"
#include "dmaze.h"
#include "dstreammem.h"

// A fresh folder with data/user/ that is the current folder while alive.
class TPlayDir {
public:
    TPlayDir() : FOld(std::filesystem::current_path()) {
        static int counter = 0;
        FDir = std::filesystem::temp_directory_path() /
               ("copperlagoon_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter));
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir / "data/user");
        std::filesystem::current_path(FDir);
    }
    ~TPlayDir() {
        std::filesystem::current_path(FOld);
        std::filesystem::remove_all(FDir);
    }
    TPlayDir(const TPlayDir&) = delete;
    TPlayDir& operator=(const TPlayDir&) = delete;

    const std::filesystem::path& Path() const { return FDir; }

private:
    std::filesystem::path FOld, FDir;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct TJsonDone {
    void operator()(TJson* j) const {
        j->Done();
        delete j;
    }
};
using TDoc = std::unique_ptr<TJson, TJsonDone>;

// A document read from text in relaxed mode.
inline TDoc Doc(const std::string& text) {
    TDoc doc(new TJson);
    doc->Init();
    std::string copy = text; // the memory stream also reads the NUL behind the text
    ParseJson(TData(TStreamMem::Create(copy.data(), int64_t(copy.size()), false), true), *doc,
              false);
    return doc;
}

// A maze with cells where the rows hold a non-blank character, placed as the
// game places its mazes unless told otherwise.
template <typename TRows>
void BuildMaze(TMaze& maze, const TRows& rows, TVec2f pos = {0, 100}, TVec2f cell = {128, 128}) {
    maze.Init();
    int32_t r = 0;
    for (std::string_view row : rows) {
        for (int32_t c = 0; c < int32_t(row.size()); ++c)
            if (row[size_t(c)] != ' ')
                maze.Add({c, r});
        ++r;
    }
    maze.Setup(pos, cell);
}
inline void BuildMaze(TMaze& maze, std::initializer_list<const char*> rows, TVec2f pos = {0, 100},
                      TVec2f cell = {128, 128}) {
    BuildMaze<std::initializer_list<const char*>>(maze, rows, pos, cell);
}

// The search as the rules give it: a wave from the target cell, one scan of
// the whole grid in column-major order per level, each cell's parent the
// first cell of the level before that reaches it.
inline bool GridScanPath(const TMaze& maze, const TVec2f& from, const TVec2f& to,
                         TCanTransitFunc transit, TWay& way) {
    way.clear();
    if (!maze.IsInside(from) || !maze.IsInside(to))
        return false;
    const TVec2i t = maze.Point2Cell(to), f = maze.Point2Cell(from);
    const int32_t cols = maze.FSize.X, rows = maze.FSize.Y;
    std::vector<int32_t> level(size_t(cols) * size_t(rows), -1);
    std::vector<TVec2i> parent(level.size());
    const auto at = [rows](const TVec2i& c) { return size_t(c.X) * size_t(rows) + size_t(c.Y); };
    level[at(t)] = 0;
    bool spread = true;
    for (int32_t i = 1; level[at(f)] < 0 && spread; ++i) {
        spread = false;
        for (int32_t x = 0; x < cols; ++x)
            for (int32_t y = 0; y < rows; ++y) {
                if (level[at({x, y})] != i - 1)
                    continue;
                const TMazeCell& cell = maze.Cells[size_t(maze.CellAt({x, y}))];
                for (int d = 0; d < 4; ++d) {
                    if (cell.N[d] < 0)
                        continue;
                    const TVec2i n = maze.Cells[size_t(cell.N[d])].Cell;
                    if (!transit({x, y}, n) || level[at(n)] >= 0)
                        continue;
                    level[at(n)] = i;
                    parent[at(n)] = {x, y};
                    spread = true;
                }
            }
    }
    if (level[at(f)] < 0)
        return false;
    for (TVec2i c = f; !(c == t);) {
        c = parent[at(c)];
        way.push_back(maze.Cell2Point(c));
    }
    if (way.empty())
        way.push_back(maze.Cell2Point(f));
    return true;
}

// A perfect maze of long corridors over cols x rows grid positions, as maze
// rows ('.' floor, ' ' rock): rooms at odd columns and rows, joined by a
// seeded depth-first walk, so exactly one way leads between any two cells.
inline std::vector<std::string> PerfectMaze(int cols, int rows, uint32_t seed) {
    std::vector<std::string> grid(size_t(rows), std::string(size_t(cols), ' '));
    const int rx = cols / 2, ry = rows / 2; // rooms (2i + 1, 2j + 1)
    if (rx == 0 || ry == 0)
        return grid;
    std::mt19937 rnd(seed);
    std::vector<char> seen(size_t(rx) * size_t(ry), 0);
    std::vector<std::pair<int, int>> stack{{0, 0}};
    seen[0] = 1;
    grid[1][1] = '.';
    while (!stack.empty()) {
        const auto [i, j] = stack.back();
        std::pair<int, int> next[4];
        int count = 0;
        const int di[4] = {0, 1, 0, -1}, dj[4] = {-1, 0, 1, 0};
        for (int d = 0; d < 4; ++d) {
            const int ni = i + di[d], nj = j + dj[d];
            if (ni >= 0 && nj >= 0 && ni < rx && nj < ry &&
                !seen[size_t(nj) * size_t(rx) + size_t(ni)])
                next[count++] = {ni, nj};
        }
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        const auto [ni, nj] = next[rnd() % uint32_t(count)];
        seen[size_t(nj) * size_t(rx) + size_t(ni)] = 1;
        grid[size_t(2 * nj + 1)][size_t(2 * ni + 1)] = '.';
        grid[size_t(j + nj + 1)][size_t(i + ni + 1)] = '.'; // the passage between
        stack.push_back({ni, nj});
    }
    return grid;
}
