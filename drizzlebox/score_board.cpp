#include "score_board.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "regular_file.h"
#include "safe_file.h"

namespace drizzlebox {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A decimal number with an optional sign after leading blanks, as the C runtime
// reads one (saturating); false when there is none.
bool readNumber(std::string_view s, size_t& pos, long long& value) {
    size_t p = pos;
    while (p < s.size() && isSpace(s[p]))
        ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-'))
        negative = s[p++] == '-';
    size_t digits = p;
    long long v = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
        int d = s[p++] - '0';
        v = v > (LLONG_MAX - d) / 10 ? LLONG_MAX : v * 10 + d;
    }
    if (p == digits)
        return false;
    value = negative ? -v : v;
    pos = p;
    return true;
}

// Names come from players and from a file anyone may edit: never send their
// control characters to the terminal as they are.
std::string printable(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            c = '?';
    }
    return out;
}

} // namespace

std::vector<ScoreEntry> ScoreBoard::parse(std::string_view text) {
    std::vector<ScoreEntry> out;
    size_t pos = 0;
    long long count = 0;
    if (!readNumber(text, pos, count))
        return out;
    // A count the file cannot hold (too large, or negative) reads to the end.
    if (pos < text.size())
        ++pos;
    for (long long n = 0; count < 0 || n < count; ++n) {
        long long score = 0;
        if (!readNumber(text, pos, score) || score < INT32_MIN || score > INT32_MAX)
            break;
        if (pos < text.size() && text[pos] != '\n')
            ++pos;
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        // A file edited where lines end in CR LF keeps no CR in the name; none
        // at its end either (after the cut too), or the name would read back
        // shorter once written.
        std::string_view name = text.substr(pos, std::min(end - pos, kMaxName));
        while (!name.empty() && name.back() == '\r')
            name.remove_suffix(1);
        out.push_back({int32_t(score), std::string(name)});
        pos = end < text.size() ? end + 1 : end;
    }
    return out;
}

void ScoreBoard::load() {
    entries.clear();
    // Only a regular file is read: a FIFO put in its place would hold the
    // game at start, a device might never end.
    std::string data;
    if (regular_file::ReadAll(path_, data))
        entries = parse(data);
}

std::string ScoreBoard::serialize() const {
    std::string s = std::to_string(entries.size()) + " ";
    for (const ScoreEntry& e : entries) {
        s += std::to_string(e.score);
        s += ' ';
        s += e.name;
        s += '\n';
    }
    return s;
}

void ScoreBoard::rank(std::vector<ScoreEntry>& table, ScoreEntry entry) {
    size_t at = 0;
    while (at < table.size() && table[at].score >= entry.score)
        ++at;
    table.insert(table.begin() + long(at), std::move(entry));
    while (table.size() > kMaxEntries)
        table.pop_back();
}

void ScoreBoard::insert(console::Console& con, int32_t score, const std::string& name) {
    bool ranked = false;
    const std::string failure = updateFile(path_, [&](const std::optional<std::string>& current) {
        entries = current ? parse(*current) : std::vector<ScoreEntry>{};
        rank(entries, {score, name});
        ranked = true;
        return serialize();
    });
    // A file that cannot be read keeps the table of this run, on screen at least.
    if (!ranked)
        rank(entries, {score, name});
    saveFailure = failure.empty() ? "" : "could not save " + path_ + ": " + failure;
    show(con, score, name);
}

void ScoreBoard::show(console::Console& con, int32_t score, const std::string& name) const {
    con.clear();
    con.setColor(14);
    std::string s;
    if (score != -1) {
        s += "\n\tYour Score:\n\n\t" + std::to_string(score) + " " + printable(name) + "\n";
        if (!saveFailure.empty()) {
            std::string line = printable(saveFailure);
            line[0] = char(std::toupper(static_cast<unsigned char>(line[0])));
            s += "\t" + line + "\n";
        }
    }
    s += "\n\tHighscores:\n\n";
    for (const ScoreEntry& e : entries)
        s += "\t" + std::to_string(e.score) + " " + printable(e.name) + "\n\n";
    s += "\tPress any key\n";
    con.write(s);
    con.flush();
}

} // namespace drizzlebox
