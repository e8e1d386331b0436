// Starts http_server.py on 127.0.0.1 for a test and stops it afterwards.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern char** environ;

class LoopbackServer {
public:
    // Spawns python3 with the script. Its stdin is the read end of one pipe and its stdout the
    // write end of another, and the parent keeps the other two ends. Url stays empty when the
    // pipes, the spawn or reading a decimal port fails, so a test can check it before use.
    explicit LoopbackServer(const std::string& script) {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&fa, fromChild[1], 1);
        posix_spawn_file_actions_addclose(&fa, toChild[1]);
        posix_spawn_file_actions_addclose(&fa, fromChild[0]);
        const char* argv[] = {"python3", script.c_str(), nullptr};
        // posix_spawnp searches PATH for python3. On failure pid_ is set back to -1, so the
        // destructor does not wait for a child.
        if (posix_spawnp(&pid_, "python3", &fa, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        stdin_ = toChild[1];
        // fscanf blocks until the script prints its port or closes its output. Only the first
        // number is read before this end is closed.
        FILE* out = ::fdopen(fromChild[0], "r");
        int port = 0;
        if (out && std::fscanf(out, "%d", &port) == 1)
            url_ = "http://127.0.0.1:" + std::to_string(port);
        if (out)
            std::fclose(out);
    }
    ~LoopbackServer() {
        if (stdin_ >= 0)
            ::close(stdin_); // the server ends when its input closes
        // The wait comes after stdin_ is closed, so the child is reaped once it exits.
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    const std::string& Url() const { return url_; }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    std::string url_;
};
