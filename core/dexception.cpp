#include "dexception.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<TFatalHandler> gFatalHandler{nullptr};

void ThrowFatal(const std::string& message) {
    throw EFatalError(message);
}

} // namespace

TFatalHandler SetFatalHandler(TFatalHandler handler) {
    return gFatalHandler.exchange(handler);
}

void RaiseException(const std::string& message) {
    if (TFatalHandler handler = gFatalHandler.load())
        handler(message);
    // One write of the whole line, so reports from two threads never interleave.
    std::string line = "Error: " + message + "\n";
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

TFatalTrap::TFatalTrap() : FPrevious(SetFatalHandler(&ThrowFatal)) {}

TFatalTrap::~TFatalTrap() {
    SetFatalHandler(FPrevious);
}
