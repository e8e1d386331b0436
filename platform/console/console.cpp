#include "console.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace console {

uint64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

void sleepMs(int ms) {
    if (ms <= 0)
        return;
    timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// ---------------------------------------------------------------------------
// ANSI encoding

// Win32 orders the colour bits blue, green, red; ANSI orders them red, green, blue.
static int ansiIndex(int bits) {
    return ((bits & 4) ? 1 : 0) | (bits & 2) | ((bits & 1) ? 4 : 0);
}

int ansiForeground(Attr attr) {
    return ((attr & 8) ? 90 : 30) + ansiIndex(attr & 7);
}

int ansiBackground(Attr attr) {
    int bg = (attr >> 4) & 15;
    if (bg == 0)
        return 49; // the console's black: leave the terminal's own background
    return ((bg & 8) ? 100 : 40) + ansiIndex(bg & 7);
}

void AnsiEncoder::moveTo(int column, int row) {
    if (column < 0 || row < 0)
        return;
    if (cursorKnown_ && x_ == column && y_ == row)
        return;
    out_ += "\x1b[";
    out_ += std::to_string(row + 1);
    out_ += ';';
    out_ += std::to_string(column + 1);
    out_ += 'H';
    cursorKnown_ = true;
    x_ = column;
    y_ = row;
}

void AnsiEncoder::color(Attr attr) {
    // Sent with the next character that shows it: a blank shows only the
    // background, line ends and bells show nothing.
    wantFg_ = ansiForeground(attr);
    wantBg_ = ansiBackground(attr);
    wanted_ = true;
}

void AnsiEncoder::sendColor(bool foreground) {
    if (!wanted_)
        return;
    bool sendFg = foreground && (!fgKnown_ || wantFg_ != fg_);
    bool sendBg = !bgKnown_ || wantBg_ != bg_;
    if (!sendFg && !sendBg)
        return;
    out_ += "\x1b[";
    if (sendFg)
        out_ += std::to_string(wantFg_);
    if (sendFg && sendBg)
        out_ += ';';
    if (sendBg)
        out_ += std::to_string(wantBg_);
    out_ += 'm';
    if (sendFg) {
        fgKnown_ = true;
        fg_ = wantFg_;
    }
    bgKnown_ = true;
    bg_ = wantBg_;
}

void AnsiEncoder::text(std::string_view bytes) {
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c > 0x20 && c != 0x7f)
            sendColor(true);
        else if (c == ' ')
            sendColor(false);
        out_ += ch;
        if (!cursorKnown_)
            continue;
        if (c >= 0x20 && c < 0x7f) {
            // At the right edge terminals differ on where the cursor goes next.
            if (++x_ >= width_)
                cursorKnown_ = false;
        } else if (c == '\n') {
            x_ = 0;
            ++y_;
        } else if (c == '\r') {
            x_ = 0;
        } else if (c == '\t') {
            x_ = (x_ / 8 + 1) * 8;
            if (x_ >= width_)
                cursorKnown_ = false;
        } else if (c != '\a') {
            cursorKnown_ = false;
        }
    }
}

void AnsiEncoder::clearScreen() {
    sendColor(false); // the screen is blanked in the current background
    out_ += "\x1b[H\x1b[2J";
    cursorKnown_ = true;
    x_ = y_ = 0;
}

void AnsiEncoder::forget() {
    cursorKnown_ = false;
    fgKnown_ = bgKnown_ = false;
}

// ---------------------------------------------------------------------------
// Terminal modes, restored on every way out

namespace {

const char kEnterScreen[] = "\x1b[?1049h\x1b[H\x1b[2J";
const char kLeaveScreen[] = "\x1b[0m\x1b[?1049l";

struct SavedTerminal {
    volatile sig_atomic_t active = 0;
    volatile sig_atomic_t lineInput = 0; // a word is being read: lines are typed with echo
    volatile sig_atomic_t lost = 0;      // the picture is gone: resumed or resized
    int in = 0, out = 1;
    bool inTty = false, outTty = false;
    termios saved{};
    termios rawMode{};
    termios lineMode{};
    char note[4096] = {};
    volatile sig_atomic_t noteLength = 0; // 0 once written
};
SavedTerminal g_term;

void writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return; // a closed or broken output: drop the bytes
        }
        p += w;
        n -= size_t(w);
    }
}

// Only async-signal-safe calls: this also runs from signal handlers.
void leaveTerminal() {
    if (!g_term.active)
        return;
    if (g_term.inTty)
        tcsetattr(g_term.in, TCSAFLUSH, &g_term.saved);
    if (g_term.outTty)
        writeAll(g_term.out, kLeaveScreen, sizeof kLeaveScreen - 1);
}

// Also from signal handlers. Written once, after the screen was given back.
void writeNote() {
    const sig_atomic_t n = g_term.noteLength;
    g_term.noteLength = 0;
    if (n > 0)
        writeAll(2, g_term.note, size_t(n));
}

void enterTerminal() {
    if (g_term.inTty)
        tcsetattr(g_term.in, TCSAFLUSH, g_term.lineInput ? &g_term.lineMode : &g_term.rawMode);
    if (g_term.outTty)
        writeAll(g_term.out, kEnterScreen, sizeof kEnterScreen - 1);
}

// After a stop, or what should have been one: the terminal is ours again and,
// since entering the alternate screen blanks it, the picture must be redrawn.
void takeBack() {
    if (!g_term.active)
        return; // on the way out
    enterTerminal();
    g_term.lost = 1;
}

const int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
// Crashes are caught only where nobody else (a sanitizer, a debugger aid) already is.
const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
bool g_crashHandled[sizeof kCrashSignals / sizeof kCrashSignals[0]] = {};

void onFatalSignal(int sig) {
    int e = errno;
    leaveTerminal();
    g_term.active = 0;
    writeNote();
    signal(sig, SIG_DFL);
    raise(sig);
    errno = e;
}

void onStop(int);

void installStop() {
    struct sigaction sa {};
    sa.sa_handler = onStop;
    // A continue is held while the stop handler runs, so that only one of the
    // two takes the terminal back.
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGCONT);
    sigaction(SIGTSTP, &sa, nullptr);
}

// Ctrl-Z: the terminal is handed back and the stop taken for real. A process
// group without a job-control shell above it (started by tmux or a terminal
// emulator directly) is never stopped: the kernel discards the stop and no
// continue follows. Either way the terminal is taken back once the stop has
// been let through.
void onStop(int) {
    int e = errno;
    leaveTerminal();
    struct sigaction dfl {};
    sigemptyset(&dfl.sa_mask);
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &dfl, nullptr);
    raise(SIGTSTP);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    // The stop happens (or is discarded) before the unblocking returns.
    pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
    pthread_sigmask(SIG_BLOCK, &tstp, nullptr);
    installStop();
    // Stopped and continued: the pending continue takes the terminal back as
    // soon as this handler returns.
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0 || !sigismember(&pending, SIGCONT))
        takeBack();
    errno = e;
}

// Also after a stop nobody could catch (SIGSTOP), during which a shell may
// have set its own modes and written over the picture.
void onContinue(int) {
    int e = errno;
    takeBack();
    errno = e;
}

void onResize(int) {
    g_term.lost = 1;
}

void installHandlers() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = onFatalSignal;
    for (int s : kFatalSignals)
        sigaction(s, &sa, nullptr);
    for (size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i) {
        struct sigaction old {};
        sigaction(kCrashSignals[i], nullptr, &old);
        g_crashHandled[i] = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL;
        if (g_crashHandled[i])
            sigaction(kCrashSignals[i], &sa, nullptr);
    }
    installStop();
    sa.sa_handler = onContinue;
    sigaction(SIGCONT, &sa, nullptr);
    sa.sa_handler = onResize;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, nullptr);
}

void restoreHandlers() {
    for (int s : kFatalSignals)
        signal(s, SIG_DFL);
    for (size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i)
        if (g_crashHandled[i])
            signal(kCrashSignals[i], SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
    signal(SIGCONT, SIG_DFL);
    signal(SIGWINCH, SIG_DFL);
}

bool g_atexit = false;

void atExit() {
    leaveTerminal();
    g_term.active = 0;
    writeNote();
}

} // namespace

// ---------------------------------------------------------------------------
// Terminal

Terminal::Terminal(int inFd, int outFd) : in_(inFd), out_(outFd) {
    bool inTty = isatty(in_) != 0 && tcgetattr(in_, &g_term.saved) == 0;
    bool outTty = isatty(out_) != 0;
    winsize ws{};
    if (outTty && ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        enc_.setWidth(ws.ws_col);
    if (!inTty && !outTty)
        return;
    tty_ = inTty;
    g_term.in = in_;
    g_term.out = out_;
    g_term.inTty = inTty;
    g_term.outTty = outTty;
    if (inTty) {
        g_term.rawMode = g_term.saved;
        // Keys arrive one at a time without echo; Ctrl-C and friends still signal.
        g_term.rawMode.c_lflag &= ~tcflag_t(ICANON | ECHO);
        g_term.rawMode.c_cc[VMIN] = 1;
        g_term.rawMode.c_cc[VTIME] = 0;
        g_term.lineMode = g_term.rawMode;
        // A key that is not text echoes as "^[[A", not as a cursor move.
        g_term.lineMode.c_lflag |= ICANON | ECHO | ECHOCTL;
    }
    if (!g_atexit) {
        std::atexit(atExit);
        g_atexit = true;
    }
    g_term.active = 1;
    installHandlers();
    enterTerminal();
    enc_.clearScreen();
    enc_.out().clear(); // the entry sequence already cleared and homed
}

Terminal::~Terminal() {
    flush();
    const bool owner = g_term.active && g_term.out == out_;
    if (owner) {
        leaveTerminal();
        g_term.active = 0;
        restoreHandlers();
    }
    if (owner || !g_term.active)
        writeNote();
}

void Terminal::gotoXY(int column, int row) {
    enc_.moveTo(column, row);
}

void Terminal::setColor(Attr attr) {
    enc_.color(attr);
}

void Terminal::write(std::string_view bytes) {
    enc_.text(bytes);
}

void Terminal::flush() {
    std::string& o = enc_.out();
    if (o.empty())
        return;
    writeAll(out_, o.data(), o.size());
    written_ += o.size();
    o.clear();
}

void Terminal::clear() {
    enc_.clearScreen();
}

namespace {

bool hungUp(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

} // namespace

int Terminal::readByte(bool wait) {
    if (ended_)
        return -1;
    pollfd p{in_, POLLIN, 0};
    int r = poll(&p, 1, wait ? -1 : 0);
    if (r < 0 && errno == EINTR)
        return -2;
    if (r <= 0)
        return -2;
    unsigned char c = 0;
    ssize_t n = ::read(in_, &c, 1);
    if (n == 1)
        return c;
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
        ended_ = true;
    return ended_ ? -1 : -2;
}

bool Terminal::kbhit() {
    if (pending_ < 0) {
        int c = readByte(false);
        if (c >= 0)
            pending_ = c;
    }
    return pending_ >= 0;
}

int Terminal::getch() {
    flush();
    if (pending_ >= 0) {
        int c = pending_;
        pending_ = -1;
        return c;
    }
    for (;;) {
        int c = readByte(true);
        if (c != -2)
            return c;
    }
}

static bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Keys that are not text never reach a word: escape sequences (arrows,
// function keys, Alt combinations) and other control characters. A sequence
// may arrive split over two reads, so its state is kept between them.
void Terminal::appendText(const char* bytes, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        const auto c = static_cast<unsigned char>(bytes[k]);
        switch (escape_) {
        case kAfterEscape:
            if (c == '[') {
                escape_ = kInCsi;
                continue;
            }
            if (c == 'O') {
                escape_ = kInSs3;
                continue;
            }
            if (c >= 0x20 && c <= 0x2F) // intermediate bytes
                continue;
            escape_ = kText;
            if (c >= 0x30 && c <= 0x7E) // the final byte
                continue;
            break; // not a sequence after all: the byte counts on its own
        case kInCsi:
            if (c >= 0x20 && c <= 0x3F) // parameters and intermediates
                continue;
            escape_ = kText;
            if (c >= 0x40 && c <= 0x7E)
                continue;
            break;
        case kInSs3:
            escape_ = kText;
            if (c >= 0x20 && c <= 0x7E)
                continue;
            break;
        case kText:
            break;
        }
        if (c == 0x1B) {
            escape_ = kAfterEscape;
            continue;
        }
        if ((c < 0x20 && !isBlank(char(c))) || c == 0x7F)
            continue;
        line_ += char(c);
    }
}

bool Terminal::fillLine() {
    const size_t had = line_.size();
    if (pending_ >= 0) {
        const char c = char(pending_);
        pending_ = -1;
        appendText(&c, 1);
        if (line_.size() > had)
            return true;
    }
    if (ended_)
        return false;
    char buf[256];
    for (;;) {
        ssize_t n = ::read(in_, buf, sizeof buf);
        if (n > 0) {
            appendText(buf, size_t(n));
            if (line_.size() > had)
                return true;
            continue; // only keys that are not text: the word is still waited for
        }
        if (n < 0 && errno == EINTR)
            continue;
        // On a terminal a read of nothing is Ctrl-D: it ends this read, and
        // the input goes on unless the terminal itself has gone.
        if (n == 0 && tty_ && !hungUp(in_))
            continue;
        ended_ = true;
        return false;
    }
}

bool Terminal::screenLost() {
    if (!g_term.lost || g_term.out != out_)
        return false;
    g_term.lost = 0;
    winsize ws{};
    if (ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        enc_.setWidth(ws.ws_col);
    // A resized terminal keeps pieces of the old picture where it likes.
    enc_.forget();
    enc_.clearScreen();
    return true;
}

std::string Terminal::readWord() {
    flush();
    // The flag goes first, so that a stop in between takes back the mode set next.
    if (tty_) {
        g_term.lineInput = 1;
        tcsetattr(in_, TCSANOW, &g_term.lineMode);
    }
    std::string word;
    size_t i = 0;
    for (;;) {
        while (i < line_.size() && isBlank(line_[i]))
            ++i;
        if (i < line_.size())
            break;
        line_.clear();
        i = 0;
        if (!fillLine())
            break;
    }
    for (;;) {
        size_t start = i;
        while (i < line_.size() && !isBlank(line_[i]))
            ++i;
        word.append(line_, start, i - start);
        if (i < line_.size() || line_.empty())
            break;
        line_.clear();
        i = 0;
        if (!fillLine())
            break;
    }
    line_.erase(0, i);
    if (tty_) {
        g_term.lineInput = 0;
        tcsetattr(in_, TCSANOW, &g_term.rawMode);
    }
    enc_.forget(); // the echo moved the cursor
    return word;
}

void Terminal::discardInput() {
    if (tty_)
        tcflush(in_, TCIFLUSH);
    pending_ = -1;
    line_.clear();
    escape_ = kText;
}

void Terminal::setExitNote(std::string_view lines) {
    // Whole lines only, as many as fit.
    size_t n = lines.size();
    if (n > sizeof g_term.note) {
        const size_t end = lines.substr(0, sizeof g_term.note).rfind('\n');
        n = end == std::string_view::npos ? 0 : end + 1;
    }
    // A signal handler may write the note at any moment: none runs while it changes.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    std::memcpy(g_term.note, lines.data(), n);
    g_term.noteLength = sig_atomic_t(n);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void Terminal::beep(int frequency, int durationMs) {
    (void)frequency; // a terminal bell has one pitch
    if (beepSound_)
        enc_.text("\a");
    flush();
    sleepMs(durationMs);
}

} // namespace console
