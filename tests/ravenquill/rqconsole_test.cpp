// The console without a GL context: sliding, parsing, variables of each
// kind, history, bindings, configuration files, cmdlist and the text
// geometry with its colour codes, with the exact texts it prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "rqConsole.h"
#include "rqEngine.h"
#include "rqInput.h"
#include "rqTextures.h"

namespace {

using rq::console::Get;

// Records each Shot call in order, as "[arg]" when the command got an argument and "nil" when it
// got none; SetUp empties it before every test.
std::vector<std::string> g_calls;
void Shot(const char* arg) {
    g_calls.push_back(arg ? std::string("[") + arg + "]" : "nil");
}

// Every test starts with cleared input, an 800x600 viewport, deltaTime 0.1 and a running engine,
// and gets a console built on a 256x256 font texture; TearDown releases it, so ConsoleAbsent finds
// no console.
class ConsoleTest : public testing::Test {
protected:
    rqTexture font{};
    void SetUp() override {
        rq::input::Clear();
        rq::Engine().viewport = rq::Viewport{0, 0, 800, 600};
        rq::Engine().deltaTime = 0.1;
        rq::Engine().running = true;
        g_calls.clear();
        font.width = font.height = 256;
        // Characters with no colour code are drawn in the second colour (0xC0C0C0 in
        // GeometryColourCodes), and lineColor is derived from the first (0x101010 + 20).
        rqConsoleCreate(&font, 0x101010, 0xC0C0C0);
        ASSERT_NE(Get(), nullptr);
    }
    void TearDown() override { rq::console::Release(); }

    const std::vector<std::string>& Lines() { return Get()->lines; }
    // Key 0xC0 starts the slide, and at deltaTime 0.1 three Updates reach full height; the cap of
    // ten ends the loop so the assertion can report a console that never opens.
    void Open() {
        rq::input::KeyDown(0xC0);
        for (int i = 0; i < 10 && !rqConsoleIsActive(); ++i)
            rq::console::Update();
        ASSERT_TRUE(rqConsoleIsActive());
    }
    // Types a line into the open console and presses Enter.
    void Enter(const std::string& line) {
        // Puts the text into the capture as if it had been typed, then character 13 submits it on
        // the next Update.
        rqInpBeginReadKeys(line.c_str());
        rq::input::Char(13);
        rq::console::Update();
    }
};

TEST_F(ConsoleTest, SizeSlideAndCapture) {
    EXPECT_EQ(Get()->height, 250);
    EXPECT_EQ(Get()->lineCapacity, 15);
    EXPECT_EQ(Get()->lineColor, 0x101010u + 20);
    EXPECT_FALSE(rqConsoleIsActive());

    // A host capturing text loses it to the console.
    rqInpBeginReadKeys("host text");
    // Toggling while the host captures text: on the first Update the console takes over the
    // capture and empties it.
    rq::input::KeyDown(0xC0);
    rq::input::Char('`');
    rq::console::Update();
    // Each Update moves the console 85 pixels at deltaTime 0.1, which is 850 a second: 85, then
    // 170, then 255, which stops at the height of 250 and opens the console.
    EXPECT_FLOAT_EQ(Get()->position, 85);
    EXPECT_STREQ(rqInpGetReadKeys(), "");
    rq::console::Update();
    EXPECT_FALSE(rqConsoleIsActive());
    rq::console::Update(); // 255 >= 250
    EXPECT_TRUE(rqConsoleIsActive());
    EXPECT_FLOAT_EQ(Get()->position, 250);
    // While it is open, the console holds the text capture itself.
    EXPECT_TRUE(rq::input::Capturing());

    rq::input::KeyDown(0xC0);
    // Closing also takes three Updates, 165, 80, then -5, which stops at 0 and gives up the
    // capture.
    for (int i = 0; i < 3; ++i)
        rq::console::Update();
    EXPECT_FALSE(rqConsoleIsActive());
    EXPECT_FLOAT_EQ(Get()->position, 0);
    EXPECT_FALSE(rq::input::Capturing());
}

TEST_F(ConsoleTest, CommandWordIsLowerCasedArgumentsKeepTheirCase) {
    // Leading, trailing and repeated spaces are dropped, and the command word matches in any case;
    // Lines() is newest first, and a line of only spaces prints nothing.
    rq::console::Execute("  Echo   Hello ^3World  ");
    rq::console::Execute("frobnicate now");
    rq::console::Execute("   ");
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"unknown command: ^5frobnicate", "Hello ^3World"}));
}

TEST_F(ConsoleTest, VariablesOfEachKind) {
    int32_t speed = 7;
    double gravity = 0;
    char* title = nullptr;
    // Names are stored lowercased, so "Speed" answers to both "speed" and "SPEED".
    rqConsoleRegCmd("Speed", &speed, rqCmdInteger);
    rqConsoleRegCmd("gravity", &gravity, rqCmdDouble);
    // Registering a text variable stores a new empty string at the given pointer; unregistering
    // sets that pointer back to nullptr.
    rqConsoleRegCmd("title", &title, rqCmdText);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "");

    // Read in order: a bare name prints its usage and leaves the value alone, "speed abc" stores 0
    // because the text is not a number, and "SPEED 42" stores 42.
    const struct {
        const char* line;
        const char* printed;
    } table[] = {
        {"speed", "using: ^6speed <integer value>"},
        {"speed abc", "speed set to ^30^0"},
        {"SPEED 42", "speed set to ^342^0"},
        {"gravity", "using: ^6gravity <double value>"},
        {"gravity 9.5", "gravity set to ^39.5^0"},
        {"title", "title set to \"^3^0\""},
        {"title Hello There", "title set to \"^3Hello There^0\""},
    };
    for (const auto& row : table) {
        rq::console::Execute(row.line);
        EXPECT_EQ(Lines().front(), row.printed) << row.line;
    }
    EXPECT_EQ(speed, 42);
    EXPECT_DOUBLE_EQ(gravity, 9.5);
    EXPECT_STREQ(title, "Hello There");

    // A 300-character value is stored cut to 255 characters.
    const std::string longText(300, 'x');
    rq::console::Execute("title " + longText);
    EXPECT_EQ(std::string(title), std::string(255, 'x'));
    // The printed line is cut at 255 characters too.
    EXPECT_EQ(Lines().front().size(), 255u);

    // Unregistering matches the name in any case, and afterwards the command is unknown.
    rqConsoleUnRegCmd("TITLE");
    EXPECT_EQ(title, nullptr);
    rq::console::Execute("title again");
    EXPECT_EQ(Lines().front(), "unknown command: ^5title");
}

TEST_F(ConsoleTest, RegistrationNamesAndReplacement) {
    const std::string name40 = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    // A name longer than 32 characters is cut to its first 32 and lowercased, but lookup compares
    // the whole typed word, so the full 40-character name is unknown while its first 32 characters
    // run the procedure.
    rqConsoleRegCmd(name40.c_str(), reinterpret_cast<void*>(&Shot), rqCmdProc);
    ASSERT_EQ(Get()->commands.back().name, "abcdefghijklmnopqrstuvwxyz012345");
    rq::console::Execute(name40);
    EXPECT_EQ(Lines().front(),
              "unknown command: ^5" + std::string("abcdefghijklmnopqrstuvwxyz0123456789abcd"));
    rq::console::Execute("abcdefghijklmnopqrstuvwxyz012345 hit");
    EXPECT_EQ(g_calls, std::vector<std::string>{"[hit]"});

    // Replacing keeps the place in the table; nil targets and empty names
    // are ignored.
    const size_t count = Get()->commands.size();
    // Registering "ECHO" again replaces the built-in at index 1, the second name that cmdlist
    // shows, with an integer variable of the same name and keeps its place in the table.
    int32_t v = 0;
    rqConsoleRegCmd("ECHO", &v, rqCmdInteger);
    rqConsoleRegCmd("", &v, rqCmdInteger);
    rqConsoleRegCmd("nothing", nullptr, rqCmdInteger);
    EXPECT_EQ(Get()->commands.size(), count);
    EXPECT_EQ(Get()->commands[1].name, "echo");
    EXPECT_EQ(Get()->commands[1].kind, rqCmdInteger);
}

TEST_F(ConsoleTest, HistoryKeepsDistinctLinesNewestFirst) {
    Open();
    Enter("echo one");
    // A line repeated right after itself is stored once.
    Enter("echo one");
    Enter("echo two");
    EXPECT_EQ(Get()->history, (std::vector<std::string>{"echo two", "echo one"}));
    EXPECT_STREQ(rqInpGetReadKeys(), "");

    // History steps when 0x26 is released; three steps over two entries stop at the oldest, with
    // the caret at the end of its 8 characters, and 0x28 steps back toward the newer entry.
    for (int i = 0; i < 3; ++i) {
        rq::input::KeyUp(0x26);
        rq::console::Update();
    }
    EXPECT_STREQ(rqInpGetReadKeys(), "echo one");
    EXPECT_EQ(rqInpGetCaretPos(), 8);
    rq::input::KeyUp(0x28);
    rq::console::Update();
    EXPECT_STREQ(rqInpGetReadKeys(), "echo two");

    // The 33 lines make 35 distinct entries in all; only the newest 32 are kept, so "echo 0" and
    // both earlier lines are gone, and the last echo printed "32".
    for (int i = 0; i < 33; ++i)
        Enter("echo " + std::to_string(i));
    ASSERT_EQ(Get()->history.size(), 32u);
    EXPECT_EQ(Get()->history.front(), "echo 32");
    EXPECT_EQ(Get()->history.back(), "echo 1");
    EXPECT_EQ(Lines().front(), "32");
}

std::string g_seenCapture;
// Records what the capture held while the command ran, then overwrites it; the test expects that
// text to be replaced by the console's new empty capture.
void PeekCapture(const char*) {
    g_seenCapture = rqInpGetReadKeys();
    rqInpBeginReadKeys("left by the command");
}

TEST_F(ConsoleTest, EnteredLineRunsBeforeTheNewEmptyCapture) {
    rqConsoleRegCmd("peek", reinterpret_cast<void*>(&PeekCapture), rqCmdProc);
    Open();
    Enter("peek now");
    EXPECT_EQ(g_seenCapture, "peek now");
    EXPECT_STREQ(rqInpGetReadKeys(), "");
    EXPECT_TRUE(rq::input::Capturing());
}

TEST_F(ConsoleTest, SlidingConsoleKeepsItsStateRules) {
    rqConsoleRegCmd("shot", reinterpret_cast<void*>(&Shot), rqCmdProc);
    rq::console::Execute("bind f1 shot");
    // Sliding in, the console is still closed: a held bound key fires.
    rq::input::KeyDown(112);
    rq::input::KeyDown(0xC0);
    // On the first Update of the slide in, the console is not active yet, so the held bound key
    // 112 fires shot with no argument.
    rq::console::Update();
    EXPECT_FALSE(rqConsoleIsActive());
    EXPECT_EQ(g_calls, std::vector<std::string>{"nil"});
    rq::input::KeyUp(112);
    rq::input::KeyUp(0xC0);
    Open();
    g_calls.clear();

    // Sliding out, it is still open: bindings rest and the history key works
    // until the slide empties the capture again.
    Enter("echo one");
    // While it slides out the console still counts as open: releasing 0x26 recalls "echo one", and
    // the held key 112 fires nothing on that Update.
    rq::input::KeyUp(0x26);
    rq::input::KeyDown(112);
    rq::input::KeyDown(0xC0);
    rq::console::Update();
    EXPECT_TRUE(rqConsoleIsActive());
    EXPECT_TRUE(g_calls.empty());
    EXPECT_STREQ(rqInpGetReadKeys(), "echo one");
    // The second Update of the slide out empties the capture.
    rq::console::Update();
    EXPECT_STREQ(rqInpGetReadKeys(), "");
    rq::input::KeyUp(112);
    rq::input::KeyUp(0xC0);
}

TEST_F(ConsoleTest, EnterWithEmptyLineDoesNothing) {
    Open();
    const size_t lines = Lines().size();
    // An empty line neither prints anything nor goes into the history.
    Enter("");
    EXPECT_EQ(Lines().size(), lines);
    EXPECT_TRUE(Get()->history.empty());
}

TEST_F(ConsoleTest, BindAndUnbindFireOnlyWhileClosed) {
    rqConsoleRegCmd("shot", reinterpret_cast<void*>(&Shot), rqCmdProc);
    // An unknown key name prints nothing and binds nothing, a binding may name a command that is
    // not registered, and the key and command are printed lowercased with the extra spaces
    // dropped.
    const struct {
        const char* line;
        const char* printed; // nullptr: nothing printed
    } table[] = {
        {"bind", "using: ^5bind <key> ^6command"},
        {"bind nosuchkey shot", nullptr},
        {"bind f2 missing", "bind ^5f2 ^6missing"},
        {"BIND F1   Shot", "bind ^5f1 ^6shot"},
    };
    for (const auto& row : table) {
        // Clearing before each row means the row must leave exactly one line, or none.
        rqConsoleClear();
        rq::console::Execute(row.line);
        if (row.printed) {
            ASSERT_EQ(Lines().size(), 1u) << row.line;
            EXPECT_EQ(Lines().front(), row.printed);
        } else {
            EXPECT_TRUE(Lines().empty()) << row.line;
        }
    }

    // While the console is closed, a held bound key fires once per Update, twice here, and stops
    // once released.
    rq::input::KeyDown(112);
    rq::console::Update();
    rq::console::Update();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"nil", "nil"}));
    rq::input::KeyUp(112);
    rq::console::Update();
    EXPECT_EQ(g_calls.size(), 2u);

    // Open: bindings rest.
    Open();
    g_calls.clear();
    rq::input::KeyDown(112);
    rq::console::Update();
    EXPECT_TRUE(g_calls.empty());
    rq::input::KeyUp(112);

    rqConsoleClear();
    // Only the first two calls print, as Lines() is newest first: the usage line for a missing
    // key, and "unbind ^5f1" for the bound key, trailing spaces ignored. Unbinding it again and
    // unbinding an unknown key print nothing.
    rq::console::Execute("unbind");
    rq::console::Execute("unbind f1  ");
    rq::console::Execute("unbind f1");
    rq::console::Execute("unbind nosuchkey");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"unbind ^5f1", "using: ^5unbind <key>"}));
    // shot was registered last, and its key is 0 once it is unbound.
    EXPECT_EQ(Get()->commands.back().key, 0);
}

TEST_F(ConsoleTest, ConfigurationFiles) {
    TempDir dir;
    const std::string cfg = dir / "autoexec.cfg";
    // CR LF ends, an empty line, a zero byte and no final line end.
    WriteFile(cfg, std::string("echo one\r\necho two\r\n\r\necho th\0x\necho four", 42));
    const std::string empty = dir / "empty.cfg";
    WriteFile(empty, std::string());

    // The zero byte ends a line the same way a line end does, so "th" and "x" run separately and
    // "x" is unknown; the empty line runs nothing, and the "executed" message comes after the
    // file's own lines, so it is the newest.
    rqConsoleExecFile(cfg.c_str());
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"config file has been executed - \"^3" + cfg + "^0\"",
                                        "four", "unknown command: ^5x", "th", "two", "one"}));
    rqConsoleClear();
    // An empty name gives the same usage line as "exec" with no argument, a folder counts as not
    // found, and an empty file has a message of its own; the expected list is in the reverse order
    // of the calls.
    rqConsoleExecFile("");
    rqConsoleExecFile((dir / "missing.cfg").c_str());
    rqConsoleExecFile(dir.path.string().c_str());
    rqConsoleExecFile(empty.c_str());
    rq::console::Execute("exec");
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{
                  "using: ^6exec <filename>", "config file is empty - \"^2" + empty + "^0\"",
                  "config file not found - \"^2" + dir.path.string() + "^0\"",
                  "config file not found - \"^2" + dir / "missing.cfg" + "^0\"",
                  "using: ^6exec <filename>"}));
}

TEST_F(ConsoleTest, SelfExecutingFileStopsAtAFixedDepth) {
    // A taller screen keeps every line of the run.
    rq::console::Release();
    rq::Engine().viewport.height = 2000;
    rqConsoleCreate(&font, 0, 0xFFFFFF);
    TempDir dir;
    const std::string a = dir / "a.cfg", b = dir / "b.cfg";
    WriteFile(a, "echo in a\nexec " + b);
    WriteFile(b, "exec " + a);
    // The chain a, b, a, ... is cut once at kMaxExecDepth nested files. Each file that ran prints
    // its "executed" line, the depth is back at 0 afterwards, and the outermost file finishes
    // last, so its line is the newest.
    rqConsoleExecFile(a.c_str());
    int stopped = 0, executed = 0;
    for (const std::string& l : Lines()) {
        if (l.rfind("config files nested too deeply - ", 0) == 0)
            ++stopped;
        if (l.rfind("config file has been executed - ", 0) == 0)
            ++executed;
    }
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(executed, rq::console::kMaxExecDepth);
    EXPECT_EQ(Get()->execDepth, 0);
    EXPECT_EQ(Lines().front(), "config file has been executed - \"^3" + a + "^0\"");
}

TEST_F(ConsoleTest, FileExecutingItselfSeveralTimesStopsAtAFixedCount) {
    // Four self-executions a level would be 4^16 runs; each outermost exec gets
    // the same allowance.
    rqConsoleRegCmd("shot", reinterpret_cast<void*>(&Shot), rqCmdProc);
    TempDir dir;
    const std::string a = dir / "a.cfg";
    std::string text = "shot";
    for (int i = 0; i < 4; ++i)
        text += "\nexec " + a;
    WriteFile(a, text);
    // Each round is one outermost exec that runs shot exactly kMaxExecRuns times, so after round 2
    // the count is twice that: the allowance starts again when the outermost exec returns.
    for (int round = 1; round <= 2; ++round) {
        rqConsoleExecFile(a.c_str());
        EXPECT_EQ(g_calls.size(), size_t(round * rq::console::kMaxExecRuns));
        EXPECT_EQ(Get()->execDepth, 0);
        EXPECT_EQ(Lines().front(), "config file has been executed - \"^3" + a + "^0\"");
    }
    // Each exec refused past the allowance prints a "too many" line.
    const auto refused = std::count_if(Lines().begin(), Lines().end(), [](const std::string& l) {
        return l.rfind("too many config files executed - ", 0) == 0;
    });
    EXPECT_GT(refused, 0);
}

TEST_F(ConsoleTest, CmdlistWrapsAtTheViewportWidth) {
    rq::Engine().viewport.width = 160; // 20 characters a line
    // Worked example: "> " plus "exec; ", "echo; " and "bind; " is 2 + 6 + 6 + 6 = 20 characters,
    // so "unbind; " starts a new line that begins with two spaces. The first line is the oldest,
    // and the count line is printed last.
    rq::console::Execute("cmdlist");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"^37^0 commands", "  clear; quit; ",
                                                 "  unbind; cmdlist; ", "> exec; echo; bind; "}));
    rqConsoleClear();
    rq::Engine().viewport.width = 800;
    // At a width of 800, all seven names fit on one line.
    rq::console::Execute("cmdlist");
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"^37^0 commands",
                                        "> exec; echo; bind; unbind; cmdlist; clear; quit; "}));
}

TEST_F(ConsoleTest, PrintedLinesKeepCapacityNewestFirst) {
    // With a capacity of 15, twenty prints keep "5" through "19".
    for (int i = 0; i < 20; ++i)
        rqConsolePrint(std::to_string(i).c_str());
    ASSERT_EQ(Lines().size(), 15u);
    EXPECT_EQ(Lines().front(), "19");
    EXPECT_EQ(Lines().back(), "5");
    // Printing a 300-character line stores it cut to 255 characters.
    rqConsolePrint(std::string(300, 'y').c_str());
    EXPECT_EQ(Lines().front().size(), 255u);
}

TEST_F(ConsoleTest, GeometryColourCodes) {
    struct Case {
        const char* text;
        size_t quads;
    };
    // Each quad is four vertices. "a^9b" draws all four characters, so ^9 is not taken as a code.
    // "^3" or "^7" alone draws both characters. In "^3x^" the code is used and x plus the final ^
    // are drawn. "x^3y^0z" draws three characters.
    const Case table[] = {{"^3", 2}, {"a^9b", 4}, {"^3x^", 2}, {"x^3y^0z", 3}, {"^7", 2}};
    for (const Case& c : table) {
        rqConsoleClear();
        rqConsolePrint(c.text);
        EXPECT_EQ(rq::console::Geometry().size(), c.quads * 4) << c.text;
    }
    rqConsoleClear();
    rqConsolePrint("x^3y^0z");
    rqConsolePrint("A");
    // Quad 0, vertices 0 to 3, is the 'A' of the newest line; quads 1 to 3 are x, y and z of the
    // older line.
    const auto& v = rq::console::Geometry();
    // Newest line first at y = -28; the older one 16 pixels higher.
    EXPECT_FLOAT_EQ(v[0].y, -28);
    EXPECT_FLOAT_EQ(v[2].y, -12);
    // The cell is column code % 16 and row code / 16, each 1/16 of the texture: 'A' is 65, which
    // gives column 1 and row 4.
    EXPECT_FLOAT_EQ(v[0].u, 1.0f / 16);
    EXPECT_FLOAT_EQ(v[0].v, 4.0f / 16);
    EXPECT_FLOAT_EQ(v[1].x, 16);
    const auto rgb = [&](size_t quad) {
        const auto& p = v[quad * 4];
        return std::vector<int>{p.r, p.g, p.b, p.a};
    };
    // x is in the text colour passed to rqConsoleCreate, ^3 switches to (0, 255, 145), and ^0 goes
    // back to the text colour.
    EXPECT_EQ(rgb(1), (std::vector<int>{0xC0, 0xC0, 0xC0, 255})); // x
    EXPECT_EQ(rgb(2), (std::vector<int>{0, 255, 145, 255}));      // y in ^3
    EXPECT_EQ(rgb(3), (std::vector<int>{0xC0, 0xC0, 0xC0, 255})); // z back at ^0
    EXPECT_FLOAT_EQ(v[4].y, -44);
    // y starts 8 pixels to the right of x, the same advance that fits 20 characters in a width of
    // 160.
    EXPECT_FLOAT_EQ(v[8].x, 8);

    // Characters beyond 127 take their cell from their code.
    rqConsoleClear();
    // 0xC8 is 200, which gives column 200 % 16 = 8 and row 200 / 16 = 12, so the byte is read as
    // unsigned.
    rqConsolePrint("\xC8");
    EXPECT_FLOAT_EQ(rq::console::Geometry()[0].u, 8.0f / 16);
    EXPECT_FLOAT_EQ(rq::console::Geometry()[0].v, 12.0f / 16);
}

TEST_F(ConsoleTest, LongFileCostsOneGeometryRebuildPerFrame) {
    // The tallest console: 255 lines kept.
    rq::console::Release();
    rq::Engine().viewport.height = 8300;
    rqConsoleCreate(&font, 0, 0xFFFFFF);
    ASSERT_EQ(Get()->lineCapacity, 255);
    TempDir dir;
    const std::string file = dir / "long.cfg";
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "echo line " + std::to_string(i) + " ^3" + std::string(240, 'x') + "\n";
    WriteFile(file, text);
    const std::string done = "config file has been executed - \"^3" + file + "^0\"";

    // Two frames, each running the file once and drawing: one rebuild each.
    const uint32_t before = Get()->rebuilds;
    for (int frame = 1; frame <= 2; ++frame) {
        // Printing 401 lines does not rebuild anything; the first Geometry() call of the frame
        // rebuilds once.
        rqConsoleExecFile(file.c_str());
        EXPECT_EQ(Get()->rebuilds, before + frame - 1) << "printing rebuilt nothing";
        const size_t quads = rq::console::Geometry().size() / 4;
        EXPECT_EQ(Get()->rebuilds, before + frame);
        // The newest 255 of the 401 lines of the frame (or of both runs).
        ASSERT_EQ(Lines().size(), 255u);
        EXPECT_EQ(Lines()[0], done);
        for (size_t k = 1; k < Lines().size(); ++k) {
            const int n = 400 - static_cast<int>(k);
            ASSERT_EQ(Lines()[k].rfind("line " + std::to_string(n) + " ^3", 0), 0u) << k;
        }
        // Every character drawn but the colour code: 254 long lines and the last line.
        size_t expected = 0;
        // Each line counts its length minus 2 for a ^3 and minus 2 for a ^0; echo lines hold only
        // ^3, and the "executed" message holds both.
        for (const std::string& line : Lines())
            expected += line.size() - 2 * (line.find("^3") != std::string::npos) -
                        2 * (line.find("^0") != std::string::npos);
        EXPECT_EQ(quads, expected);
    }
    // A frame without new lines draws what it has.
    rq::console::Geometry();
    EXPECT_EQ(Get()->rebuilds, before + 2);
    // Clearing leaves the geometry empty without adding to the rebuild count.
    rqConsoleClear();
    EXPECT_TRUE(rq::console::Geometry().empty());
    EXPECT_EQ(Get()->rebuilds, before + 2);
}

TEST_F(ConsoleTest, QuitStopsTheEngine) {
    // quit clears Engine().running.
    rq::console::Execute("quit");
    EXPECT_FALSE(rq::Engine().running);
}

// Outside the fixture no console exists; the exports return without creating one, and the console
// reports itself inactive.
TEST(ConsoleAbsent, ExportsDoNothing) {
    ASSERT_EQ(Get(), nullptr);
    int32_t v = 0;
    rqConsolePrint("x");
    rqConsoleRegCmd("v", &v, rqCmdInteger);
    rqConsoleExecFile("x");
    rqConsoleClear();
    rq::console::Update();
    EXPECT_FALSE(rqConsoleIsActive());
    EXPECT_EQ(Get(), nullptr);
}

} // namespace
