// Wiki-style data pages: named sections ("== Name"), code blocks between "{{{"
// and "}}}" lines, and link lines "* [[target|title]]". The game keeps its
// configuration, its map list and its mazes in such pages, so they can be
// edited as wiki pages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

using TDynArrayOfString = std::vector<std::string>;

// Appends every line of every code block inside the named section (a line
// "== " + name begins it, also when it names a longer section; it ends at the
// next "== " line). A block left open ends with its section.
void ReadCode(const std::string& fileName, const std::string& sectionName,
              TDynArrayOfString& lines);
// The same lines, each followed by a line feed, as one text.
std::string ReadCode(const std::string& fileName, const std::string& sectionName);
// Appends the target and the title of each link of the section, in file order.
void ReadListOfLinks(const std::string& fileName, const std::string& sectionName,
                     TDynArrayOfString& targets, TDynArrayOfString& titles);

// The scanners behind the readers, over a page already in memory. A line ends
// at a line feed, with or without a carriage return before it.
void ReadCodeFromText(std::string_view text, std::string_view sectionName,
                      TDynArrayOfString& lines);
void ReadListOfLinksFromText(std::string_view text, std::string_view sectionName,
                             TDynArrayOfString& targets, TDynArrayOfString& titles);

// The whole file; a file that cannot be opened or read is fatal with its name
// and the system's reason ("Error: data/x.wiki: No such file or directory"),
// and so is anything but a regular file ("Is a directory", "Invalid argument"
// for a FIFO or a device).
std::string ReadWikiFile(const std::string& fileName);
