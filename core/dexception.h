// The one fatal-error report of the foundation library and the engine.
#pragma once

#include <exception>
#include <string>
#include <utility>

// Writes "Error: " + message and a line end to standard error, flushes, and ends
// the process with exit code 1 (_Exit, so it is safe from any thread). Never returns.
[[noreturn]] void RaiseException(const std::string& message);

// Temporary files of writes in progress: one still listed when the process
// ends through RaiseException (or exit) is removed, so no half-written file
// is left beside its target. Safe from any thread.
void AddExitTempFile(const std::string& path);
void RemoveExitTempFile(const std::string& path);

// Seam for tests and fuzzers. A handler installed here is called first with the
// message; if it leaves by throwing (or longjmp) the process goes on, if it
// returns the default report above runs. nullptr restores the default.
using TFatalHandler = void (*)(const std::string& message);
// Returns the handler that was installed before.
TFatalHandler SetFatalHandler(TFatalHandler handler);

// What the trap's handler throws.
class EFatalError : public std::exception {
public:
    explicit EFatalError(std::string message) : FMessage(std::move(message)) {}
    const char* what() const noexcept override { return FMessage.c_str(); }
    const std::string& Message() const { return FMessage; }

private:
    std::string FMessage;
};

// While alive, fatal reports throw EFatalError instead of ending the process.
// Objects reached by the throw must be released by the catcher (Done/Free).
class TFatalTrap {
public:
    TFatalTrap();
    ~TFatalTrap();
    TFatalTrap(const TFatalTrap&) = delete;
    TFatalTrap& operator=(const TFatalTrap&) = delete;

private:
    TFatalHandler FPrevious;
};
