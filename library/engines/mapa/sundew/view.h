// The map viewer: shows one map in an 800 x 600 window, reloads it when one of
// its files changes, and on F9 starts the command the map names under "edit".
#pragma once

#include <string>
#include <vector>

#include "djson.h"

// The usage text of --help and F1 (CR LF after every line).
extern const char* const SUNDEW_DOCUMENTATION;

// The program and arguments of the document's "edit"."launch" (non-text items
// count as empty, "$mapaname" in the arguments becomes mapName); false when the
// document has no such array.
bool LaunchArgs(PJson document, const std::string& mapName, std::vector<std::string>& argv);
// "Failed: <program> "<arg>" ..." for a start that failed.
std::string FailedLine(const std::vector<std::string>& argv);

// The whole program: command line, window, loop, and the launched command
// ended with it. Returns the exit code.
int RunViewer(int argc, char** argv);
