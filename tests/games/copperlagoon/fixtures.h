// Small helpers of the game's tests: a scratch folder the test runs in (the
// game reads and writes relative paths), files, and documents from text.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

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
inline void BuildMaze(TMaze& maze, std::initializer_list<const char*> rows, TVec2f pos = {0, 100},
                      TVec2f cell = {128, 128}) {
    maze.Init();
    int r = 0;
    for (const char* row : rows) {
        for (int c = 0; row[c]; ++c)
            if (row[c] != ' ')
                maze.Add({c, r});
        ++r;
    }
    maze.Setup(pos, cell);
}
