// Our stand-in for the Windows profile functions. It stays beside the
// library instead of under platform/: the INI exports are its only user, and
// it writes through the library's one safe file replacement (AtomicFile).
#include "rqProfile.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "regular_file.h"
#include "rqUtils.h"

namespace rq::profile {
namespace {

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x -= 32;
        if (y >= 'a' && y <= 'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

// One line of an INI text, classified.
struct Line {
    std::string_view raw; // without its line end
    enum Kind { Blank, Comment, Section, Entry } kind = Blank;
    std::string_view name;  // section or key name
    std::string_view value; // entries only; empty without '='
};

Line Classify(std::string_view raw) {
    Line l;
    l.raw = raw;
    std::string_view t = Trim(raw);
    if (t.empty())
        return l;
    if (t[0] == ';') {
        l.kind = Line::Comment;
        return l;
    }
    if (t[0] == '[') {
        l.kind = Line::Section;
        std::string_view inner = t.substr(1);
        size_t close = inner.find(']');
        l.name = Trim(inner.substr(0, close));
        return l;
    }
    l.kind = Line::Entry;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) {
        l.name = t;
    } else {
        l.name = Trim(t.substr(0, eq));
        l.value = Trim(t.substr(eq + 1));
    }
    return l;
}

std::vector<Line> Split(std::string_view text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        size_t stop = end;
        if (stop > pos && text[stop - 1] == '\r')
            --stop;
        lines.push_back(Classify(text.substr(pos, stop - pos)));
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
    }
    return lines;
}

std::string Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// Index range [first, last) of the entries of a section; first is the header.
struct Range {
    size_t header = 0, end = 0;
};

std::optional<Range> FindSection(const std::vector<Line>& lines, std::string_view name) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Line::Section || !SameName(lines[i].name, name))
            continue;
        size_t j = i + 1;
        while (j < lines.size() && lines[j].kind != Line::Section)
            ++j;
        return Range{i, j};
    }
    return std::nullopt;
}

std::optional<size_t> FindKey(const std::vector<Line>& lines, Range r, std::string_view key) {
    for (size_t i = r.header + 1; i < r.end; ++i)
        if (lines[i].kind == Line::Entry && SameName(lines[i].name, key))
            return i;
    return std::nullopt;
}

} // namespace

std::optional<std::string> Get(std::string_view text, const char* section, const char* key) {
    std::vector<Line> lines = Split(text);
    if (!section) {
        for (const Line& l : lines)
            if (l.kind == Line::Section)
                return std::string(l.name);
        return std::nullopt;
    }
    std::optional<Range> r = FindSection(lines, Trim(section));
    if (!r)
        return std::nullopt;
    if (!key) {
        for (size_t i = r->header + 1; i < r->end; ++i)
            if (lines[i].kind == Line::Entry)
                return std::string(lines[i].name);
        return std::nullopt;
    }
    std::optional<size_t> k = FindKey(lines, *r, Trim(key));
    if (!k)
        return std::nullopt;
    return Unquote(lines[*k].value);
}

bool Set(std::string& text, const char* section, const char* key, const char* value) {
    if (!section)
        return false;
    std::vector<Line> lines = Split(text);
    std::vector<std::string> out;
    out.reserve(lines.size() + 2);
    for (const Line& l : lines)
        out.emplace_back(l.raw);

    std::optional<Range> r = FindSection(lines, Trim(section));
    if (!key) {
        if (!r)
            return false;
        out.erase(out.begin() + r->header, out.begin() + r->end);
    } else if (!r) {
        if (!value)
            return false;
        out.push_back(std::string("[") + section + "]");
        out.push_back(std::string(key) + "=" + value);
    } else if (std::optional<size_t> k = FindKey(lines, *r, Trim(key))) {
        if (value)
            out[*k] = std::string(key) + "=" + value;
        else
            out.erase(out.begin() + *k);
    } else {
        if (!value)
            return false;
        // After the section's last non-blank line, so blank lines that part
        // sections stay where they are.
        size_t at = r->header + 1;
        for (size_t i = r->header + 1; i < r->end; ++i)
            if (lines[i].kind != Line::Blank)
                at = i + 1;
        out.insert(out.begin() + at, std::string(key) + "=" + value);
    }

    std::string joined;
    size_t total = 0;
    for (const std::string& s : out)
        total += s.size() + 2;
    joined.reserve(total);
    for (const std::string& s : out) {
        joined += s;
        joined += "\r\n";
    }
    text = std::move(joined);
    return true;
}

int32_t ToInt(std::string_view v) {
    size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+'))
        negative = v[i++] == '-';
    uint32_t n = 0;
    if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
        for (i += 2; i < v.size(); ++i) {
            char c = v[i];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0)
                break;
            n = n * 16 + static_cast<uint32_t>(d);
        }
    } else {
        for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
            n = n * 10 + static_cast<uint32_t>(v[i] - '0');
    }
    if (negative)
        n = 0u - n;
    return static_cast<int32_t>(n);
}

namespace {

enum class ReadResult { Ok, Missing, Failed };

// *error receives the errno value of a failed read. Only a regular file is
// read: a FIFO would hold the caller until someone wrote to it, and neither a
// FIFO nor a device is ever replaced by the write that follows the read.
ReadResult ReadFile(const std::string& path, std::string& out, int* error = nullptr) {
    int failure = 0;
    if (regular_file::ReadAll(path, out, &failure))
        return ReadResult::Ok;
    if (error)
        *error = failure;
    return failure == ENOENT ? ReadResult::Missing : ReadResult::Failed;
}

} // namespace

std::optional<std::string> ReadString(const std::string& path, const char* section,
                                      const char* key) {
    std::string text;
    if (path.empty() || ReadFile(path, text) != ReadResult::Ok)
        return std::nullopt;
    return Get(text, section, key);
}

bool WriteString(const std::string& path, const char* section, const char* key, const char* value,
                 int* error) {
    int failure = 0;
    if (error)
        *error = 0;
    if (path.empty())
        return false;
    std::string text;
    // A file that exists but cannot be read is left alone: writing the one
    // key into an empty text would replace everything else it holds.
    if (ReadFile(path, text, &failure) == ReadResult::Failed) {
        if (error)
            *error = failure ? failure : EIO;
        return false;
    }
    if (!section)
        return false;
    if (!Set(text, section, key, value))
        return true;

    return WriteFileAtomic(path, text.data(), text.size(), error);
}

} // namespace rq::profile
