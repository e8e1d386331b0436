// Runs an operation in a child process and collects what it writes. An
// operation that hangs (an open of a FIFO waits for a writer for ever) is
// killed at a deadline that only a hang reaches, so the test fails instead of
// hanging; nothing depends on how fast the child is.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

struct ChildRun {
    bool hung = false;  // still running at the deadline, then killed
    int exitCode = -1;  // when it exited
    int signal = 0;     // when a signal ended it
    std::string output; // its standard output and error, as written
};

// body runs in the child with its standard output and error sent to the
// parent; the child then exits with 0 unless body ended it otherwise.
inline ChildRun RunInChild(const std::function<void()>& body,
                           std::chrono::seconds deadline = std::chrono::seconds(60)) {
    ChildRun run;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        run.output = "(no pipe)";
        return run;
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        body();
        std::fflush(nullptr);
        ::_exit(0);
    }
    ::close(fds[1]);
    const auto end = std::chrono::steady_clock::now() + deadline;
    auto left = [&] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
        return ms > 0 ? int(ms) : 0;
    };
    // The output until the child (and so the pipe) ends...
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, left());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            run.hung = true;
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        run.output.append(buffer, size_t(n));
    }
    ::close(fds[0]);
    // ...then its end, within the same deadline.
    int status = 0;
    while (!run.hung) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            run.hung = true;
            break;
        }
        if (left() == 0)
            run.hung = true;
        else
            ::usleep(1000);
    }
    if (run.hung) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return run;
    }
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    return run;
}
