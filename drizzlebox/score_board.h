// The five best games, kept in "highscores.txt" in the working folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"

namespace drizzlebox {

struct ScoreEntry {
    int32_t score;
    std::string name;
    bool operator==(const ScoreEntry&) const = default;
};

class ScoreBoard {
public:
    static constexpr size_t kMaxEntries = 5;
    static constexpr size_t kMaxName = 255; // longer names in the file are cut

    explicit ScoreBoard(std::string path = "highscores.txt") : path_(std::move(path)) {}

    // A missing or unreadable file, or one that is no regular file (a FIFO, a
    // folder, a device), leaves the table empty.
    void load();
    // Ranks the score below every equal or better one, keeps five, saves the file
    // and shows the table.
    void insert(console::Console& con, int32_t score, const std::string& name);
    // The score screen; score -1 shows only the table.
    void show(console::Console& con, int32_t score, const std::string& name) const;

    // The file's text for the current table, and the reverse.
    std::string serialize() const;
    static std::vector<ScoreEntry> parse(std::string_view text);
    bool save() const;

    std::vector<ScoreEntry> entries; // best first

private:
    std::string path_;
};

} // namespace drizzlebox
