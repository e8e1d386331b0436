#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>

#include <string>
#include <thread>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "console.h"

using console::AnsiEncoder;
using console::Terminal;

namespace {

TEST(Ansi, ColoursOfTheConsoleAttributes) {
    struct Case {
        console::Attr attr;
        const char* sgr;
    };
    const Case cases[] = {
        {2, "\x1b[32;49m"},  {10, "\x1b[92;49m"}, {11, "\x1b[96;49m"},   {12, "\x1b[91;49m"},
        {14, "\x1b[93;49m"}, {15, "\x1b[97;49m"}, {7, "\x1b[37;49m"},    {1, "\x1b[34;49m"},
        {4, "\x1b[31;49m"},  {0, "\x1b[30;49m"},  {0x1F, "\x1b[97;44m"}, {0xC0, "\x1b[30;101m"},
    };
    for (const Case& c : cases) {
        AnsiEncoder e;
        e.color(c.attr);
        e.text("x");
        EXPECT_EQ(e.out(), std::string(c.sgr) + "x") << c.attr;
    }
}

TEST(Ansi, SendsOnlyWhatChanged) {
    AnsiEncoder e;
    e.moveTo(5, 13);
    e.color(14);
    e.text("H");
    e.moveTo(6, 13); // the cursor is already there
    e.color(14);
    e.text("ab");
    e.color(10);
    e.color(0x1A);
    e.moveTo(-1, 19); // refused
    e.moveTo(3, -1);
    e.text("\n");
    e.moveTo(0, 14);
    e.moveTo(25, 17);
    // Colours asked for and replaced before anything shows them cost nothing,
    // nor does one for a line end.
    EXPECT_EQ(e.out(), "\x1b[14;6H\x1b[93;49mHab\n\x1b[18;26H");
    e.text("-");
    EXPECT_EQ(e.out(), "\x1b[14;6H\x1b[93;49mHab\n\x1b[18;26H\x1b[92;44m-");

    e.out().clear();
    e.clearScreen();
    e.moveTo(0, 0);
    e.text("\t");
    e.moveTo(8, 0);
    e.forget();
    e.moveTo(8, 0);
    e.color(10);
    e.text("|");
    EXPECT_EQ(e.out(), "\x1b[H\x1b[2J\t\x1b[1;9H\x1b[92;49m|");
}

TEST(Ansi, ABlankTakesOnlyTheBackground) {
    struct Case {
        const char* what;
        console::Attr before, blank;
        const char* out; // after the first "|"
    };
    const Case cases[] = {
        {"same background: no colour at all", 10, 15, " "},
        {"another background: only that", 10, 0x1F, "\x1b[44m "},
    };
    for (const Case& c : cases) {
        AnsiEncoder e;
        e.color(c.before);
        e.text("|");
        e.out().clear();
        e.color(c.blank);
        e.text(" ");
        EXPECT_EQ(e.out(), c.out) << c.what;
    }
    // A drop falling one row: the emptied cell and the new one, 16 bytes.
    AnsiEncoder e;
    e.moveTo(10, 3);
    e.color(10);
    e.text("|");
    e.out().clear();
    e.moveTo(10, 3);
    e.color(15);
    e.text(" ");
    e.moveTo(10, 4);
    e.color(10);
    e.text("|");
    EXPECT_EQ(e.out(), "\x1b[4;11H \x1b[5;11H|");
    // The blank's own foreground is sent once a glyph needs it.
    e.color(15);
    e.text(" H");
    EXPECT_EQ(e.out(), "\x1b[4;11H \x1b[5;11H| \x1b[97mH");
}

TEST(Ansi, StopsTrackingAtTheRightEdgeAndOnUnknownBytes) {
    AnsiEncoder e;
    e.setWidth(4);
    e.moveTo(2, 0);
    e.text("ab");
    e.moveTo(4, 0);
    e.moveTo(0, 1);
    e.text("\x1b");
    e.moveTo(1, 1);
    EXPECT_EQ(e.out(), "\x1b[1;3Hab\x1b[1;5H\x1b[2;1H\x1b\x1b[2;2H");
}

// A terminal over pipes: keys written to one end, the picture read from the other.
class Pipes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        fcntl(out[0], F_SETFL, O_NONBLOCK);
    }
    void TearDown() override {
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0)
                close(fd);
    }
    void type(const std::string& s) {
        ASSERT_EQ(::write(in[1], s.data(), s.size()), ssize_t(s.size()));
    }
    void endInput() {
        close(in[1]);
        in[1] = -1;
    }
    std::string screen() {
        std::string s;
        char buf[512];
        ssize_t n;
        while ((n = ::read(out[0], buf, sizeof buf)) > 0)
            s.append(buf, size_t(n));
        return s;
    }
    int in[2], out[2];
};

TEST_F(Pipes, KeysArePolledAndTakenInOrder) {
    Terminal t(in[0], out[1]);
    EXPECT_FALSE(t.kbhit());
    type("zx,");
    EXPECT_TRUE(t.kbhit());
    EXPECT_TRUE(t.kbhit());
    EXPECT_EQ(t.getch(), 'z');
    EXPECT_EQ(t.getch(), 'x');
    EXPECT_TRUE(t.kbhit());
    EXPECT_EQ(t.getch(), ',');
    EXPECT_FALSE(t.kbhit());
    EXPECT_FALSE(t.inputEnded());
    endInput();
    EXPECT_FALSE(t.kbhit()) << "ended input is not a key";
    EXPECT_TRUE(t.inputEnded());
    EXPECT_EQ(t.getch(), -1);
}

TEST_F(Pipes, WordsComeOneAtATime) {
    Terminal t(in[0], out[1]);
    type("  ann bo\n\ncarl\n");
    EXPECT_EQ(t.readWord(), "ann");
    EXPECT_EQ(t.readWord(), "bo");
    EXPECT_EQ(t.readWord(), "carl");
    type("x");
    EXPECT_TRUE(t.kbhit());
    type("yz tail\n");
    EXPECT_EQ(t.readWord(), "xyz") << "a key already polled starts the word";
    t.discardInput();
    type("dan");
    endInput();
    EXPECT_EQ(t.readWord(), "dan") << "the rest of the old line was dropped";
    EXPECT_EQ(t.readWord(), "");
}

// Arrows, function keys, Alt combinations and control characters typed at
// the prompt leave the word as its text; a line of nothing else is no word.
TEST_F(Pipes, KeysThatAreNotTextStayOutOfWords) {
    Terminal t(in[0], out[1]);
    type("an\x1b[Dn \x1bOP\x1b[1;5Cbo\x01\x7f\n"
         "\x1b[A\x1b[15~\n"
         "\x1b"
         "xcarl\x1b\n");
    EXPECT_EQ(t.readWord(), "ann");
    EXPECT_EQ(t.readWord(), "bo");
    EXPECT_EQ(t.readWord(), "carl");
    // A sequence split between two reads (the first read takes 256 bytes).
    type(std::string(255, 'd') + "\x1b[A" + "e\n");
    EXPECT_EQ(t.readWord(), std::string(255, 'd') + "e");
    // Text from 128 up is text.
    type("\xc1\xee\xf0\n");
    EXPECT_EQ(t.readWord(), "\xc1\xee\xf0");
}

TEST_F(Pipes, OutputClearAndBeep) {
    Terminal t(in[0], out[1]);
    t.gotoXY(2, 1);
    t.setColor(12);
    t.put('+');
    EXPECT_EQ(screen(), "") << "nothing goes out before a flush";
    t.flush();
    EXPECT_EQ(screen(), "\x1b[2;3H\x1b[91;49m+");
    t.clear();
    t.beep(1000, 1);
    EXPECT_EQ(screen(), "\x1b[H\x1b[2J\a");
    t.setBeepSound(false);
    t.beep(1000, 1);
    EXPECT_EQ(screen(), "");
    EXPECT_EQ(t.bytesWritten(), 23u);
}

TEST(Clock, RunsForward) {
    uint64_t a = console::nowMs();
    console::sleepMs(2);
    EXPECT_GT(console::nowMs(), a);
}

// The terminal modes are undone on the way out, also when Ctrl-C ends the
// program, and the exit note follows on standard error once.
TEST(Tty, ModesAreRestoredOnExitAndOnSignals) {
    const std::string note = "Error: one\nError: two\n";
    // 1: Ctrl-C, 2: exit(), 3: kill, 4: the terminal's end
    for (int how : {1, 2, 3, 4}) {
        SCOPED_TRACE(how);
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios before{};
        ASSERT_EQ(tcgetattr(slave, &before), 0);
        ASSERT_TRUE(before.c_lflag & ECHO);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(master);
            close(ready[0]);
            dup2(slave, 2);
            {
                Terminal t(slave, slave);
                t.setExitNote("Error: replaced\n");
                t.setExitNote(note);
                termios now{};
                tcgetattr(slave, &now);
                char ok = (now.c_lflag & (ICANON | ECHO)) == 0 && (now.c_lflag & ISIG) ? 'y' : 'n';
                (void)!::write(ready[1], &ok, 1);
                if (how == 1)
                    raise(SIGINT);
                if (how == 3)
                    raise(SIGTERM);
                if (how == 2)
                    std::exit(3);
            }
            std::exit(3);
        }
        close(ready[1]);
        char ok = 0;
        ASSERT_EQ(::read(ready[0], &ok, 1), 1);
        EXPECT_EQ(ok, 'y') << "raw while running, signals still on";
        int status = 0;
        // Drain the picture so the child never blocks on a full pty.
        std::string shown;
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buf[256];
                ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0) {
                    shown.append(buf, size_t(n));
                    continue;
                }
            }
            if (waitpid(pid, &status, WNOHANG) == pid)
                break;
        }
        termios after{};
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        if (how == 1) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
        } else if (how == 2 || how == 4) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        }
        EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO));
        EXPECT_NE(shown.find("\x1b[?1049h"), std::string::npos);
        // The pty turns each line end into CR LF.
        EXPECT_TRUE(shown.ends_with("\x1b[?1049lError: one\r\nError: two\r\n")) << shown;
        close(ready[0]);
        close(master);
        close(slave);
    }
}

TEST(Tty, DestructorRestoresAndLineInputEchoes) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    tcgetattr(slave, &before);
    {
        Terminal t(slave, slave);
        termios raw{};
        tcgetattr(slave, &raw);
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
        ASSERT_EQ(::write(master, "ann\n", 4), 4);
        EXPECT_EQ(t.readWord(), "ann");
        tcgetattr(slave, &raw);
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u) << "back to keys after the word";
    }
    termios after{};
    tcgetattr(slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    close(master);
    close(slave);
}

// Waits until the terminal is in line mode (the word is being read), then types.
void typeWhenReading(int master, int slave, const std::string& keys) {
    for (;;) {
        termios now{};
        tcgetattr(slave, &now);
        if (now.c_lflag & ICANON)
            break;
        sched_yield();
    }
    ASSERT_EQ(::write(master, keys.data(), keys.size()), ssize_t(keys.size()));
}

TEST(Tty, AnArrowAtThePromptEchoesAsTextAndLeavesTheWord) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        Terminal t(slave, slave);
        std::thread typist([&] { typeWhenReading(master, slave, "an\x1b[An\n"); });
        EXPECT_EQ(t.readWord(), "ann");
        typist.join();
        std::string shown;
        char buf[256];
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0)
                break;
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            shown.append(buf, size_t(n));
        }
        EXPECT_NE(shown.find("an^[[An"), std::string::npos) << "no cursor move in the echo";
    }
    close(master);
    close(slave);
}

TEST(Tty, CtrlDEndsOneReadNotTheInput) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        Terminal t(slave, slave);
        // Ctrl-D alone, Enter alone, then the name: the word is still waited for.
        std::thread typist([&] {
            typeWhenReading(master, slave,
                            "\x04\n\x04"
                            "ann\n");
        });
        EXPECT_EQ(t.readWord(), "ann");
        typist.join();
        EXPECT_FALSE(t.inputEnded());
        // A key after the prompt still arrives: the input did not end.
        ASSERT_EQ(::write(master, "q", 1), 1);
        EXPECT_EQ(t.getch(), 'q');
    }
    close(master);
    close(slave);
}

TEST(Tty, AHungUpTerminalEndsTheInput) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        Terminal t(slave, slave);
        std::thread closer([&] {
            typeWhenReading(master, slave, "");
            close(master);
        });
        EXPECT_EQ(t.readWord(), "");
        closer.join();
        EXPECT_TRUE(t.inputEnded());
    }
    close(slave);
}

TEST(Tty, AResizeAsksForTheWholePictureOnce) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        Terminal t(slave, slave);
        EXPECT_FALSE(t.screenLost());
        t.gotoXY(3, 2);
        t.setColor(10);
        t.put('|');
        t.flush();
        winsize ws{30, 100, 0, 0};
        ioctl(master, TIOCSWINSZ, &ws);
        raise(SIGWINCH);
        EXPECT_TRUE(t.screenLost());
        EXPECT_FALSE(t.screenLost()) << "once per loss";
        // The same cell again: cursor and colour are sent afresh after the clear.
        std::string drained;
        char buf[512];
        pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
        }
        t.gotoXY(3, 2);
        t.setColor(10);
        t.put('|');
        t.flush();
        while (poll(&p, 1, 2000) > 0 && (p.revents & POLLIN)) {
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            drained.append(buf, size_t(n));
            if (drained.find('|') != std::string::npos)
                break;
        }
        EXPECT_EQ(drained, "\x1b[49m\x1b[H\x1b[2J\x1b[3;4H\x1b[92m|");
    }
    close(master);
    close(slave);
}

// Reads the picture until it is as long as what is expected (or stops coming).
std::string& awaitShown(int master, std::string& shown, const std::string& want) {
    const uint64_t end = console::nowMs() + 10000;
    char buf[256];
    while (shown.size() < want.size() && console::nowMs() < end) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0)
            shown.append(buf, size_t(n));
    }
    return shown;
}

// A forked child that is killed if a failed check leaves it waiting.
struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    bool awaitStop() const {
        const uint64_t end = console::nowMs() + 10000;
        while (console::nowMs() < end) {
            int status = 0;
            pid_t r = waitpid(pid, &status, WUNTRACED | WNOHANG);
            if (r != 0)
                return r == pid && WIFSTOPPED(status);
            console::sleepMs(1);
        }
        return false;
    }
    int wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
};

// Ctrl-Z hands the terminal back; once the stop is over the program takes it
// again and must draw its whole picture anew. That holds when a shell stopped
// and continued it, when nobody could stop it (an orphaned process group: the
// kernel discards the stop and no continue follows), and after a stop from
// outside that nobody could catch. At a prompt, line input with echo comes back.
TEST(Tty, TheTerminalIsTakenBackAfterAStop) {
    const std::string enter = "\x1b[?1049h\x1b[H\x1b[2J", leave = "\x1b[0m\x1b[?1049l";
    struct Case {
        const char* what;
        bool jobControl; // in a process group a shell could stop and continue
        int stop;        // as Ctrl-Z sends it, or from outside
        bool atPrompt;   // while a word is read
    };
    const Case cases[] = {
        {"Ctrl-Z without job control", false, SIGTSTP, false},
        {"Ctrl-Z under job control", true, SIGTSTP, false},
        {"stopped and continued from outside", true, SIGSTOP, false},
        {"Ctrl-Z at the prompt without job control", false, SIGTSTP, true},
        {"Ctrl-Z at the prompt under job control", true, SIGTSTP, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios before{};
        ASSERT_EQ(tcgetattr(slave, &before), 0);
        int report[2], go[2];
        ASSERT_EQ(pipe(report), 0);
        ASSERT_EQ(pipe(go), 0);
        Child child;
        const pid_t pid = child.pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A group of its own under the test (which could stop and continue
            // it, as a shell does), or a session of its own, as under tmux.
            if (c.jobControl)
                setpgid(0, 0);
            else
                setsid();
            close(master);
            close(report[0]);
            close(go[1]);
            std::string said;
            {
                Terminal t(slave, slave);
                (void)!::write(report[1], "r", 1);
                std::string word;
                if (c.atPrompt) {
                    word = t.readWord();
                } else {
                    char b = 0;
                    while (::read(go[0], &b, 1) < 0 && errno == EINTR) {
                    }
                }
                termios now{};
                tcgetattr(slave, &now);
                said += (now.c_lflag & (ICANON | ECHO)) == 0 ? "keys " : "lines ";
                said += t.screenLost() ? "lost " : "kept ";
                said += t.screenLost() ? "lost " : "kept ";
                said += word;
            }
            (void)!::write(report[1], said.data(), said.size());
            _exit(0);
        }
        close(report[1]);
        close(go[0]);
        char ready = 0;
        ASSERT_EQ(::read(report[0], &ready, 1), 1);
        if (c.atPrompt)
            typeWhenReading(master, slave, "");

        std::string shown, want = enter;
        ASSERT_EQ(kill(pid, c.stop), 0);
        if (c.stop == SIGTSTP)
            want += leave;
        if (c.jobControl) {
            ASSERT_TRUE(child.awaitStop());
            ASSERT_EQ(awaitShown(master, shown, want), want);
            termios stopped{};
            tcgetattr(slave, &stopped);
            if (c.stop == SIGTSTP) {
                EXPECT_EQ(stopped.c_lflag, before.c_lflag) << "handed back while stopped";
            }
            ASSERT_EQ(kill(pid, SIGCONT), 0);
        }
        // Taken back once; nothing typed is lost after that.
        want += enter;
        EXPECT_EQ(awaitShown(master, shown, want), want);
        if (c.atPrompt) {
            ASSERT_EQ(::write(master, "ann\n", 4), 4);
            want += "ann\r\n"; // the echo
        } else {
            ASSERT_EQ(::write(go[1], "g", 1), 1);
        }
        std::string said;
        char buf[64];
        ssize_t n;
        while ((n = ::read(report[0], buf, sizeof buf)) > 0)
            said.append(buf, size_t(n));
        EXPECT_EQ(said, std::string("keys lost kept ") + (c.atPrompt ? "ann" : ""));
        want += "\x1b[H\x1b[2J" + leave; // the blank the lost picture asked for, then the way out
        EXPECT_EQ(awaitShown(master, shown, want), want);
        const int status = child.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (int fd : {report[0], go[1], master, slave})
            close(fd);
    }
}

} // namespace
