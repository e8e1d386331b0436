// The display guard without a display: the end it makes of a lost X
// connection (one line, exit code 1, last words first, standard output
// flushed), and the choice of SDL's video drivers that keeps the Wayland
// library's own complaint off standard error.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "xguard.h"
#include "xguard_sdl.h"

namespace {

const char* const kLost = "Error: the connection to the display was lost\n";

struct Outcome {
    int exitCode = -1; // -1: did not exit by itself
    std::string out, err;
};

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs body in a child process whose standard output and error go to files.
Outcome RunChild(void (*body)()) {
    const std::string out = ::testing::TempDir() + "/xguard_test.out";
    const std::string err = ::testing::TempDir() + "/xguard_test.err";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0)
            _exit(90);
        dup2(o, 1);
        dup2(e, 2);
        // A file: standard output is fully buffered, as in a test run.
        setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
        body();
        _exit(91); // the body was to end the process
    }
    Outcome r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        r.exitCode = WEXITSTATUS(status);
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

// Xlib's connection handler as the guard left it.
XIOErrorHandler InstalledHandler() {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib)
        return nullptr;
    auto set =
        reinterpret_cast<XIOErrorHandler (*)(XIOErrorHandler)>(dlsym(xlib, "XSetIOErrorHandler"));
    XIOErrorHandler current = set(nullptr);
    set(current);
    return current;
}

void SayLastWords() {
    std::printf("last words\n");
}

void SayLastWordsAndFailAgain() {
    std::printf("last words\n");
    xguard::ConnectionLost();
}

TEST(XGuard, ALostConnectionEndsWithOneLineAfterTheLastWords) {
    struct Case {
        const char* name;
        void (*body)();
        const char* out;
    };
    const Case cases[] = {
        // Xlib calls the handler: buffered output is kept, the last words
        // come before the report.
        {"through Xlib",
         [] {
             if (!xguard::Install())
                 _exit(92);
             xguard::SetLastWords(&SayLastWords);
             std::printf("0000000030 G OEngine.Update\n0000000030 G OEngine.Update done\n");
             XIOErrorHandler handler = InstalledHandler();
             if (!handler)
                 _exit(93);
             handler(nullptr);
         },
         "0000000030 G OEngine.Update\n0000000030 G OEngine.Update done\nlast words\n"},
        {"without last words",
         [] {
             std::printf("buffered");
             xguard::ConnectionLost();
         },
         "buffered"},
        {"cleared last words",
         [] {
             xguard::SetLastWords(&SayLastWords);
             xguard::SetLastWords(nullptr);
             xguard::ConnectionLost();
         },
         ""},
        // The last words meet the dead connection again: still one report.
        {"again from the last words",
         [] {
             xguard::SetLastWords(&SayLastWordsAndFailAgain);
             xguard::ConnectionLost();
         },
         "last words\n"},
        // Two threads meet it at once: one report, one set of last words.
        {"two threads",
         [] {
             xguard::SetLastWords(&SayLastWords);
             std::thread other([] { xguard::ConnectionLost(); });
             xguard::ConnectionLost();
         },
         "last words\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = RunChild(c.body);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, kLost);
        EXPECT_EQ(r.out, c.out);
    }
}

// Sets (or with nullptr unsets) environment variables, restored at the end.
class ScopedEnv {
public:
    void Set(const char* name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(XGuard, WaylandIsReachableOnlyWithASocketOrAnAbsolutePath) {
    struct Case {
        const char* socket;
        const char* display;
        const char* runtimeDir;
        bool reachable;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false},
        {nullptr, nullptr, "", false},
        {nullptr, nullptr, "run/user/1000", false},
        {nullptr, "wayland-1", nullptr, false},
        {nullptr, nullptr, "/run/user/1000", true},
        {nullptr, "wayland-1", "/run/user/1000", true},
        {nullptr, "/tmp/w/wayland-0", nullptr, true},
        {"5", nullptr, nullptr, true},
        {"", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.socket ? c.socket : "-") + " " + (c.display ? c.display : "-") +
                     " " + (c.runtimeDir ? c.runtimeDir : "-"));
        ScopedEnv env;
        env.Set("WAYLAND_SOCKET", c.socket);
        env.Set("WAYLAND_DISPLAY", c.display);
        env.Set("XDG_RUNTIME_DIR", c.runtimeDir);
        EXPECT_EQ(xguard::WaylandReachable(), c.reachable);
    }
}

TEST(XGuard, SdlLeavesOutOnlyAWaylandItCannotReach) {
    struct Case {
        const char* runtimeDir;
        const char* asked; // SDL_VIDEODRIVER
        bool waylandLeftOut;
    };
    const Case cases[] = {
        {nullptr, nullptr, true},
        {"relative", nullptr, true},
        {"/run/user/1000", nullptr, false},
        // The user's own choice stands.
        {nullptr, "wayland", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.runtimeDir ? c.runtimeDir : "-") + " " +
                     (c.asked ? c.asked : "-"));
        SDL_ClearHints();
        {
            ScopedEnv env;
            env.Set("WAYLAND_SOCKET", nullptr);
            env.Set("WAYLAND_DISPLAY", nullptr);
            env.Set("XDG_RUNTIME_DIR", c.runtimeDir);
            env.Set("SDL_VIDEODRIVER", c.asked);
            xguard::PrepareSdlVideo();
        }
        // With the environment as it was, only a hint set here is left.
        ScopedEnv env;
        env.Set("SDL_VIDEODRIVER", nullptr);
        const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if (!c.waylandLeftOut) {
            EXPECT_EQ(hint, nullptr);
            continue;
        }
        ASSERT_NE(hint, nullptr);
        const std::string drivers = std::string(",") + hint + ",";
        EXPECT_EQ(drivers.find(",wayland,"), std::string::npos) << hint;
        // Every other driver SDL has stays, in SDL's order.
        std::string others = ",";
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
            if (std::string(SDL_GetVideoDriver(i)) != "wayland")
                others += std::string(SDL_GetVideoDriver(i)) + ",";
        EXPECT_EQ(drivers, others);
        EXPECT_NE(drivers.find(",x11,"), std::string::npos) << hint;
    }
    SDL_ClearHints();
}

} // namespace
