// Shared helpers: the OS edition table, memory figures, number texts, the
// system-information block, the initialisation time, screenshot names and
// the JPEG writer, safe file replacement, folder creation, and the core
// exports without a window.
#include <gtest/gtest.h>

#include <jpeglib.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "compiled_locales.h"
#include "ravenquill.h"
#include "replace_table.h"
#include "rqEngine.h"
#include "rqUtils.h"
#include "rqWindow.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

// Builds an NT-line version record (platformId 2) with product type 1 unless given. The table uses
// product 3 for server editions, architecture 9 for 64-bit and 0 for 32-bit.
rq::OsVersion Nt(uint32_t major, uint32_t minor, uint32_t build, uint8_t product = 1,
                 uint16_t arch = 0, uint16_t suite = 0, uint16_t spMajor = 0,
                 uint16_t spMinor = 0) {
    rq::OsVersion v;
    v.platformId = 2;
    v.major = major;
    v.minor = minor;
    v.build = build;
    v.productType = product;
    v.architecture = arch;
    v.suiteMask = suite;
    v.spMajor = spMajor;
    v.spMinor = spMinor;
    return v;
}

// 6.2 has no edition name, so two spaces remain. 4.0 shows neither build nor bits, and 5.2 with
// 64-bit desktop names XP x64. Suite 0x0200 picks Home, 0x0100 Professional, and a non-zero
// service pack appends "SP major.minor".
TEST(WindowsText, EditionTable) {
    struct Row {
        rq::OsVersion v;
        std::string text;
    } rows[] = {
        {Nt(6, 1, 7601, 1, 9, 0, 1, 0), "Windows 7 (build: 7601) 64-bit SP 1.0"},
        {Nt(6, 1, 7600, 3, 0), "Windows Server 2008 R2 (build: 7600) 32-bit"},
        {Nt(6, 0, 6002, 1, 0, 0, 2, 0), "Windows Vista (build: 6002) 32-bit SP 2.0"},
        {Nt(6, 0, 6001, 3, 9), "Windows Server 2008 (build: 6001) 64-bit"},
        {Nt(6, 2, 9200, 1, 9), "Windows  (build: 9200) 64-bit"},
        {Nt(6, 1, 7601, 1, 6), "Windows 7 (build: 7601)"}, // other architectures add nothing
        {Nt(5, 2, 3790, 1, 9), "Windows XP Professional x64 Edition (build: 3790)"},
        {Nt(5, 2, 3790, 3, 9), "Windows Server 2003 (build: 3790)"},
        {Nt(5, 2, 3790, 1, 0), "Windows Server 2003 (build: 3790)"},
        {Nt(5, 1, 2600, 1, 0, 0x0200, 3, 0), "Windows XP Home Edition (build: 2600) SP 3.0"},
        {Nt(5, 1, 2600, 1, 0, 0x0100), "Windows XP Professional (build: 2600)"},
        {Nt(5, 0, 2195, 1, 0, 0, 4, 0), "Windows 2000 (build: 2195) SP 4.0"},
        {Nt(4, 0, 1381, 1, 0, 0, 6, 0), "Windows  SP 6.0"},
        {[] {
             // The same numbers on platform 1 give only "Windows ".
             rq::OsVersion v = Nt(4, 10, 2222);
             v.platformId = 1; // the Windows 9x line
             return v;
         }(),
         "Windows "},
    };
    for (const Row& r : rows)
        EXPECT_EQ(rq::WindowsText(true, &r.v), r.text) << r.text;
    // With no version record, the flag picks "Unknown" when true and "-" when false.
    EXPECT_EQ(rq::WindowsText(true, nullptr), "Unknown");
    EXPECT_EQ(rq::WindowsText(false, nullptr), "-");
}

TEST(MemoryFigures, MegabytesAsA32BitProgramSawThem) {
    struct Row {
        uint64_t bytes;
        uint32_t mb;
    } rows[] = {
        {2ull << 30, 2048},           {3ull << 29, 1536},
        {8ull << 30, 4096},      // past 4 GiB the count stops at 4 GiB - 1
        {1048576ull * 5 / 2, 2}, // 2.5 rounds to even
        {1048576ull * 7 / 2, 4}, // 3.5 rounds to even
        {1048576ull * 3 + 600000, 4}, {0, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(rq::MemoryMb(r.bytes), r.mb) << r.bytes;
}

TEST(NumberTexts, StrToInt) {
    struct Row {
        const char* text;
        int32_t value;
    } rows[] = {{"15", 15},
                {"  -8", -8},
                {"+4", 4},
                {"$ff", 255},
                {"0x10", 16},
                {"12a", 0},
                {"", 0},
                {"-", 0},
                {"2147483647", INT32_MAX},
                {"-2147483648", INT32_MIN},
                {"2147483648", 0},
                {"99999999999", 0},
                {"1 ", 0}};
    for (const Row& r : rows)
        EXPECT_EQ(rq::StrToInt(r.text), r.value) << r.text;
    EXPECT_STREQ(rq::OnOff(true), "On");
    EXPECT_STREQ(rq::OnOff(false), "Off");
}

TEST(StartUpLines, InitializationTime) {
    EXPECT_EQ(rq::InitializationTimeText(1500), "Time For Initialization: 1 sec - 50 ms");
    EXPECT_EQ(rq::InitializationTimeText(1000), "Time For Initialization: 0 sec - 0 ms");
    EXPECT_EQ(rq::InitializationTimeText(2047), "Time For Initialization: 1 sec - 4 ms");
    EXPECT_EQ(rq::InitializationTimeText(9), "Time For Initialization: 0 sec - 0 ms");
}

TEST(SystemInfoBlock, LinesInOrder) {
    // Level 1 lines are headings and level 0 lines hang under them. "\r\n" on the last line of a
    // group leaves a blank line before the next section.
    rq::SystemInfo i;
    i.width = 800;
    i.height = 600;
    i.colorDepth = 32;
    i.frequency = 0;
    i.antialiasing = 4;
    i.fullscreen = false;
    i.vsync = true;
    i.osText = "-";
    i.hasComputer = true;
    i.computer = "HOST";
    i.hasUser = false;
    i.videoAdapter = "Screen 0";
    i.processor = "CPU X";
    i.memTotalMb = 2048;
    i.memFreeMb = 1536;
    i.glVersion = "2.1 Mesa";
    i.glRenderer = "llvmpipe";
    i.maxTextureSize = 8192;
    i.maxAnisotropy = 16;
    std::vector<std::pair<uint8_t, std::string>> want = {
        {1, "Display Mode: 800x600:32 bpp"},
        {0, "  > Frequency: default"},
        {0, "  > AntiAliasing: 4x"},
        {0, "  > FullScreen: Off"},
        {0, "  > VSync: On\r\n"},
        {0, "[SYSTEM]-----------------------------------------"},
        {1, "OS: -"},
        {1, "Computer: HOST"},
        {0, "[HARDWARE]---------------------------------------"},
        {1, "Video Adapter: Screen 0"},
        {1, "Processor: CPU X"},
        {1, "Memory:"},
        {0, "  > Total: 2048 Mb"},
        {0, "  > Free: 1536 Mb\r\n"},
        {0, "[OPENGL]-----------------------------------------"},
        {1, "Version: 2.1 Mesa"},
        {1, "Renderer: llvmpipe"},
        {1, "Max Texture Size: 8192"},
        {1, "Max Anisotropy: 16"},
    };
    EXPECT_EQ(rq::SystemInfoLines(i), want);
    // Section headers are padded with dashes to exactly 49 characters.
    for (const auto& [level, text] : want)
        if (text[0] == '[') {
            EXPECT_EQ(text.size(), 49u) << text;
        }

    i.frequency = 75;
    i.antialiasing = 0;
    i.fullscreen = true;
    i.vsync = false;
    i.hasUser = true;
    i.user = "ann";
    auto lines = rq::SystemInfoLines(i);
    // Frequency 0 prints "default" while 75 prints "75 Hz". Antialiasing 0 prints "Off" instead of
    // "0x".
    EXPECT_EQ(lines[1].second, "  > Frequency: 75 Hz");
    EXPECT_EQ(lines[2].second, "  > AntiAliasing: Off");
    EXPECT_EQ(lines[3].second, "  > FullScreen: On");
    EXPECT_EQ(lines[4].second, "  > VSync: Off\r\n");
    // With hasUser set, a User line is added after Computer at index 8, and that line carries the
    // group's closing "\r\n".
    EXPECT_EQ(lines[8], (std::pair<uint8_t, std::string>{1, "User: ann\r\n"}));
}

TEST(ProcessorText, TrimmedAndPrintable) {
    // Reads the real machine's processor text, which must come back trimmed and free of embedded
    // NULs.
    std::string p = rq::ProcessorName();
    ASSERT_FALSE(p.empty());
    EXPECT_NE(p.front(), ' ');
    EXPECT_NE(p.back(), ' ');
    for (char c : p)
        EXPECT_NE(c, '\0');
}

TEST(Screenshot, FileNames) {
    std::tm t{};
    t.tm_mday = 5;
    t.tm_mon = 2;
    t.tm_year = 117;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 3;
    // tm_mon counts from 0 and tm_year from 1900, so 2 and 117 print as 3 and 2017. Fields have no
    // zero padding.
    EXPECT_EQ(rq::ScreenshotName("Game", t), "Game 5-3-2017-9-7-3.jpg");
    // Path separators in the title become underscores.
    EXPECT_EQ(rq::ScreenshotName("a/b\\c", t), "a_b_c 5-3-2017-9-7-3.jpg");
    // The title is cut to 255 characters before the time stamp is added.
    EXPECT_EQ(rq::ScreenshotName(std::string(300, 'x'), t),
              std::string(255, 'x') + " 5-3-2017-9-7-3.jpg");
    t.tm_mday = 31;
    t.tm_mon = 11;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
    EXPECT_EQ(rq::ScreenshotName("Game", t), "Game 31-12-2017-23-59-58.jpg");
}

// Date and time texts in the user's time locale, in two locales compiled for
// the test.
class LocaleTexts : public testing::Test {
protected:
    // Shared across the suite. Its compiled flag tells whether the two locales could be built.
    static inline CompiledLocales* locales = nullptr;

    static void SetUpTestSuite() { locales = new CompiledLocales({"en_US", "de_DE"}); }
    static void TearDownTestSuite() {
        delete locales;
        locales = nullptr;
    }
#if defined(__SANITIZE_ADDRESS__)
    // glibc keeps the list it makes of LOCPATH's folders: not ours to free.
    void SetUp() override {
        // Leak checking is paused for the whole test, since the locale lookups allocate that list.
        __lsan_disable();
    }
    void TearDown() override {
        __lsan_enable();
    }
#endif
    // Builds 5 March 2017 at the given hour, 07 minutes and 03 seconds.
    static std::tm At(int hour) {
        std::tm t{};
        t.tm_mday = 5;
        t.tm_mon = 2;
        t.tm_year = 117;
        t.tm_hour = hour;
        t.tm_min = 7;
        t.tm_sec = 3;
        return t;
    }
};

TEST_F(LocaleTexts, CFormsWithoutAnInstalledLocale) {
    for (const char* name : {"C", "xx_NOWHERE.UTF-8"}) {
        // An unknown locale name falls back to the C forms, the same as "C" itself.
        EXPECT_EQ(rq::FormatShortDate(At(21), name), "03/05/17") << name;
        EXPECT_EQ(rq::FormatTime24(At(21), name), "21:07:03") << name;
    }
}

TEST_F(LocaleTexts, TheUsersLocaleWithTheClockForcedTo24Hours) {
    if (!locales->compiled)
        GTEST_SKIP() << "localedef or the locale sources are missing";
    struct Row {
        const char* locale;
        int hour;
        const char* date;
        const char* time;
    } rows[] = {
        {"en_US.UTF-8", 21, "03/05/2017", "21:07:03"}, // 12-hour clock with PM in that locale
        {"en_US.UTF-8", 9, "03/05/2017", "09:07:03"},
        {"de_DE.UTF-8", 21, "05.03.2017", "21:07:03"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(rq::FormatShortDate(At(r.hour), r.locale), r.date) << r.locale;
        EXPECT_EQ(rq::FormatTime24(At(r.hour), r.locale), r.time) << r.locale;
    }
    // Without a name, the environment decides.
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(rq::FormatShortDate(At(9)), "05.03.2017");
    ::unsetenv("LC_ALL");
}

// Decodes a JPEG to RGB rows, top row first.
std::vector<uint8_t> DecodeJpeg(const std::string& path, int& w, int& h) {
    // An unreadable file returns an empty vector and leaves w and h unchanged.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // With the standard error manager, a corrupt file makes libjpeg end the process instead of
    // returning here.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // Forces three-channel output whatever colour space the file was stored in.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    w = static_cast<int>(cinfo.output_width);
    h = static_cast<int>(cinfo.output_height);
    std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3));
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each row goes to the offset given by output_scanline, so row 0 of the result is the
        // image's top row.
        JSAMPROW row = rgb.data() + static_cast<size_t>(cinfo.output_scanline) * w * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return rgb;
}

TEST(Screenshot, JpegKeepsRowOrderAndFailsCleanly) {
    // A folder per process id keeps test runs that overlap from sharing files.
    fs::path dir = fs::temp_directory_path() / ("rqjpeg" + std::to_string(getpid()));
    fs::create_directories(dir);
    const int w = 32, h = 16;
    std::vector<uint8_t> rgb(w * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Green is never set and stays 0 from the vector's zero fill.
            uint8_t* p = &rgb[(y * w + x) * 3];
            p[0] = y < h / 2 ? 255 : 0; // red top half
            p[2] = y < h / 2 ? 0 : 255; // blue bottom half
        }
    std::string path = (dir / "shot.jpg").string();
    ASSERT_TRUE(rq::WriteJpeg(path, rgb.data(), w, h));
    int dw = 0, dh = 0;
    std::vector<uint8_t> back = DecodeJpeg(path, dw, dh);
    ASSERT_EQ(dw, w);
    ASSERT_EQ(dh, h);
    // Pixels are sampled two rows from each edge, away from the colour boundary that lossy
    // compression blurs. That is why loose thresholds of 200 and 60 are used.
    const uint8_t* top = &back[(2 * w + 16) * 3];
    const uint8_t* bottom = &back[((h - 3) * w + 16) * 3];
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 60);
    EXPECT_GT(bottom[2], 200);
    EXPECT_LT(bottom[0], 60);

    EXPECT_FALSE(rq::WriteJpeg((dir / "missing" / "x.jpg").string(), rgb.data(), w, h));
    // A zero-sized image fails and leaves no file under that name.
    EXPECT_FALSE(rq::WriteJpeg((dir / "empty.jpg").string(), rgb.data(), 0, 0));
    EXPECT_FALSE(fs::exists(dir / "empty.jpg"));
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++files;
    // Only shot.jpg may remain, so neither failed write left a temporary file.
    EXPECT_EQ(files, 1u); // no temporary file left behind
    fs::remove_all(dir);
}

// ---------------------------------------------------------------------------
// Safe file replacement

mode_t ModeOf(const fs::path& p) {
    // If stat fails, the zeroed struct makes the result 0. Masking with 07777 keeps the
    // permission, setuid, setgid and sticky bits.
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(AtomicFile, ReplacesKeepingModeAndWritingThroughLinks) {
    TempDir dir;
    // A new file gets the usual mode for new files.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // umask is read by setting and restoring it, and a new file gets 0666 minus that mask. For
    // example, a mask of 022 gives 0644.
    ASSERT_TRUE(rq::WriteFileAtomic(dir / "new.ini", "a", 1));
    EXPECT_EQ(ModeOf(dir / "new.ini"), 0666 & ~mask);

    // A private file stays private.
    WriteFile(dir / "secret.ini", std::string("old"));
    ::chmod((dir / "secret.ini").c_str(), 0600);
    ASSERT_TRUE(rq::WriteFileAtomic(dir / "secret.ini", "new", 3));
    EXPECT_EQ(ReadText(dir / "secret.ini"), "new");
    // Replacing keeps the old file's mode, so the 0600 file does not become 0644.
    EXPECT_EQ(ModeOf(dir / "secret.ini"), 0600u);

    // Links, relative and absolute, stay links; the file they name changes.
    fs::create_directory(dir.path / "real");
    WriteFile(dir / "real/game.ini", std::string("old"));
    fs::create_symlink("real/game.ini", dir.path / "relative.ini");
    // absolute.ini is an absolute link to relative.ini, which points on to real/game.ini. The
    // write has to follow both links.
    fs::create_symlink(dir.path / "relative.ini", dir.path / "absolute.ini");
    ASSERT_TRUE(rq::WriteFileAtomic(dir / "absolute.ini", "via links", 9));
    EXPECT_TRUE(fs::is_symlink(dir.path / "relative.ini"));
    EXPECT_TRUE(fs::is_symlink(dir.path / "absolute.ini"));
    EXPECT_EQ(ReadText(dir / "real/game.ini"), "via links");
    // A link to a file not made yet makes that file.
    fs::create_symlink("real/later.ini", dir.path / "later.ini");
    // A link whose target is missing still works: the target is created and the link stays.
    ASSERT_TRUE(rq::WriteFileAtomic(dir / "later.ini", "made", 4));
    EXPECT_TRUE(fs::is_symlink(dir.path / "later.ini"));
    EXPECT_EQ(ReadText(dir / "real/later.ini"), "made");

    // No temporary file remains in either folder after all the writes.
    EXPECT_EQ(Listing(dir.path), (std::vector<std::string>{"absolute.ini", "later.ini", "new.ini",
                                                           "real", "relative.ini", "secret.ini"}));
    EXPECT_EQ(Listing(dir.path / "real"), (std::vector<std::string>{"game.ini", "later.ini"}));
}

// The engine's writer (INI files, screenshots, downloads) in the table that
// every writer of the collection passes. The engine has no fatal exit of its
// own: its crash is the kill.
replace_table::Writer EngineWriter() {
    replace_table::Writer w;
    // Wraps WriteFileAtomic as the write callback of the shared replacement table.
    w.write = [](const std::string& path, const std::string& bytes) {
        return rq::WriteFileAtomic(path, bytes.data(), bytes.size());
    };
    return w;
}

TEST(AtomicFile, ReplacedSafely) {
    replace_table::RunAll(EngineWriter());
}

TEST(AtomicFile, KilledWhileSavingLeavesAWholeFileAndTheNextSaveNoTemporary) {
    replace_table::RunKills(EngineWriter());
}

TEST(AtomicFile, LongestNamesAreWritable) {
    // The temporary name is short, so a name at the folder's limit still
    // gets its temporary file beside it.
    TempDir dir;
    const std::string name(250, 'n');
    // 250 characters is close to the usual 255-byte name limit, and the write still succeeds.
    ASSERT_TRUE(rq::WriteFileAtomic(dir / name, "x", 1));
    EXPECT_EQ(ReadText(dir / name), "x");
    EXPECT_EQ(Listing(dir.path), (std::vector<std::string>{name}));
}

// The steps AtomicFile takes, recorded through its system-call seam; one of
// them can be made to fail.
struct Steps {
    // Static so the plain function pointers installed in the seam can reach it. log records each
    // call in order, and failing names the step to fail.
    static inline std::vector<std::string> log;
    static inline std::string failing;
    // Remembers the descriptor that write used, so Fsync can tell the data file's sync from other
    // syncs.
    static inline int fileFd = -1;

    static ssize_t Write(int fd, const void* p, size_t n) {
        log.push_back("write");
        fileFd = fd;
        if (failing == "write") {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, p, n);
    }
    static int Fsync(int fd) {
        struct stat st {};
        ::fstat(fd, &st);
        log.push_back(S_ISDIR(st.st_mode) ? "fsync folder"
                      : fd == fileFd      ? "fsync file"
                                          : "fsync other");
        if (failing == "fsync") {
            errno = EIO;
            return -1;
        }
        return ::fsync(fd);
    }
    static int Rename(const char* from, const char* to) {
        log.push_back("rename");
        if (failing == "rename") {
            // EXDEV is the error a rename across file systems reports.
            errno = EXDEV;
            return -1;
        }
        return ::rename(from, to);
    }
};

class AtomicFileSteps : public testing::Test {
protected:
    // Captured when the fixture is built, before SetUp swaps in the recorders, and restored in
    // TearDown.
    safe_write::SystemCalls saved = safe_write::Calls();
    TempDir dir;
    void SetUp() override {
        Steps::log.clear();
        Steps::failing.clear();
        // syncfs stays the real call and is not recorded.
        safe_write::Calls() = {&Steps::Write, &Steps::Fsync, &::syncfs, &Steps::Rename};
        WriteFile(dir / "save.dat", std::string("old"));
    }
    void TearDown() override { safe_write::Calls() = saved; }
};

TEST_F(AtomicFileSteps, DataIsSyncedBeforeTheRenameAndTheFolderAfterIt) {
    ASSERT_TRUE(rq::WriteFileAtomic(dir / "save.dat", "new", 3));
    // The data is synced before the rename, so the name never points at bytes not yet on disk. The
    // folder is synced after it, so the rename itself is kept.
    EXPECT_EQ(Steps::log,
              (std::vector<std::string>{"write", "fsync file", "rename", "fsync folder"}));
    EXPECT_EQ(ReadText(dir / "save.dat"), "new");
}

TEST_F(AtomicFileSteps, AFailedStepLeavesTheOldFileAndNoTemporary) {
    const std::pair<const char*, int> steps[] = {
        {"write", ENOSPC}, {"fsync", EIO}, {"rename", EXDEV}};
    for (const auto& [step, reason] : steps) {
        Steps::failing = step;
        int error = 0;
        // The failing call's errno comes back through the out parameter, so the write, fsync and
        // rename steps report ENOSPC, EIO and EXDEV.
        EXPECT_FALSE(rq::WriteFileAtomic(dir / "save.dat", "new", 3, &error)) << step;
        EXPECT_EQ(error, reason) << step;
        EXPECT_EQ(ReadText(dir / "save.dat"), "old") << step;
        // The same fixture file serves every step, since each failure leaves "old" in place and
        // nothing else.
        EXPECT_EQ(Listing(dir.path), (std::vector<std::string>{"save.dat"})) << step;
    }
}

TEST(AtomicFile, RealFailuresLeaveNothingBehind) {
    TempDir dir;
    // The target is a folder: the rename fails.
    fs::create_directory(dir.path / "taken");
    WriteFile(dir / "taken/inside", std::string("x"));
    // Renaming over a non-empty folder fails, and the temporary made for it is removed.
    EXPECT_FALSE(rq::WriteFileAtomic(dir / "taken", "data", 4));
    // A folder that does not exist: nothing can be made.
    EXPECT_FALSE(rq::WriteFileAtomic(dir / "none/file", "data", 4));
    // Abandoned halfway: the temporary goes with the object.
    {
        // An AtomicFile destroyed after Write but before any commit removes its temporary, so only
        // "taken" is left.
        rq::AtomicFile file;
        ASSERT_TRUE(file.Open(dir / "half"));
        ASSERT_TRUE(file.Write("part", 4));
    }
    EXPECT_EQ(Listing(dir.path), (std::vector<std::string>{"taken"}));
}

TEST(Folders, CreatedForAFilePath) {
    fs::path dir = fs::temp_directory_path() / ("rqdirs" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path before = fs::current_path();
    // Backslashes and slashes both split the path, and all three folders are created.
    EXPECT_TRUE(rq::CreateFoldersFor(dir.string() + "\\a\\b/c\\file.txt"));
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
    // A bare file name needs no folder and counts as success.
    EXPECT_TRUE(rq::CreateFoldersFor("plain.txt"));
    EXPECT_EQ(fs::current_path(), before);
    // An empty regular file standing where a folder is needed makes the call fail.
    std::FILE* f = std::fopen((dir / "blocker").c_str(), "w");
    std::fclose(f);
    EXPECT_FALSE(rq::CreateFoldersFor((dir / "blocker" / "x" / "y.txt").string()));
    fs::remove_all(dir);
}

TEST(CoreExports, ValuesWithoutAWindow) {
    // The state of a process whose engine never started.
    rq::Engine() = rq::EngineState{};
    EXPECT_EQ(rqGetTimer(), 60);
    rqSetTimer(25);
    EXPECT_EQ(rqGetTimer(), 25);
    // Puts back the default of 60 for tests that run later.
    rqSetTimer(60);
    EXPECT_STREQ(rqVersion(), "Ravenquill v1.0.1");
    EXPECT_EQ(rqDeltaTime(), 0.0);
    // With no window the engine reports itself active, and the handle is null.
    EXPECT_EQ(rqIsActive(), 1);
    EXPECT_EQ(rqGetHandle(), nullptr);
    int64_t a = rqCPUTime();
    int64_t b = rqCPUTime();
    EXPECT_LE(a, b);
    // m/d/yyyy and H:mm:ss
    std::string date = rqLocalDate(), time = rqLocalTime();
    EXPECT_EQ(std::count(date.begin(), date.end(), '/'), 2) << date;
    EXPECT_EQ(std::count(time.begin(), time.end(), ':'), 2) << time;
    // A colon third from the end shows the seconds are always two digits, for example "9:05:07".
    EXPECT_EQ(time.substr(time.size() - 3, 1), ":");
}

} // namespace
