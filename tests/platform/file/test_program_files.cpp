// The programs' own files replaced by a FIFO, a folder or a link to /dev/null:
// each program answers at once as it does for a file it cannot read, and the
// thing in the file's place is left as it was. copperlagoon's save (read at
// start and by SetUserData) ends the game with its fatal line, drizzlebox's
// high scores give an empty table (and a game over still shows its score,
// with a line saying it was not saved),
// the engine library's INI reads give their defaults and its writes log the
// failure. Every operation runs in a child: one that would hang fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "child_run.h"
#include "djson.h"
#include "drizzlebox/recording_console.h"
#include "duser.h"
#include "file_kinds.h"
#include "log_capture.h"
#include "ravenquill.h"
#include "rqFiles.h"
#include "score_board.h"
#include "temp_dir.h"

namespace {

using namespace file_kinds;

// Where the engine library's INI file goes: beside the test program, as
// rqIniAssign names it.
const std::string kIniFolder = "program_files_" + std::to_string(::getpid());
const std::string kIni = kIniFolder + "/game.ini";

std::string SaveError(int error) {
    return "Error: File data/user/save.json has not opened with mode 0: " + std::to_string(error) +
           "\n";
}

struct Operation {
    const char* what;
    // The file, relative to the folder the program plays in; empty for the
    // INI beside the test program.
    std::string file;
    std::function<void()> run; // in the child, from the play folder
    int exitCode;
    // What the child writes, and the log lines, for a file refused with error.
    std::function<std::string(int error)> output;
    std::function<std::vector<testlog::Line>(int error)> log;
};

std::vector<testlog::Line> NoLines(int) {
    return {};
}

const std::string kEmptyTable = "<clear>\n\tHighscores:\n\n\tPress any key\n";

std::vector<Operation> Operations() {
    return {
        {"copperlagoon reads its save at start", "data/user/save.json",
         [] {
             TJson save;
             save.Init();
             ReadUserData(save);
         },
         1, SaveError, NoLines},
        {"copperlagoon records a won map", "data/user/save.json",
         [] { SetUserData("maps", "Gatehouse", "done"); }, 1, SaveError, NoLines},
        {"drizzlebox loads its high scores at start", "highscores.txt",
         [] {
             drizzlebox::ScoreBoard board;
             board.load();
             drizzlebox::testing::RecordingConsole con;
             board.show(con, -1, "");
             std::fputs(con.text.c_str(), stdout);
         },
         0, [](int) { return kEmptyTable; }, NoLines},
        // The table cannot be written: the screen says so, and is still right.
        {"drizzlebox ends a game", "highscores.txt",
         [] {
             drizzlebox::ScoreBoard board;
             board.load();
             drizzlebox::testing::RecordingConsole con;
             board.insert(con, 145, "ann");
             std::fputs(con.text.c_str(), stdout);
         },
         0,
         [](int error) {
             return "<clear>\n\tYour Score:\n\n\t145 ann\n\tCould not save highscores.txt: " +
                    std::string(error == EINVAL ? "not a regular file" : std::strerror(error)) +
                    "\n\n\tHighscores:\n\n\t145 ann\n\n\tPress any key\n";
         },
         NoLines},
        {"the engine library reads INI values", "",
         [] {
             rqIniAssign(kIni.c_str());
             std::printf("[%s] %d %d\n", rqIniReadStr("Video", "Mode"),
                         rqIniReadInt("Video", "Width"), rqIniReadBool("Video", "Full"));
         },
         0, [](int) { return std::string("[] 0 0\n"); }, NoLines},
        // The same failure again is logged once.
        {"the engine library writes INI values", "",
         [] {
             rqIniAssign(kIni.c_str());
             rqIniWriteStr("Video", "Mode", "window");
             rqIniWriteInt("Video", "Width", 800);
             rqIniWriteBool("Video", "Full", 1);
         },
         0, [](int) { return std::string(); },
         [](int error) {
             return std::vector<testlog::Line>{{"Ini > Cannot Write File: \"" +
                                                    rq::ProgramFolder() + kIni + "\" (" +
                                                    std::strerror(error) + ")",
                                                2}};
         }},
    };
}

TEST(ProgramFiles, WhatIsNoRegularFileIsAFileTheProgramCannotRead) {
    const Place places[] = {
        {"a FIFO", Kind::Fifo},
        {"a folder", Kind::Folder},
        {"a link to /dev/null", Kind::LinkToDevNull},
    };
    for (const Operation& op : Operations()) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(op.what) + ", the file being " + place.what);
            TempDir play;
            const std::string path = op.file.empty() ? rq::ProgramFolder() + kIni : play / op.file;
            const std::string folder = path.substr(0, path.rfind('/'));
            std::filesystem::create_directories(folder);
            Make(path, place.kind);
            testlog::Clear();
            const ChildRun run = RunInChild([&] {
                if (::chdir(play.path.c_str()) == 0)
                    op.run();
            });
            // Every row is tried, so that one hang does not hide the others.
            EXPECT_FALSE(run.hung);
            if (!run.hung) {
                const int error = RefusalOf(place.kind);
                EXPECT_EQ(run.exitCode, op.exitCode);
                EXPECT_EQ(run.output, op.output(error));
                EXPECT_EQ(testlog::Take(), op.log(error));
                ExpectUnchanged(path, place.kind);
                // Nothing was left beside it.
                EXPECT_EQ(Listing(folder),
                          std::vector<std::string>{path.substr(folder.size() + 1)});
            }
            if (op.file.empty())
                std::filesystem::remove_all(folder);
        }
    }
}

} // namespace
