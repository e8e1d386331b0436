// Command-line options: register each option with its short letter, long name,
// typed target and default, then call ParseArgs once with the program's argv.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TArg;
using PArg = TArg*;
// Called after the option's target is set; the returned text is discarded.
using TArgCallback = std::function<std::string(PArg)>;

struct TArg {
    char S = 0;               // short letter
    std::string L;            // long name
    bool NeedArgument = true; // the option takes a value
    bool* B = nullptr;        // exactly one target is set
    int32_t* I = nullptr;
    std::string* A = nullptr;
    TArgCallback Callback; // may be empty
};

// Registered options in order, and the parser's state.
extern std::vector<TArg> Args;
extern int32_t CurrentArg; // index of the next program argument, 1 at start
extern char Letter;
extern std::string FullArg;
extern std::string Param;

void AddArg(char shortName, const std::string& longName, TArgCallback callback = nullptr);
void Arg(char shortName, const std::string& longName, bool& target, bool defaultValue,
         TArgCallback callback = nullptr);
void Arg(char shortName, const std::string& longName, int32_t& target, int32_t defaultValue,
         TArgCallback callback = nullptr);
void Arg(char shortName, const std::string& longName, std::string& target,
         const std::string& defaultValue, TArgCallback callback = nullptr);
// Disambiguates a text default given as a literal.
void Arg(char shortName, const std::string& longName, std::string& target, const char* defaultValue,
         TArgCallback callback = nullptr);

void ProcessArgument(TArg& arg);

// The program arguments GetArg reads: argv[0] is the program, argv[1].. the arguments.
// Setting them also restarts parsing at the first argument.
void SetProgramArgs(const std::vector<std::string>& argv);
void SetProgramArgs(int argc, const char* const* argv);

// Handles the argument at CurrentArg; true while the caller should go on.
// Messages for bad arguments go to standard error.
bool GetArg(const std::string& shortFlags);
// GetArg("") until it returns false.
void ParseArgs();
void ParseArgs(const std::vector<std::string>& argv);
void ParseArgs(int argc, const char* const* argv);

// Forgets the registered options and the program arguments.
void ClearArgs();
