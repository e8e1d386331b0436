// The player's progress: "data/user/save.json", one JSON object whose "maps"
// object maps each won map's name to the text "done". Other entries are kept.
#pragma once

#include <string>

#include "djson.h"

constexpr const char* USER_SAVE_FILE = "data/user/save.json";

// Releases the document, then parses the save into it (relaxed mode). A
// missing save, or one that is no regular file, is fatal with the stream's
// open error, a broken one with the JSON reader's report.
bool ReadUserData(TJson& document);
// Rewrites the save with the document on one line and a line end, through a
// temporary file beside it that replaces the save only once written whole.
void SaveUserData(PJson document);
// Reads the save, sets section.key to the text value (adding the section and
// the entry as needed, replacing whatever the entry held) and writes it back.
void SetUserData(const std::string& section, const std::string& key, const std::string& value);
