// Counters, dialogs and child processes.
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "win.h"

extern char** environ;

namespace win {

namespace detail {
bool EnsureVideo(std::string* error);
}

// ---------------------------------------------------------------------------
// Time

namespace {

uint64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// The high-resolution counter starts with the process (at its first use), so
// millisecond times made from it stay small and positive for weeks whatever
// the machine's uptime.
uint64_t MonotonicNs() {
    static const uint64_t start = NowNs();
    return NowNs() - start;
}

} // namespace

uint32_t GetTickCount() {
    // Since boot, as on Windows: code that starts a "last time" at 0 sees a
    // second gone by at its first look.
    return static_cast<uint32_t>(NowNs() / 1000000ull);
}

// 100 ns counts, as current Windows versions report them: counter * 1000 stays
// far from overflowing.
uint64_t QueryPerformanceCounter() {
    return MonotonicNs() / 100ull;
}
uint64_t QueryPerformanceFrequency() {
    return 10000000ull;
}

void Sleep(uint32_t ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// ---------------------------------------------------------------------------
// Message box

void MessageBox(const std::string& title, const std::string& text, MessageBoxKind kind) {
    Uint32 flags = kind == MessageBoxKind::Error     ? SDL_MESSAGEBOX_ERROR
                   : kind == MessageBoxKind::Warning ? SDL_MESSAGEBOX_WARNING
                                                     : SDL_MESSAGEBOX_INFORMATION;
    if (detail::EnsureVideo(nullptr) &&
        SDL_ShowSimpleMessageBox(flags, title.c_str(), text.c_str(), nullptr) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

// ---------------------------------------------------------------------------
// Processes

namespace {

std::vector<char*> ArgvOf(const std::vector<std::string>& args) {
    std::vector<char*> v;
    v.reserve(args.size() + 1);
    for (const std::string& a : args)
        v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    return v;
}

int StatusToCode(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

Process::~Process() {
    // A child that already ended is reaped so it leaves no zombie; a running
    // one keeps running (the caller terminates it when it means to).
    if (pid_ > 0 && !reaped_)
        Running();
}

Process::Process(Process&& o) noexcept : pid_(o.pid_), exitCode_(o.exitCode_), reaped_(o.reaped_) {
    o.pid_ = 0;
    o.reaped_ = false;
    o.exitCode_ = -1;
}

Process& Process::operator=(Process&& o) noexcept {
    if (this != &o) {
        if (pid_ > 0 && !reaped_)
            Running();
        pid_ = o.pid_;
        exitCode_ = o.exitCode_;
        reaped_ = o.reaped_;
        o.pid_ = 0;
        o.reaped_ = false;
        o.exitCode_ = -1;
    }
    return *this;
}

bool Process::Start(const std::vector<std::string>& argv, const std::string& cwd,
                    std::string* error) {
    if (pid_ > 0 && !reaped_ && Running()) {
        if (error)
            *error = "a process is already running";
        return false;
    }
    if (argv.empty() || argv[0].empty()) {
        if (error)
            *error = "no program given";
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    std::vector<char*> args = ArgvOf(argv);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        if (error)
            *error = std::string(argv[0]) + ": " + std::strerror(rc);
        pid_ = 0;
        return false;
    }
    pid_ = pid;
    reaped_ = false;
    exitCode_ = -1;
    return true;
}

bool Process::Running() {
    if (pid_ <= 0 || reaped_)
        return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0)
        return true;
    reaped_ = true;
    exitCode_ = r == pid_ ? StatusToCode(status) : -1;
    return false;
}

void Process::Terminate(uint32_t timeoutMs) {
    if (!Running())
        return;
    kill(pid_, SIGTERM);
    const uint32_t start = GetTickCount();
    while (Running()) {
        if (GetTickCount() - start >= timeoutMs) {
            kill(pid_, SIGKILL);
            int status = 0;
            if (waitpid(pid_, &status, 0) == pid_)
                exitCode_ = StatusToCode(status);
            reaped_ = true;
            return;
        }
        Sleep(5);
    }
}

// ---------------------------------------------------------------------------
// Open-file dialog

namespace {

bool OnPath(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string p(path);
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos)
            end = p.size();
        std::string dir = p.substr(start, end - start);
        if (dir.empty())
            dir = ".";
        if (access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

bool OpenFileDialog(const std::string& title, const std::vector<FileFilter>& filters,
                    std::string& path) {
    if (!OnPath("zenity"))
        return false;
    std::vector<std::string> argv = {"zenity", "--file-selection", "--title=" + title};
    for (const FileFilter& f : filters) {
        std::string arg = "--file-filter=" + f.name + " |";
        for (const std::string& pat : f.patterns)
            arg += " " + pat;
        argv.push_back(arg);
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    std::vector<char*> args = ArgvOf(argv);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "zenity", &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    if (out.empty())
        return false;
    path = out;
    return true;
}

} // namespace win
