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
    // Adds the score to the table as the file holds it now (another copy of
    // the game may have saved since the load), saves the file and shows the
    // table. Ranks the score below every equal or better one and keeps five.
    void insert(console::Console& con, int32_t score, const std::string& name);
    // The score screen; score -1 shows only the table (and no save failure).
    void show(console::Console& con, int32_t score, const std::string& name) const;

    // The file's text for the current table, and the reverse.
    std::string serialize() const;
    static std::vector<ScoreEntry> parse(std::string_view text);
    // Where the score goes in a table, by the rule above.
    static void rank(std::vector<ScoreEntry>& table, ScoreEntry entry);

    std::vector<ScoreEntry> entries; // best first
    // Why the last score was not saved ("could not save highscores.txt:
    // Permission denied"), or "" when it was.
    std::string saveFailure;

private:
    std::string path_;
};

} // namespace drizzlebox
