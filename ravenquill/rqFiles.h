// The log file and INI files of the engine library.
//
// Log lines: one per call, CR LF ended, appended to the log file (default
// "Log.txt" in the current folder) while logging is on. The file is opened and
// closed for every line so other programs can read it while the engine runs.
// Levels: 1 "- " + text (a step or success), 2 "-- " + text (an error),
// 3 the text's first character repeated 50 times (a separator), anything
// else the text alone (details and headings).
//
// INI files live beside the host program (rqIniAssign names the file); they
// follow the rules of the Windows profile functions (see rqProfile.h).
//
// Internal to the library: its exports are declared in ravenquill.h.
#pragma once

#include <string>
#include <string_view>

#include "ravenquill.h"

namespace rq {

// Log levels as the engine uses them.
enum LogLevel : uint8_t { LogDetail = 0, LogStep = 1, LogError = 2, LogSeparator = 3 };

// C++ side of rqLogAdd for the engine's own lines, e.g.
// rq::Log(rq::LogStep, "Sound > Initialization Done").
void Log(uint8_t level, std::string_view text);
// rq::Log with a printf-style format (the engine's own, checked formats).
void LogF(uint8_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The line that rqLogAdd writes for text and level, without the CR LF.
std::string FormatLogLine(std::string_view text, uint8_t level);
// The wvsprintf-style formatting of rqLogAddEx: %[-][#][0][width][.precision]
// [h|l]type with c, d, i, u, x, X, s and %%. Each conversion takes the next
// argument's value; missing arguments read as 0 (a nil text prints "(null)").
// The result is cut at 1024 characters.
std::string FormatTyped(const char* format, const rqTypedArg* args, int32_t lastIndex);

// Log state: the flag set by rqStart and the file name (rqSetLogFileName).
bool LogEnabled();
void SetLogEnabled(bool on);
const std::string& LogFileName();
void SetLogFileName(std::string name);

// Reports the outcome of an INI write (0 or the errno value of its failure):
// a failure is logged at level 2 as "Ini > Cannot Write File: \"<path>\"
// (<reason>)", once until a write succeeds or fails for another reason.
void NoteIniWrite(const std::string& path, int error);

// The folder of the host program, ending with '/'.
std::string ProgramFolder();
// A path as the engine was given it (possibly with backslashes) turned into
// one the system can open.
std::string SystemPath(std::string_view path);

} // namespace rq
