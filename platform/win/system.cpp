// Counters, dialogs and child processes.
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "win.h"
#include "xguard.h"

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

// The process groups being watched, where the signal handlers can read them
// (lock-free atomics: safe in a handler). 0 marks a free slot.
constexpr int MAX_GROUPS = 16;
std::atomic<int> gGroups[MAX_GROUPS];

int AddGroup(int group) {
    for (int i = 0; i < MAX_GROUPS; ++i) {
        int expected = 0;
        if (gGroups[i].compare_exchange_strong(expected, group))
            return i;
    }
    return -1;
}

void RemoveGroup(int slot) {
    if (slot >= 0)
        gGroups[slot].store(0);
}

// Whether any process is left in the group; its leader, a child of ours,
// counts until it is reaped.
bool GroupAlive(int group) {
    return kill(-group, 0) == 0 || errno == EPERM;
}

constexpr int END_SIGNALS[] = {SIGTERM, SIGINT};
struct sigaction gPrevious[2];

// Ends every watched group: TERM, a short wait for them to go, then KILL.
// Only async-signal-safe calls (kill, waitpid, nanosleep): it runs from the
// signal handlers and as the last words of a lost display.
void EndAllGroups() {
    const int savedErrno = errno;
    for (std::atomic<int>& g : gGroups)
        if (const int group = g.load(); group > 0)
            kill(-group, SIGTERM);
    // A short wait for them to go, then the rest is killed.
    for (int wait = 0; wait < 50; ++wait) {
        bool any = false;
        for (std::atomic<int>& g : gGroups) {
            if (const int group = g.load(); group > 0) {
                int status = 0;
                waitpid(group, &status, WNOHANG); // the leader, once it has ended
                any = any || GroupAlive(group);
            }
        }
        if (!any)
            break;
        timespec ts{0, 10000000L};
        nanosleep(&ts, nullptr);
    }
    for (std::atomic<int>& g : gGroups)
        if (const int group = g.exchange(0); group > 0)
            kill(-group, SIGKILL);
    errno = savedErrno;
}

// Only async-signal-safe calls: those of EndAllGroups, sigaction, raise.
void EndGroupsOnSignal(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    EndAllGroups();
    // Then the signal does what it did before.
    const struct sigaction& prev = gPrevious[sig == SIGINT ? 1 : 0];
    if (prev.sa_flags & SA_SIGINFO) {
        prev.sa_sigaction(sig, info, context);
    } else if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
        prev.sa_handler(sig);
    } else {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(sig, &dfl, nullptr);
        raise(sig); // delivered when the handler returns
    }
    errno = savedErrno;
}

void InstallEndSignals() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // A viewer that loses its display ends its commands as Escape would.
    xguard::AddLastWords(&EndAllGroups);
    for (int i = 0; i < 2; ++i) {
        sigaction(END_SIGNALS[i], nullptr, &gPrevious[i]);
        // A signal this process ignores (a job started in the background) ends
        // nothing.
        if (!(gPrevious[i].sa_flags & SA_SIGINFO) && gPrevious[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction sa {};
        sa.sa_sigaction = &EndGroupsOnSignal;
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        for (int other : END_SIGNALS)
            sigaddset(&sa.sa_mask, other);
        sigaction(END_SIGNALS[i], &sa, nullptr);
    }
}

} // namespace

Process::~Process() {
    // A child that already ended is reaped so it leaves no zombie; a running
    // one keeps running (the caller terminates it when it means to).
    if (pid_ > 0 && !reaped_)
        Running();
    Release();
}

Process::Process(Process&& o) noexcept
    : pid_(o.pid_), exitCode_(o.exitCode_), reaped_(o.reaped_), group_(o.group_), slot_(o.slot_),
      stopping_(o.stopping_), killAt_(o.killAt_) {
    o.pid_ = 0;
    o.reaped_ = false;
    o.exitCode_ = -1;
    o.group_ = 0;
    o.slot_ = -1;
    o.stopping_ = false;
}

Process& Process::operator=(Process&& o) noexcept {
    if (this != &o) {
        if (pid_ > 0 && !reaped_)
            Running();
        Release();
        pid_ = o.pid_;
        exitCode_ = o.exitCode_;
        reaped_ = o.reaped_;
        group_ = o.group_;
        slot_ = o.slot_;
        stopping_ = o.stopping_;
        killAt_ = o.killAt_;
        o.pid_ = 0;
        o.reaped_ = false;
        o.exitCode_ = -1;
        o.group_ = 0;
        o.slot_ = -1;
        o.stopping_ = false;
    }
    return *this;
}

void Process::Release() {
    RemoveGroup(slot_);
    slot_ = -1;
    group_ = 0;
    stopping_ = false;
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
    // What is left of a group still being stopped goes now.
    if (group_ > 0 && stopping_)
        kill(-group_, SIGKILL);
    Release();
    InstallEndSignals();
    // The handlers must not run between the start and the group's record; the
    // program itself starts with the mask as it was.
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : END_SIGNALS)
        sigaddset(&block, sig);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setsigmask(&attr, &old);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    std::vector<char*> args = ArgvOf(argv);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &fa, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc == 0) {
        group_ = pid;
        slot_ = AddGroup(pid);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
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
    // Ended by itself: what it left running was meant to stay (an editor that
    // goes to the background, say).
    if (!stopping_)
        Release();
    return false;
}

void Process::Stop(uint32_t graceMs) {
    Running();
    if (group_ <= 0)
        return;
    if (!stopping_) {
        stopping_ = true;
        killAt_ = GetTickCount() + graceMs;
    }
    kill(-group_, SIGTERM);
}

bool Process::Poll() {
    Running();
    if (!stopping_)
        return false;
    if (!GroupAlive(group_)) {
        Running();
        Release();
        return false;
    }
    if (static_cast<int32_t>(GetTickCount() - killAt_) >= 0) {
        kill(-group_, SIGKILL);
        // Gone as soon as the kernel has it; the leader is reaped by Running.
        Running();
        Release();
        return false;
    }
    return true;
}

void Process::Terminate(uint32_t timeoutMs) {
    Stop(timeoutMs);
    while (Poll())
        Sleep(5);
    if (pid_ > 0 && !reaped_) {
        // Killed with its group: wait for it, so its status is known.
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        exitCode_ = StatusToCode(status);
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
