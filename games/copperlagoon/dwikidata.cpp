#include "dwikidata.h"

#include <cstring>

#include "dexception.h"
#include "regular_file.h"

namespace {

bool StartsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

// Calls visit(line) for every line of the text, line ends removed.
template <typename Visit> void ForEachLine(std::string_view text, Visit&& visit) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        else if (end > start && text[end - 1] == '\r')
            --end;
        visit(text.substr(start, end - start));
        start = next;
    }
}

// Tracks whether the scan is inside the wanted section. True when the line was
// a section line (it is then no content line).
struct TSectionScan {
    std::string Start; // "== " + name
    bool Inside = false;

    explicit TSectionScan(std::string_view name) : Start("== ") { Start += name; }

    bool Heading(std::string_view line, bool& code) {
        if (StartsWith(line, Start)) {
            Inside = true;
            code = false;
            return true;
        }
        if (StartsWith(line, "== ")) {
            Inside = false;
            code = false;
            return true;
        }
        return false;
    }
};

[[noreturn]] void FileFailure(const std::string& fileName, int error) {
    RaiseException(fileName + ": " + std::strerror(error));
}

} // namespace

void ReadCodeFromText(std::string_view text, std::string_view sectionName,
                      TDynArrayOfString& lines) {
    TSectionScan section(sectionName);
    bool code = false;
    ForEachLine(text, [&](std::string_view line) {
        if (section.Heading(line, code) || !section.Inside)
            return;
        if (!code) {
            if (StartsWith(line, "{{{"))
                code = true;
        } else if (StartsWith(line, "}}}")) {
            code = false;
        } else {
            lines.emplace_back(line);
        }
    });
}

void ReadListOfLinksFromText(std::string_view text, std::string_view sectionName,
                             TDynArrayOfString& targets, TDynArrayOfString& titles) {
    TSectionScan section(sectionName);
    bool code = false; // links ignore code blocks
    ForEachLine(text, [&](std::string_view line) {
        if (section.Heading(line, code) || !section.Inside || !StartsWith(line, "* [["))
            return;
        const size_t bar = line.find('|', 4);
        if (bar == std::string_view::npos)
            return;
        targets.emplace_back(line.substr(4, bar - 4));
        // The title ends two characters before the line does (the closing "]]");
        // a shorter rest gives an empty title.
        std::string_view rest = line.substr(bar + 1);
        titles.emplace_back(rest.substr(0, rest.size() >= 2 ? rest.size() - 2 : 0));
    });
}

std::string ReadWikiFile(const std::string& fileName) {
    // A folder, a FIFO or a device is no page: refused without waiting on it.
    std::string text;
    int error = 0;
    if (!regular_file::ReadAll(fileName, text, &error))
        FileFailure(fileName, error);
    return text;
}

void ReadCode(const std::string& fileName, const std::string& sectionName,
              TDynArrayOfString& lines) {
    ReadCodeFromText(ReadWikiFile(fileName), sectionName, lines);
}

std::string ReadCode(const std::string& fileName, const std::string& sectionName) {
    TDynArrayOfString lines;
    ReadCode(fileName, sectionName, lines);
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

void ReadListOfLinks(const std::string& fileName, const std::string& sectionName,
                     TDynArrayOfString& targets, TDynArrayOfString& titles) {
    ReadListOfLinksFromText(ReadWikiFile(fileName), sectionName, targets, titles);
}
