/*
 * Sends the engine log to a file in a temporary directory and reads it back for tests. Every entry
 * point goes through File, which re-points the log there; Raw reads the text, Clear truncates it,
 * and Take does both and turns each line into text with a level for Contains to search.
 */
#include "log_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include "rqFiles.h"
#include "temp_dir.h"

namespace testlog {
namespace {

struct Capture {
    TempDir dir;
    std::string file = dir / "Log.txt";
};

// Every call points the log at the capture again: tests of the log itself
// may have moved it meanwhile.
const std::string& File() {
    static Capture capture;
    rq::SetLogFileName(capture.file);
    rq::SetLogEnabled(true);
    return capture.file;
}

} // namespace

std::string Raw() {
    return ReadText(File());
}

void Clear() {
    ::truncate(File().c_str(), 0);
}

std::vector<Line> Take() {
    const std::string text = Raw();
    Clear();
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 2;
        // A line of 50 copies of one character becomes that character at level 3; "-- " and "- "
        // prefixes give levels 2 and 1, so "- ok" gives ("ok", 1).
        if (line.size() == 50 && line.find_first_not_of(line[0]) == std::string::npos)
            lines.emplace_back(line.substr(0, 1), 3);
        else if (line.rfind("-- ", 0) == 0)
            lines.emplace_back(line.substr(3), 2);
        else if (line.rfind("- ", 0) == 0)
            lines.emplace_back(line.substr(2), 1);
        else
            lines.emplace_back(line, 0);
    }
    return lines;
}

bool Contains(const std::vector<Line>& lines, const std::string& text, uint8_t level) {
    for (const Line& l : lines)
        if (l.first == text && l.second == level)
            return true;
    return false;
}

} // namespace testlog
