/*
 * A process-wide list of temporary file paths is guarded by a mutex and removed both by an atexit
 * hook and just before a fatal report. RaiseException first calls whatever handler is stored
 * atomically in gFatalHandler, and only then writes its report and ends the process. TFatalTrap
 * installs a handler that throws and puts the previous handler back in its destructor, so traps
 * nest in last-in, first-out order.
 */
#include "dexception.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// Atomic, so the handler can be swapped and read from different threads without a lock.
std::atomic<TFatalHandler> gFatalHandler{nullptr};

// Never destroyed: exit handlers and late fatal reports still use them.
std::mutex& TempFilesCS() {
    static auto* cs = new std::mutex;
    return *cs;
}
std::vector<std::string>& TempFiles() {
    static auto* files = new std::vector<std::string>;
    return *files;
}

// Shared by the atexit hook and RaiseException; clearing the list means a second run finds nothing
// left to unlink.
void RemoveTempFiles() {
    std::lock_guard<std::mutex> lock(TempFilesCS());
    for (const std::string& path : TempFiles())
        ::unlink(path.c_str());
    TempFiles().clear();
}

void ThrowFatal(const std::string& message) {
    throw EFatalError(message);
}

} // namespace

void AddExitTempFile(const std::string& path) {
    // A function-local static registers the atexit hook exactly once, on the first added file,
    // even when several threads add files at once.
    static const bool atExit = std::atexit(&RemoveTempFiles) == 0;
    (void)atExit;
    std::lock_guard<std::mutex> lock(TempFilesCS());
    TempFiles().push_back(path);
}

void RemoveExitTempFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(TempFilesCS());
    std::vector<std::string>& files = TempFiles();
    auto it = std::find(files.begin(), files.end(), path);
    if (it != files.end())
        files.erase(it);
}

TFatalHandler SetFatalHandler(TFatalHandler handler) {
    return gFatalHandler.exchange(handler);
}

void RaiseException(const std::string& message) {
    if (TFatalHandler handler = gFatalHandler.load())
        handler(message);
    // _Exit skips atexit handlers, so on this path the files are removed here or not at all.
    RemoveTempFiles();
    // One write of the whole line, so reports from two threads never interleave.
    std::string line = "Error: " + message + "\n";
    // stdout is flushed first so that earlier normal output appears before the error line.
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

TFatalTrap::TFatalTrap() : FPrevious(SetFatalHandler(&ThrowFatal)) {}

TFatalTrap::~TFatalTrap() {
    SetFatalHandler(FPrevious);
}
