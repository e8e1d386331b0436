// The engine log as a program leaves it: every line, in order and byte for
// byte, after the loop returns, after std::exit in mid-frame and after a
// fatal error in mid-frame (its report on standard error, after the lines).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Quor.h"
#include "temp_dir.h"

extern char** environ;

namespace {

struct Ended {
    int Status = -1;
    std::string Out, Err;
};

Ended RunHost(const std::string& mode, const TempDir& dir) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string host = QUOR_LOG_HOST;
    char* argv[] = {host.data(), const_cast<char*>(mode.c_str()), nullptr};
    pid_t pid = -1;
    Ended ended;
    if (posix_spawn(&pid, host.c_str(), &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        ended.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    ended.Out = ReadText(dir / "out");
    ended.Err = ReadText(dir / "err");
    return ended;
}

// What the host logs: in frame p its update (p >= 1) logs three lines at
// 1000 + 30 (p - 1), then its render one at 1000 + 30 p; up to line 1 of
// frame 25 when it stops there.
std::string Expected(bool stopInFrame25) {
    std::string text;
    auto add = [&](int32_t time, const std::string& message) {
        text += FormatLogLine(time, "G", message) + "\n";
    };
    for (int p = 0; p < 40; ++p) {
        for (int i = 0; p > 0 && i < 3; ++i) {
            std::string message = "step " + std::to_string(p) + " line " + std::to_string(i);
            if (i == 2 && p % 10 == 0)
                message += " " + std::string(6000, char('a' + p % 26));
            add(1000 + 30 * (p - 1), message);
            if (stopInFrame25 && p == 25 && i == 1)
                return text;
        }
        add(1000 + 30 * p, "frame " + std::to_string(p));
    }
    return text;
}

TEST(QuorLogOutput, EveryLineInOrderWhateverEndsTheProgram) {
    const struct {
        const char* Mode;
        int Status;
        bool Stopped;
        const char* Err;
    } cases[] = {
        {"return", 0, false, ""},
        {"exit", 3, true, ""},
        {"fatal", 1, true, "Error: stopped in frame 25\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const Ended ended = RunHost(c.Mode, dir);
        EXPECT_EQ(ended.Status, c.Status) << c.Mode << ": " << ended.Err;
        EXPECT_EQ(ended.Err, c.Err) << c.Mode;
        const std::string expected = Expected(c.Stopped);
        EXPECT_EQ(ended.Out.size(), expected.size()) << c.Mode;
        EXPECT_TRUE(ended.Out == expected) << c.Mode;
    }
    EXPECT_EQ(Expected(false).substr(0, 75), "0000001000 G frame 0\n"
                                             "0000001000 G step 1 line 0\n"
                                             "0000001000 G step 1 line 1\n");
}

} // namespace
