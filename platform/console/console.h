// The text console the console games draw on: absolute cursor moves, Win32-style
// character attributes, keyboard polling, line input, a blocking beep and a
// wall-clock millisecond counter. `Console` is the interface the games call;
// `Terminal` puts it on a POSIX terminal with ANSI sequences.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// Attribute bits as on the Win32 console: foreground blue 1, green 2, red 4,
// intensity 8; the same four bits shifted by 4 for the background.
using Attr = uint16_t;

class Console {
public:
    virtual ~Console() = default;

    // Moves the cursor to (column, row), both counted from 0 at the top left.
    // A negative coordinate is refused and the cursor stays where it is.
    virtual void gotoXY(int column, int row) = 0;
    virtual void setColor(Attr attr) = 0;
    // Bytes written at the cursor in the current colour ("\n" starts the next line).
    virtual void write(std::string_view bytes) = 0;
    void put(char c) { write(std::string_view(&c, 1)); }
    // Sends what is buffered to the screen.
    virtual void flush() = 0;
    // Blanks the whole screen and homes the cursor (no command processor involved).
    virtual void clear() = 0;

    // True when a key is waiting; getch takes it without echo, waiting if none is.
    // getch returns -1 once the input has ended.
    virtual bool kbhit() = 0;
    virtual int getch() = 0;
    // Line input with echo: returns the next blank-delimited word. What follows the
    // word on the typed line stays for the next call. Empty at end of input. On a
    // terminal Ctrl-D ends one read, not the input: the word is still waited for.
    // Keys that are not text (escape sequences, control characters) are left out.
    virtual std::string readWord() = 0;
    // True once the input has ended (closed, not a Ctrl-D on a terminal).
    virtual bool inputEnded() const { return false; }
    // True once after the picture on the screen was lost (the program was
    // stopped and resumed, or the terminal changed size): the screen has been
    // blanked and everything must be drawn again.
    virtual bool screenLost() { return false; }
    // Drops keys typed ahead and the rest of an earlier input line.
    virtual void discardInput() = 0;
    // Lines for standard error once the screen is given back, however the
    // program ends (Ctrl-C included); a later note replaces an earlier one.
    virtual void setExitNote(std::string_view lines) { (void)lines; }

    // Sounds a tone and returns after durationMs.
    virtual void beep(int frequency, int durationMs) = 0;
};

// Milliseconds of a monotonic wall clock (not CPU time).
uint64_t nowMs();
void sleepMs(int ms);

// Builds the ANSI bytes for cursor moves, colours and text, remembering where the
// cursor stands and which colour is set so that nothing redundant is sent. A
// colour goes out with the next character that shows it (a blank needs only
// the background).
class AnsiEncoder {
public:
    void moveTo(int column, int row);
    void color(Attr attr);
    void text(std::string_view bytes);
    void clearScreen();
    // Forget cursor and colour (after output the encoder did not see).
    void forget();
    // Line width of the terminal; the cursor is not tracked past it.
    void setWidth(int columns) { width_ = columns; }

    std::string& out() { return out_; }
    const std::string& out() const { return out_; }

private:
    void sendColor(bool foreground);

    std::string out_;
    bool cursorKnown_ = false;
    int x_ = 0, y_ = 0;
    bool fgKnown_ = false, bgKnown_ = false;
    int fg_ = 0, bg_ = 0;
    bool wanted_ = false; // a colour was asked for
    int wantFg_ = 0, wantBg_ = 0;
    int width_ = 80;
};

// SGR parameter for the foreground (30-37, 90-97) and background (40-47,
// 100-107; background 0 is the terminal's own, 49) of an attribute.
int ansiForeground(Attr attr);
int ansiBackground(Attr attr);

// A Console on a terminal. On a tty, input is switched to no echo and no line
// buffering (signals stay on) and the picture goes to the alternate screen; both
// are undone by the destructor, at exit and on fatal or stop signals, and made
// again (with screenLost set) once a stop is over, whether the program was
// stopped or the stop was discarded, and after any continue.
class Terminal : public Console {
public:
    Terminal(int inFd = 0, int outFd = 1);
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void gotoXY(int column, int row) override;
    void setColor(Attr attr) override;
    void write(std::string_view bytes) override;
    void flush() override;
    void clear() override;
    bool kbhit() override;
    int getch() override;
    std::string readWord() override;
    bool inputEnded() const override { return ended_; }
    bool screenLost() override;
    void discardInput() override;
    void setExitNote(std::string_view lines) override;
    void beep(int frequency, int durationMs) override;

    // The beep rings the terminal bell as well as waiting (on by default).
    void setBeepSound(bool on) { beepSound_ = on; }
    // Bytes handed to the output so far.
    uint64_t bytesWritten() const { return written_ + enc_.out().size(); }

private:
    bool fillLine();
    void appendText(const char* bytes, size_t count);
    int readByte(bool wait);

    int in_, out_;
    bool tty_ = false;
    AnsiEncoder enc_;
    uint64_t written_ = 0;
    int pending_ = -1;
    bool ended_ = false;
    std::string line_;
    enum { kText, kAfterEscape, kInCsi, kInSs3 } escape_ = kText;
    bool beepSound_ = true;
};

} // namespace console
