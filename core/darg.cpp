/*
 * Option registration appends to the global Args list, points each entry at its caller's variable
 * and resets that variable to its default. SetProgramArgs stores a copy of argv and restarts at
 * index 1. GetArg then reads the argument at CurrentArg, matches it against the long or short
 * names, lets ProcessArgument write Param into the target and run the callback, and advances
 * CurrentArg by one or two. Options must be registered before ParseArgs runs, since only the
 * entries already in Args are matched.
 */
#include "darg.h"

#include <iostream>

#include "dstrnum.h"

std::vector<TArg> Args;
int32_t CurrentArg = 1;
char Letter = 0;
std::string FullArg;
std::string Param;

namespace {

std::vector<std::string> gProgramArgs;

// Before any SetProgramArgs the list is empty, so this gives -1 and GetArg stops at once.
int32_t ArgCount() {
    return int32_t(gProgramArgs.size()) - 1;
}

// An out-of-range index gives empty text, so an option at the end that needs a value gets "" as
// Param, and an integer target then becomes 0.
std::string ProgramArg(int32_t index) {
    if (index < 0 || index >= int32_t(gProgramArgs.size()))
        return "";
    return gProgramArgs[size_t(index)];
}

// The character at a 0-based index, NUL past the end (the text's terminator).
char CharAt(const std::string& text, size_t index) {
    return index < text.size() ? text[index] : '\0';
}

} // namespace

// NeedArgument starts as true, so an option added only through AddArg consumes a value into Param
// and reaches its callback with no target.
void AddArg(char shortName, const std::string& longName, TArgCallback callback) {
    TArg& arg = Args.emplace_back();
    arg.S = shortName;
    arg.L = longName;
    arg.NeedArgument = true;
    arg.Callback = std::move(callback);
}

// A flag never consumes a value; seeing it sets the target to true, whatever the default was.
void Arg(char shortName, const std::string& longName, bool& target, bool defaultValue,
         TArgCallback callback) {
    AddArg(shortName, longName, std::move(callback));
    target = defaultValue;
    Args.back().B = &target;
    Args.back().NeedArgument = false;
}

void Arg(char shortName, const std::string& longName, int32_t& target, int32_t defaultValue,
         TArgCallback callback) {
    AddArg(shortName, longName, std::move(callback));
    target = defaultValue;
    Args.back().I = &target;
}

void Arg(char shortName, const std::string& longName, std::string& target,
         const std::string& defaultValue, TArgCallback callback) {
    AddArg(shortName, longName, std::move(callback));
    target = defaultValue;
    Args.back().A = &target;
}

void Arg(char shortName, const std::string& longName, std::string& target, const char* defaultValue,
         TArgCallback callback) {
    Arg(shortName, longName, target, std::string(defaultValue), std::move(callback));
}

// The targets are checked in the order B, I, A, and the callback runs after the target has been
// written.
void ProcessArgument(TArg& arg) {
    if (arg.B)
        *arg.B = true;
    else if (arg.I)
        *arg.I = StrToInt(Param);
    else if (arg.A)
        *arg.A = Param;
    if (arg.Callback)
        arg.Callback(&arg);
}

// An empty argv still gets an empty program name, so index 0 always exists and ArgCount is at
// least 0.
void SetProgramArgs(const std::vector<std::string>& argv) {
    gProgramArgs = argv;
    if (gProgramArgs.empty())
        gProgramArgs.emplace_back();
    CurrentArg = 1;
}

void SetProgramArgs(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    SetProgramArgs(args);
}

bool GetArg(const std::string& shortFlags) {
    if (CurrentArg > ArgCount())
        return false;
    std::string arg = ProgramArg(CurrentArg);
    if (arg.empty()) {
        std::cerr << "Unexpected argument: " << arg << std::endl;
        return false;
    }
    // A lone "--" is skipped and ends parsing; any other argument with '-' as its second character
    // is matched by its text after the first two characters against the long names, and the first
    // registered match wins.
    if (CharAt(arg, 1) == '-') {
        if (arg.size() == 2) {
            CurrentArg += 1;
            return false;
        }
        FullArg = arg.substr(2);
        for (TArg& option : Args) {
            if (option.L != FullArg)
                continue;
            if (!option.NeedArgument) {
                ProcessArgument(option);
                CurrentArg += 1;
            } else {
                Param = ProgramArg(CurrentArg + 1);
                ProcessArgument(option);
                // "--port 80" takes the next argument as its value, so both are consumed.
                CurrentArg += 2;
            }
            return true;
        }
        std::cerr << "Unknown option " << arg << std::endl;
        return false;
    }
    // The short form accepts the value attached or separate: "-p80" sets Param to "80" and
    // advances by one, while "-p 80" advances by two.
    Letter = CharAt(arg, 1);
    for (TArg& option : Args) {
        if (option.S != Letter)
            continue;
        if (!option.NeedArgument) {
            ProcessArgument(option);
            CurrentArg += 1;
        } else if (arg.size() > 2) {
            Param = arg.substr(2);
            ProcessArgument(option);
            CurrentArg += 1;
        } else {
            Param = ProgramArg(CurrentArg + 1);
            ProcessArgument(option);
            CurrentArg += 2;
        }
        return true;
    }
    // Letters listed in shortFlags but not registered are accepted without a target, and a ':'
    // after the letter makes them consume the next argument into Param; ParseArgs passes "", so
    // only direct callers of GetArg reach this.
    size_t at = shortFlags.find(Letter);
    if (Letter != '\0' && at != std::string::npos) {
        if (CharAt(shortFlags, at + 1) == ':') {
            Param = ProgramArg(CurrentArg + 1);
            CurrentArg += 2;
        } else {
            CurrentArg += 1;
        }
        return true;
    }
    std::cerr << "Unknown option -" << Letter << " in " << arg << std::endl;
    return false;
}

// Stops at the end of the arguments, after a "--", or at the first unknown argument.
void ParseArgs() {
    while (GetArg(""))
        ;
}

void ParseArgs(const std::vector<std::string>& argv) {
    SetProgramArgs(argv);
    ParseArgs();
}

void ParseArgs(int argc, const char* const* argv) {
    SetProgramArgs(argc, argv);
    ParseArgs();
}

// Leaves the same state as SetProgramArgs with an empty argv, and no options are registered.
void ClearArgs() {
    Args.clear();
    gProgramArgs.assign(1, "");
    CurrentArg = 1;
    Letter = 0;
    FullArg.clear();
    Param.clear();
}
