// Locales compiled from the system's locale sources into a scratch folder and
// found through LOCPATH, so a test of locale-dependent text does not depend
// on which locales the machine has generated.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "temp_dir.h"

struct CompiledLocales {
    TempDir dir;
    bool compiled = true;

    // Each source (e.g. "de_DE") becomes the locale "<source>.UTF-8"; then
    // LOCPATH points at them until this object ends. compiled is false when
    // localedef or a source is missing.
    explicit CompiledLocales(std::initializer_list<const char*> sources) {
        for (const char* source : sources)
            compiled = compiled && Compile(source);
        ::setenv("LOCPATH", dir.path.c_str(), 1);
    }
    ~CompiledLocales() { ::unsetenv("LOCPATH"); }
    CompiledLocales(const CompiledLocales&) = delete;
    CompiledLocales& operator=(const CompiledLocales&) = delete;

private:
    bool Compile(const std::string& source) {
        const std::string out = dir / (source + ".UTF-8");
        const char* argv[] = {"localedef", "-i",        source.c_str(), "-f",
                              "UTF-8",     out.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) !=
            0)
            return false;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};
