// The display guard without a display: the end it makes of a lost X
// connection (one line, exit code 1, last words first, standard output
// flushed), and the choice of SDL's video drivers that keeps the Wayland
// library's own complaint off standard error.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    int signal = 0;    // the signal that ended it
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
    // Test cases run side by side in processes of their own.
    const std::string base = ::testing::TempDir() + "/xguard_test." + std::to_string(getpid());
    const std::string out = base + ".out", err = base + ".err";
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
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status))
            r.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            r.signal = WTERMSIG(status);
    }
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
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

void SayOtherLastWords() {
    std::printf("other last words\n");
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
             xguard::AddLastWords(&SayLastWords);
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
        // Each layer that owes something says it, in the order they were added.
        {"two layers",
         [] {
             xguard::AddLastWords(&SayLastWords);
             xguard::AddLastWords(&SayOtherLastWords);
             xguard::AddLastWords(&SayLastWords);
             xguard::ConnectionLost();
         },
         "last words\nother last words\n"},
        {"cleared last words",
         [] {
             xguard::AddLastWords(&SayLastWords);
             xguard::RemoveLastWords(&SayLastWords);
             xguard::ConnectionLost();
         },
         ""},
        // The last words meet the dead connection again: still one report.
        {"again from the last words",
         [] {
             xguard::AddLastWords(&SayLastWordsAndFailAgain);
             xguard::ConnectionLost();
         },
         "last words\n"},
        // Two threads meet it at once: one report, one set of last words.
        {"two threads",
         [] {
             xguard::AddLastWords(&SayLastWords);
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

// Writes to fd, whose other end is gone, and says how the write failed.
void WriteToClosed(int fd) {
    if (write(fd, "x", 1) < 0)
        std::printf("%s\n", errno == EPIPE ? "EPIPE" : "other error");
    std::fflush(stdout);
    _exit(0);
}

TEST(XGuard, ABrokenPipeToTheDisplayIsLeftToXlib) {
    struct Case {
        const char* name;
        void (*body)();
        int signal;
        const char* out;
    };
    const Case cases[] = {
        // A connection to an X server's socket that the server closed: the
        // write fails, and Xlib's connection handler can report it.
        {"the X server's socket",
         [] {
             xguard::Install();
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             const int n = std::snprintf(addr.sun_path + 1, sizeof addr.sun_path - 1,
                                         "/tmp/.X11-unix/Xguard-test-%d", int(getpid()));
             const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n);
             int server = socket(AF_UNIX, SOCK_STREAM, 0);
             int client = socket(AF_UNIX, SOCK_STREAM, 0);
             if (bind(server, reinterpret_cast<sockaddr*>(&addr), length) != 0 ||
                 listen(server, 1) != 0 ||
                 connect(client, reinterpret_cast<sockaddr*>(&addr), length) != 0)
                 _exit(94);
             close(accept(server, nullptr, nullptr));
             close(server);
             WriteToClosed(client);
         },
         0, "EPIPE\n"},
        // Any other broken pipe ends the program as it always did.
        {"a pipe",
         [] {
             xguard::Install();
             int fds[2];
             if (pipe(fds) != 0)
                 _exit(94);
             close(fds[0]);
             WriteToClosed(fds[1]);
         },
         SIGPIPE, ""},
        {"another socket",
         [] {
             xguard::Install();
             int fds[2];
             if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
                 _exit(94);
             close(fds[0]);
             WriteToClosed(fds[1]);
         },
         SIGPIPE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = RunChild(c.body);
        EXPECT_EQ(r.signal, c.signal);
        EXPECT_EQ(r.exitCode, c.signal ? -1 : 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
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
