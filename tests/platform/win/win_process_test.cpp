// Child processes and what they start: each program runs in a process group of
// its own, which a stop ends whole without blocking the caller, and which a
// SIGTERM or SIGINT ending this process ends too.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "win.h"
#include "xguard.h"

namespace {

// A shell that starts a sleeping child, writes the child's pid to a file and
// waits for it; with ignoreTerm both ignore SIGTERM.
std::vector<std::string> ParentAndChild(const std::string& pidFile, bool ignoreTerm) {
    return {"sh", "-c",
            std::string(ignoreTerm ? "trap '' TERM; " : "") +
                "sleep 300 & echo $! > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"; wait",
            pidFile};
}

struct ProcessFixture : ::testing::Test {
    std::string pidFile;
    void SetUp() override {
        pidFile = ::testing::TempDir() + "/win_process_child." + std::to_string(getpid());
        std::remove(pidFile.c_str());
    }
    void TearDown() override { std::remove(pidFile.c_str()); }

    // The child's pid, once the shell has written it.
    int ChildPid() {
        for (;;) {
            std::ifstream in(pidFile);
            int pid = 0;
            if (in >> pid)
                return pid;
            win::Sleep(5);
        }
    }
};

// Gone: no such process, or only its zombie left for its new parent to reap.
bool Gone(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    return text.substr(text.rfind(')') + 2, 1) == "Z";
}

void WaitGone(int pid) {
    while (!Gone(pid))
        win::Sleep(5);
}

TEST_F(ProcessFixture, TheProgramLeadsAGroupOfItsOwn) {
    win::Process p;
    ASSERT_TRUE(p.Start(ParentAndChild(pidFile, false)));
    const int child = ChildPid();
    EXPECT_EQ(getpgid(p.Pid()), p.Pid());
    EXPECT_EQ(getpgid(child), p.Pid());
    EXPECT_NE(getpgid(0), p.Pid());
    p.Terminate(2000);
    EXPECT_EQ(p.ExitCode(), 128 + SIGTERM);
    WaitGone(child);
}

TEST_F(ProcessFixture, AStopNeverWaitsAndEndsTheGroupThatIgnoresTerm) {
    win::Process p;
    ASSERT_TRUE(p.Start(ParentAndChild(pidFile, true)));
    const int child = ChildPid();
    p.Stop(50);
    // Returned at once: both still there, the stop under way.
    EXPECT_TRUE(p.Stopping());
    EXPECT_TRUE(p.Running());
    EXPECT_FALSE(Gone(child));
    int polls = 0;
    while (p.Poll())
        ++polls, win::Sleep(5);
    EXPECT_GT(polls, 0);
    EXPECT_FALSE(p.Stopping());
    WaitGone(child);
    while (p.Running())
        win::Sleep(5);
    EXPECT_EQ(p.ExitCode(), 128 + SIGKILL);
}

TEST_F(ProcessFixture, AStartDuringAStopEndsWhatIsLeftOfTheOldGroup) {
    win::Process p;
    ASSERT_TRUE(p.Start(ParentAndChild(pidFile, true)));
    const int child = ChildPid();
    p.Stop(60000);
    ASSERT_TRUE(p.Running());
    // A new start refuses while the program runs; once it has gone, the group's
    // remains are killed by the next start.
    EXPECT_FALSE(p.Start({"true"}));
    kill(p.Pid(), SIGKILL);
    while (p.Running())
        win::Sleep(5);
    EXPECT_FALSE(Gone(child));
    ASSERT_TRUE(p.Start({"true"}));
    WaitGone(child);
    while (p.Running())
        win::Sleep(5);
    EXPECT_EQ(p.ExitCode(), 0);
}

TEST_F(ProcessFixture, WhatAProgramLeavesWhenItEndsByItselfStays) {
    // Programs that put themselves in the background end at once, leaving the
    // real work to a child: that child is not ended with the viewer.
    win::Process p;
    ASSERT_TRUE(
        p.Start({"sh", "-c", "sleep 300 & echo $! > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"", pidFile}));
    const int child = ChildPid();
    while (p.Running())
        win::Sleep(5);
    p.Terminate(100);
    EXPECT_FALSE(p.Poll());
    EXPECT_FALSE(Gone(child));
    kill(child, SIGKILL);
    WaitGone(child);
}

TEST_F(ProcessFixture, ASignalThatEndsThisProcessEndsTheGroupToo) {
    for (int sig : {SIGTERM, SIGINT}) {
        std::remove(pidFile.c_str());
        // This process, played by a forked copy that starts the group and waits.
        const pid_t viewer = fork();
        ASSERT_GE(viewer, 0);
        if (viewer == 0) {
            win::Process p;
            if (!p.Start(ParentAndChild(pidFile, true)))
                _exit(3);
            for (;;)
                pause();
        }
        const int child = ChildPid();
        const int shell = getpgid(child);
        ASSERT_GT(shell, 0);
        kill(viewer, sig);
        int status = 0;
        ASSERT_EQ(waitpid(viewer, &status, 0), viewer);
        // Ended by the signal itself, as without the handler.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        WaitGone(child);
        WaitGone(shell);
    }
}

// A viewer that loses its display ends through the display guard, not a
// signal: its commands go with it all the same.
TEST_F(ProcessFixture, ALostDisplayEndsTheGroupToo) {
    const pid_t viewer = fork();
    ASSERT_GE(viewer, 0);
    if (viewer == 0) {
        win::Process p;
        if (!p.Start(ParentAndChild(pidFile, true)))
            _exit(3);
        while (!p.Running())
            win::Sleep(5);
        std::ifstream wait;
        for (;;) { // the child's pid written: the group is whole
            wait.open(pidFile);
            if (wait.is_open())
                break;
            win::Sleep(5);
        }
        xguard::ConnectionLost();
    }
    const int child = ChildPid();
    const int shell = getpgid(child);
    int status = 0;
    ASSERT_EQ(waitpid(viewer, &status, 0), viewer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    WaitGone(child);
    if (shell > 0)
        WaitGone(shell);
}

} // namespace
