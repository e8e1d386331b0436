// The log file (line shapes, the typed formatter, file behaviour), INI files
// (profile rules on text, and the exports on a real file), and what the
// library answers when a file a host names for it is no regular file.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio.h"
#include "child_run.h"
#include "file_kinds.h"
#include "log_capture.h"
#include "rqConsole.h"
#include "rqDirectSound.h"
#include "rqEngine.h"
#include "rqFiles.h"
#include "rqProfile.h"
#include "rqTextures.h"
#include "rqVorbisSound.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(LogLine, ShapesByLevel) {
    struct Row {
        const char* text;
        uint8_t level;
        std::string line;
    } rows[] = {
        {"Sound > Initialization Done", 1, "- Sound > Initialization Done"},
        {"Create Window: Fail", 2, "-- Create Window: Fail"},
        {"-", 3, std::string(50, '-')},
        {"=abc", 3, std::string(50, '=')},
        {"[SYSTEM]", 0, "[SYSTEM]"},
        {"plain", 7, "plain"},
        {"", 3, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(rq::FormatLogLine(r.text, r.level), r.line) << r.text << " " << int(r.level);
}

rqTypedArg Int(int64_t v) {
    return {static_cast<intptr_t>(v), rqArgInteger};
}
rqTypedArg Text(const char* s) {
    return {reinterpret_cast<intptr_t>(s), rqArgText};
}

TEST(LogFormat, TypedArguments) {
    struct Row {
        const char* format;
        std::vector<rqTypedArg> args;
        std::string out;
    } rows[] = {
        {"Texture: Create - \"%s\" Size(%ux%u)",
         {Text("tex3"), Int(64), Int(32)},
         "Texture: Create - \"tex3\" Size(64x32)"},
        {"%d %i %u", {Int(-5), Int(7), Int(-1)}, "-5 7 4294967295"},
        {"[%5d][%-5d][%05d][%.3d]",
         {Int(42), Int(42), Int(-42), Int(7)},
         "[   42][42   ][-0042][007]"},
        {"%x %X %#x %08X", {Int(255), Int(255), Int(255), Int(0xBEEF)}, "ff FF 0xff 0000BEEF"},
        {"%c%c|%5s|%-4s|%.2s",
         {Int('o'), Int('k'), Text("ab"), Text("cd"), Text("xyz")},
         "ok|   ab|cd  |xy"},
        {"%ld %hu %ls", {Int(3), Int(4), Text("w")}, "3 4 w"},
        {"100%% %q", {}, "100% q"},
        {"missing %d %s", {}, "missing 0 (null)"},
        {"nil %s", {Text(nullptr)}, "nil (null)"},
        {"trailing %", {}, "trailing "},
    };
    for (const Row& r : rows)
        EXPECT_EQ(rq::FormatTyped(r.format, r.args.data(), static_cast<int32_t>(r.args.size()) - 1),
                  r.out)
            << r.format;
}

TEST(LogFormat, OutputStopsAt1024Characters) {
    std::string big(3000, 'a');
    rqTypedArg arg = Text(big.c_str());
    EXPECT_EQ(rq::FormatTyped("%s", &arg, 0).size(), 1024u);
    EXPECT_EQ(rq::FormatTyped(big.c_str(), nullptr, -1).size(), 1024u);
    // A huge width is capped, not allocated.
    EXPECT_EQ(rq::FormatTyped("%999999999d", &arg, 0).size(), 1024u);
}

class LogFile : public ::testing::Test {
protected:
    TempDir dir;
    fs::path file = dir.path / "Log.txt";
    void SetUp() override {
        rq::SetLogFileName(file.string());
        rq::SetLogEnabled(true);
    }
    void TearDown() override {
        rq::SetLogEnabled(false);
        rq::SetLogFileName("Log.txt");
    }
};

TEST_F(LogFile, AppendsCrLfLinesAndRewriteEmpties) {
    rqLogAdd("first", 1);
    rqLogAdd("-", 3);
    rqTypedArg args[] = {Text("tex3"), Int(64), Int(32)};
    rqLogAddEx("Texture: Create - \"%s\" Size(%ux%u)", args, 2, 1);
    rqLogAdd(nullptr, 0);
    EXPECT_EQ(ReadText(file.string()), "- first\r\n" + std::string(50, '-') +
                                           "\r\n- Texture: Create - \"tex3\" Size(64x32)\r\n\r\n");
    rqLogRewrite(file.string().c_str());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
    rqLogAdd("again", 2);
    EXPECT_EQ(ReadText(file.string()), "-- again\r\n");
}

TEST_F(LogFile, OffWritesNothingAndCreatesNoFile) {
    rq::SetLogEnabled(false);
    rqLogAdd("lost", 1);
    rqTypedArg arg = Int(1);
    rqLogAddEx("%d", &arg, 0, 1);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(LogFile, BackslashPathsAndUnopenableFiles) {
    fs::create_directory(dir.path / "logs");
    rqSetLogFileName((dir.path.string() + "\\logs\\Game.log").c_str());
    rqLogAdd("in a folder", 0);
    EXPECT_EQ(ReadText((dir.path / "logs" / "Game.log").string()), "in a folder\r\n");
    // A folder that does not exist loses the line quietly.
    rqSetLogFileName((dir.path / "none" / "x.log").string().c_str());
    rqLogAdd("lost", 0);
    EXPECT_FALSE(fs::exists(dir.path / "none"));
}

// A log named where a FIFO, a folder or a device stands loses its lines at
// once: nothing waits for a reader, nothing is written into a FIFO that has
// one, and rqLogRewrite empties nothing. In a child: a wait fails the test.
TEST_F(LogFile, WhatIsNoRegularFileLosesTheLinesAtOnce) {
    using namespace file_kinds;
    struct Case {
        const char* what;
        Kind kind;
        bool reader; // a FIFO someone is reading
    };
    const Case cases[] = {
        {"a FIFO", Kind::Fifo, false},
        {"a FIFO with a reader", Kind::Fifo, true},
        {"a folder", Kind::Folder, false},
        {"a link to /dev/null", Kind::LinkToDevNull, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir here;
        const std::string path = here / "Log.txt";
        Make(path, c.kind);
        const int reader = c.reader ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        const ChildRun run = RunInChild([&] {
            rq::SetLogFileName(path);
            rqLogAdd("lost", 1);
            rqLogRewrite(path.c_str());
            rqLogAdd("lost again", 1);
        });
        EXPECT_FALSE(run.hung);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, "");
        if (reader >= 0) {
            // The end of the FIFO (no writer left), not a line.
            char b[16];
            EXPECT_EQ(::read(reader, b, sizeof b), 0);
            ::close(reader);
        }
        ExpectUnchanged(path, c.kind);
        EXPECT_EQ(Listing(here.path), std::vector<std::string>{"Log.txt"});
    }
}

TEST(LogName, BlankNamesAreIgnoredOthersKeptUntrimmed) {
    rqSetLogFileName("Game.log");
    EXPECT_EQ(rq::LogFileName(), "Game.log");
    rqSetLogFileName("   ");
    rqSetLogFileName("\t\r\n");
    rqSetLogFileName(nullptr);
    rqSetLogFileName("");
    EXPECT_EQ(rq::LogFileName(), "Game.log");
    rqSetLogFileName(" a.log ");
    EXPECT_EQ(rq::LogFileName(), " a.log ");
    rqSetLogFileName("Log.txt");
}

// ---------------------------------------------------------------------------
// Profile rules on text

const char* const kIni = "; settings\r\n"
                         "top=outside\r\n"
                         "[Video]\r\n"
                         "  Width = 800 \r\n"
                         "quoted=\"  spaced  \"\r\n"
                         "single='x'\r\n"
                         "half=\"open\r\n"
                         "flag\r\n"
                         "width=900\r\n"
                         ";Height=1\r\n"
                         "\r\n"
                         "[ sound ]\n"
                         "Volume=-12\n";

TEST(Profile, Lookups) {
    struct Row {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } rows[] = {
        {"Video", "Width", "800"},
        {"VIDEO", "width", "800"}, // names ignore case; the first of two keys wins
        {"Video", " Width ", "800"},
        {"Video", "quoted", "  spaced  "},
        {"Video", "single", "x"},
        {"Video", "half", "\"open"},
        {"Video", "flag", ""},
        {"Video", "Height", std::nullopt}, // commented out
        {"Video", "top", std::nullopt},
        {"Sound", "volume", "-12"},
        {"Audio", "Volume", std::nullopt},
        {nullptr, nullptr, "Video"},  // first section name
        {"Sound", nullptr, "Volume"}, // first key name
    };
    for (const Row& r : rows)
        EXPECT_EQ(rq::profile::Get(kIni, r.section, r.key), r.value)
            << (r.section ? r.section : "nil") << "/" << (r.key ? r.key : "nil");
}

TEST(Profile, Writes) {
    struct Row {
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after; // nullptr: unchanged
    } rows[] = {
        {"", "Game", "name", "Bob", "[Game]\r\nname=Bob\r\n"},
        {"[Game]\r\nname=Bob\r\n", "game", "NAME", "Al", "[Game]\r\nNAME=Al\r\n"},
        {"[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "z", "3",
         "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
        {"[A]\nx = 1 ; kept\n[B]\ny=2", "B", "w", "v",
         "[A]\r\nx = 1 ; kept\r\n[B]\r\ny=2\r\nw=v\r\n"},
        {"[A]\r\nx=1\r\n", "C", "k", "", "[A]\r\nx=1\r\n[C]\r\nk=\r\n"},
        {"[A]\r\nx=1\r\ny=2\r\n", "A", "x", nullptr, "[A]\r\ny=2\r\n"},
        {"[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "A", nullptr, nullptr, "[B]\r\ny=2\r\n"},
        {"[A]\r\nx=1\r\n", "A", "nope", nullptr, nullptr},
        {"[A]\r\nx=1\r\n", "Z", nullptr, nullptr, nullptr},
        {"[A]\r\nx=1\r\n", nullptr, "x", "2", nullptr},
    };
    for (const Row& r : rows) {
        std::string text = r.before;
        bool changed = rq::profile::Set(text, r.section, r.key, r.value);
        EXPECT_EQ(changed, r.after != nullptr) << r.before;
        EXPECT_EQ(text, r.after ? r.after : r.before) << r.before;
    }
}

TEST(Profile, IntegerValues) {
    struct Row {
        const char* text;
        int32_t value;
    } rows[] = {{"12", 12},
                {"-7", -7},
                {"+3", 3},
                {"0x1F", 31},
                {"42abc", 42},
                {"abc", 0},
                {"", 0},
                {"2147483647", 2147483647},
                {"-2147483648", INT32_MIN},
                {"4294967295", -1}};
    for (const Row& r : rows)
        EXPECT_EQ(rq::profile::ToInt(r.text), r.value) << r.text;
}

// A settings file that exists but cannot be read is not replaced by a file
// holding only the key being written. Run in a child without the right to read
// it (as root, the child drops to an unprivileged user).
TEST(Profile, UnreadableFileIsNotOverwritten) {
    TempDir dir;
    fs::path ini = dir.path / "game.ini";
    { std::ofstream(ini, std::ios::binary) << "[Video]\r\nWidth=800\r\n"; }
    fs::permissions(dir.path, fs::perms::all);
    fs::permissions(ini, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        bool wrote = rq::profile::WriteString(ini.string(), "Sound", "Volume", "5");
        bool read = rq::profile::ReadString(ini.string(), "Video", "Width").has_value();
        _exit(wrote ? 1 : read ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadText(ini.string()), "[Video]\r\nWidth=800\r\n");
}

// ---------------------------------------------------------------------------
// INI exports on a file beside the test program

class IniFile : public ::testing::Test {
protected:
    // A folder of its own beside the test program, so the check for left-over
    // temporary files sees only this test's writes.
    std::string folder = "rqtest_" + std::to_string(getpid()) + "_" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string name = folder + "/game.ini";
    fs::path path = fs::path(rq::ProgramFolder()) / name;
    void SetUp() override {
        fs::create_directory(path.parent_path());
        rqIniAssign(name.c_str());
    }
    void TearDown() override {
        rqIniAssign(nullptr);
        fs::remove_all(path.parent_path());
    }
};

TEST_F(IniFile, RoundTripsEveryKind) {
    rqIniWriteStr("Player", "Name", "Ann");
    rqIniWriteInt("Player", "Score", -1234);
    rqIniWriteBool("Options", "Sound", 1);
    rqIniWriteBool("Options", "Music", 0);
    EXPECT_EQ(ReadText(path.string()),
              "[Player]\r\nName=Ann\r\nScore=-1234\r\n[Options]\r\nSound=1\r\nMusic=0\r\n");
    EXPECT_STREQ(rqIniReadStr("player", "name"), "Ann");
    EXPECT_EQ(rqIniReadInt("Player", "Score"), -1234);
    EXPECT_EQ(rqIniReadBool("Options", "Sound"), 1);
    EXPECT_EQ(rqIniReadBool("Options", "Music"), 0);
    // Missing file parts read as empty and 0.
    EXPECT_STREQ(rqIniReadStr("Player", "Missing"), "");
    EXPECT_STREQ(rqIniReadStr("Nobody", "Name"), "");
    EXPECT_EQ(rqIniReadInt("Nobody", "Score"), 0);
    // No temporary file is left beside it.
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        EXPECT_EQ(entry.path(), path);
}

TEST_F(IniFile, ReadsLimitsAndTruthiness) {
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += static_cast<char>('a' + i % 26);
    rqIniWriteStr("S", "long", hundred.c_str());
    EXPECT_EQ(std::string(rqIniReadStr("S", "long")), hundred.substr(0, 64));
    rqIniWriteStr("S", "two", "2");
    EXPECT_EQ(rqIniReadBool("S", "two"), 1);
    rqIniWriteBool("S", "byte", 5);
    EXPECT_STREQ(rqIniReadStr("S", "byte"), "5");
    rqIniWriteStr("S", "word", "yes");
    EXPECT_EQ(rqIniReadBool("S", "word"), 0);
    // The text a read returns stays put until the next read.
    const char* first = rqIniReadStr("S", "two");
    EXPECT_STREQ(first, "2");
}

// Drops the rights that let root write anywhere, so a read-only folder is
// read-only to this process too (the user stays the same, so the log file
// stays writable).
bool DropFileOverrides() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    if (syscall(SYS_capget, &header, caps) != 0)
        return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        caps[cap / 32].effective &= ~(1u << (cap % 32));
    return syscall(SYS_capset, &header, caps) == 0;
}

// Runs body in a child process without those rights; its exit code.
int InChildWithoutOverrides(const std::function<void()>& body) {
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        if (!DropFileOverrides())
            _exit(3);
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A failed INI write is logged once, naming the file as the engine knows it
// and the reason; the same failure again adds nothing. The file stays as it
// was and no temporary file is left.
TEST_F(IniFile, FailedWritesAreLoggedWithTheFileAndTheReason) {
    rqIniWriteStr("Video", "Width", "800");
    const std::string before = ReadText(path.string());
    const std::string shown = rq::ProgramFolder() + name;
    const fs::path folder = path.parent_path();
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::string value;
        const char* reason;
    };
    const Case cases[] = {
        {"a read-only folder",
         [&] { fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec); }, "1024",
         "Permission denied"},
        // A full disk, as far as this process is concerned; the log line
        // still fits.
        {"a file size limit",
         [] {
             signal(SIGXFSZ, SIG_IGN);
             rlimit r{1024, 1024};
             setrlimit(RLIMIT_FSIZE, &r);
         },
         std::string(4000, 'w'), "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testlog::Clear();
        EXPECT_EQ(InChildWithoutOverrides([&] {
                      c.setup();
                      rqIniWriteStr("Video", "Width", c.value.c_str());
                      rqIniWriteStr("Video", "Width", c.value.c_str());
                  }),
                  0);
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_EQ(testlog::Take(),
                  (std::vector<testlog::Line>{
                      {"Ini > Cannot Write File: \"" + shown + "\" (" + c.reason + ")", 2}}));
        EXPECT_EQ(ReadText(path.string()), before);
        EXPECT_EQ(Listing(folder), (std::vector<std::string>{"game.ini"}));
    }

    // After a write that succeeds, the next failure is told again.
    testlog::Clear();
    EXPECT_EQ(InChildWithoutOverrides([&] {
                  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
                  rqIniWriteStr("Video", "Width", "1");
                  fs::permissions(folder, fs::perms::owner_all);
                  rqIniWriteStr("Video", "Width", "2");
                  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
                  rqIniWriteStr("Video", "Width", "3");
              }),
              0);
    fs::permissions(folder, fs::perms::owner_all);
    const testlog::Line line{"Ini > Cannot Write File: \"" + shown + "\" (Permission denied)", 2};
    EXPECT_EQ(testlog::Take(), (std::vector<testlog::Line>{line, line}));
    EXPECT_STREQ(rqIniReadStr("Video", "Width"), "2");
}

TEST(IniUnassigned, NothingIsWrittenOrRead) {
    rqIniAssign(nullptr);
    rqIniWriteStr("A", "b", "c");
    EXPECT_STREQ(rqIniReadStr("A", "b"), "");
    EXPECT_EQ(rqIniReadInt("A", "b"), 0);
}

// ---------------------------------------------------------------------------
// Files read for a host

// A name that turns into a FIFO just after it is next looked at (stat): what
// stands there when the file is opened is then no longer what was seen.
// ravenquill_tests links with --wrap=stat, so every stat goes through here.
struct Swap {
    const std::string* path; // the name, and the FIFO that takes its place
    const std::string* fifo;
};
Swap g_swap{};

} // namespace

extern "C" int __real_stat(const char* path, struct stat* st);
extern "C" int __wrap_stat(const char* path, struct stat* st) {
    const int result = __real_stat(path, st);
    if (g_swap.path && *g_swap.path == path) {
        ::rename(g_swap.fifo->c_str(), path);
        g_swap = {};
    }
    return result;
}

namespace {

uint32_t NoUpload(const rq::Image&, bool, bool, uint8_t, uint8_t) {
    return 1;
}
uint32_t NoDdsUpload(const rq::DdsImage&, bool, uint8_t, uint8_t) {
    return 1;
}
void NoDestroy(uint32_t) {}

void StartSound() {
    audio::SetNullOutput(true);
    rqSoundInit(3);
}

// Every % in text replaced by path.
std::string Fill(std::string text, const std::string& path) {
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + path.size()))
        text.replace(at, 1, path);
    return text;
}

// A file a host names for the library to read, where a FIFO, a folder, a
// device or a FIFO swapped in after the name was looked at stands: the host
// gets at once what it gets for a missing file, with the same line, and the
// thing in the file's place is left as it was. In a child: a wait fails.
TEST(HostFiles, WhatIsNoRegularFileIsAFileTheLibraryCannotRead) {
    using namespace file_kinds;
    struct Read {
        const char* what;
        const char* name;
        std::function<void()> prepare;                              // in the child
        std::function<std::string(const std::string& path)> answer; // in the child
        // What a missing file gives, and its log line ("" for none); % is the path.
        const char* expected;
        const char* line;
    };
    const Read reads[] = {
        {"the console's exec", "autoexec.cfg",
         [] {
             static rqTexture font{};
             font.width = font.height = 256;
             rq::Engine().viewport = rq::Viewport{0, 0, 800, 600};
             rqConsoleCreate(&font, 0x101010, 0xC0C0C0);
         },
         [](const std::string& path) {
             rq::console::Execute("exec " + path);
             std::string printed;
             for (const std::string& l : rq::console::Get()->lines)
                 printed += l + "\n";
             return printed;
         },
         "config file not found - \"^2%^0\"\n", ""},
        {"a texture", "wall.png",
         [] {
             rq::Backend() = rq::TextureBackend{&NoUpload, &NoDdsUpload, &NoDestroy};
         },
         [](const std::string& path) {
             const rqTexture* t = rqTextureLoad(nullptr, path.c_str(), 0, 0);
             return t ? std::string(t->name) + " " + std::to_string(t->width) + "x" +
                            std::to_string(t->height)
                      : std::string("none");
         },
         "TEXDEFAULT 64x64", "Texture > Error of Reading or Format Not Supported: \"%\""},
        {"a WAV sample", "shot.wav", &StartSound,
         [](const std::string& path) { return std::to_string(rqSoundLoad(nullptr, path.c_str())); },
         "65535", "Sound > File Not Found: \"%\""},
        {"the Ogg track", "music.ogg", &StartSound,
         [](const std::string& path) { return std::to_string(rqOggLoad(path.c_str())); }, "0",
         "Ogg Vorbis: File Not Found - \"%\""},
        {"an archive", "data.mpx", [] { rqPackReset(0); },
         [](const std::string& path) {
             uint32_t size = 7;
             const uint8_t* data = rqPackLoadInMem(path.c_str(), "a.txt", &size, nullptr);
             return std::string(data ? "data" : "null") + " " + std::to_string(size);
         },
         "null 0", "Archive > File Not Found: \"%\""},
    };
    struct Place {
        const char* what;
        Kind kind;
        bool swapped; // a regular file that a FIFO replaces once it is looked at
    };
    const Place places[] = {
        {"missing", Kind::Missing, false}, // the answer all the others give
        {"a FIFO", Kind::Fifo, false},
        {"a folder", Kind::Folder, false},
        {"a link to /dev/null", Kind::LinkToDevNull, false},
        {"a file swapped for a FIFO after the look", Kind::Fifo, true},
    };
    for (const Read& r : reads) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(r.what) + ", the file being " + place.what);
            TempDir here;
            const std::string path = here / r.name;
            const std::string fifo = here / "pipe";
            if (place.swapped) {
                Make(path, Kind::Regular, "not read\n");
                Make(fifo, Kind::Fifo);
            } else {
                Make(path, place.kind);
            }
            testlog::Clear();
            const ChildRun run = RunInChild([&] {
                r.prepare();
                testlog::Clear();
                if (place.swapped)
                    g_swap = {&path, &fifo};
                std::fputs(r.answer(path).c_str(), stdout);
            });
            // Every row is tried, so that one hang does not hide the others.
            EXPECT_FALSE(run.hung);
            if (run.hung)
                continue;
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_EQ(run.output, Fill(r.expected, path));
            std::vector<testlog::Line> lines;
            if (*r.line)
                lines.emplace_back(Fill(r.line, path), 2);
            EXPECT_EQ(testlog::Take(), lines);
            ExpectUnchanged(path, place.kind);
            EXPECT_EQ(Listing(here.path), place.kind == Kind::Missing
                                              ? std::vector<std::string>{}
                                              : std::vector<std::string>{r.name});
        }
    }
}

} // namespace
