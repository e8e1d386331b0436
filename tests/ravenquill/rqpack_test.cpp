/*
 * Tests the MPX archive reader through its C exports. Archives written by hand check the byte
 * format apart from the mpx writer, and round trips through the writer cover both methods, with
 * and without a password. Other cases cover logged open failures, password rules, lookup that
 * ignores case, damaged or truncated archives, extraction that stays inside the target folder, a
 * size limit enforced by memory, and extraction killed at random by forked children. The reader
 * keeps one open archive, cached by name, so tests call rqPackReset to force a reopen. PackTest
 * does a full reset and drains the captured log around each test.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>

#include "log_capture.h"
#include "mpxwriter.h"
#include "rqPack.h"
#include "rqEngine.h"
#include "safe_write.h"
#include "temp_dir.h"

namespace {

// Names for rqPackExtractFiles are passed as tagged arguments, with the pointer carried in an
// intptr_t.
rqTypedArg Text(const char* s) {
    return {reinterpret_cast<intptr_t>(s), rqArgText};
}

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// size starts at 12345, so a failed load must set it to 0 rather than leave it. The "<null>"
// result lets EXPECT_EQ compare failures like text.
std::string LoadEntry(const std::string& archive, const std::string& name) {
    uint32_t size = 12345;
    uint8_t* p = rqPackLoadInMem(archive.c_str(), name.c_str(), &size, nullptr);
    if (!p) {
        EXPECT_EQ(size, 0u);
        return "<null>";
    }
    return std::string(reinterpret_cast<char*>(p), size);
}

class PackTest : public ::testing::Test {
protected:
    // A full reset closes the cached archive and forgets the password, as PasswordRules and
    // PackHook show.
    void SetUp() override {
        rqPackReset(0);
        testlog::Take();
    }
    void TearDown() override { rqPackReset(0); }

    // Method 0 is zlib and 1 is LZO1X, as the hand-written fixtures show; other values are written
    // as given.
    std::string MakeArchive(const std::string& file, const std::vector<mpx::Input>& inputs,
                            uint8_t method = 0, const std::string& password = "") {
        std::string path = dir / file;
        std::string error;
        EXPECT_TRUE(mpx::Write(path, inputs, method, password, &error)) << error;
        return path;
    }

    TempDir dir;
};

// --- A hand-written archive: the format itself, independent of the packer. ---

void PushScrambled(std::vector<uint8_t>& v, const std::string& s) {
    // A length byte that is not scrambled, truncated to 8 bits, then each byte XORed with the
    // format's key.
    v.push_back(static_cast<uint8_t>(s.size()));
    for (char c : s)
        v.push_back(static_cast<uint8_t>(c) ^ kPackScrambleKey);
}
// Little-endian 32-bit value.
void Push32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// packed holds the stream bytes as stored; the size of expected goes into the record as the
// unpacked size.
struct FixtureEntry {
    std::string name;
    std::vector<uint8_t> packed;
    std::string expected;
};

// The layout is "MPX", the scrambled password, a method byte, a count byte, a zero byte, and a
// 4-byte directory offset. Then come the entry data back to back, all scrambled names, and finally
// one 12-byte record per entry: offset, packed size, unpacked size. With an empty password the
// header is 11 bytes, and the offset field sits at bytes 7 to 10.
std::vector<uint8_t> HandWritten(uint8_t method, const std::string& password,
                                 const std::vector<FixtureEntry>& entries) {
    std::vector<uint8_t> v = {'M', 'P', 'X'};
    PushScrambled(v, password);
    v.push_back(method);
    v.push_back(static_cast<uint8_t>(entries.size()));
    v.push_back(0);
    // The directory offset is only known after the data is written, so a zero is written now and
    // patched below.
    size_t dirAt = v.size();
    Push32(v, 0);
    std::vector<uint32_t> offsets;
    for (const auto& e : entries) {
        offsets.push_back(static_cast<uint32_t>(v.size()));
        v.insert(v.end(), e.packed.begin(), e.packed.end());
    }
    uint32_t dir = static_cast<uint32_t>(v.size());
    for (int i = 0; i < 4; ++i)
        v[dirAt + i] = static_cast<uint8_t>(dir >> (8 * i));
    for (const auto& e : entries)
        PushScrambled(v, e.name);
    // The records come last, which lets RecordAt find record i from the end of the file.
    for (size_t i = 0; i < entries.size(); ++i) {
        Push32(v, offsets[i]);
        Push32(v, static_cast<uint32_t>(entries[i].packed.size()));
        Push32(v, static_cast<uint32_t>(entries[i].expected.size()));
    }
    return v;
}

TEST_F(PackTest, HandWrittenArchivesDecode) {
    // zlib streams made of one stored block with their Adler-32 sums; LZO1X
    // streams of one literal run and the end marker.
    const std::vector<FixtureEntry> zlibEntries = {
        {"hi.txt",
         {0x78, 0x01, 0x01, 0x02, 0x00, 0xFD, 0xFF, 'h', 'i', 0x01, 0x3B, 0x00, 0xD2},
         "hi"},
        {"dir\\abc.txt",
         {0x78, 0x01, 0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c', 0x02, 0x4D, 0x01, 0x27},
         "abc"},
    };
    const std::vector<FixtureEntry> lzoEntries = {
        {"hi.txt", {0x16, 'h', 'e', 'l', 'l', 'o', 0x11, 0x00, 0x00}, "hello"},
        {"dir\\abc.txt", {0x14, 'a', 'b', 'c', 0x11, 0x00, 0x00}, "abc"},
    };
    struct Case {
        uint8_t method;
        std::string password;
        const std::vector<FixtureEntry>* entries;
    };
    for (const Case& c : {Case{0, "", &zlibEntries}, Case{0, "pw", &zlibEntries},
                          Case{1, "", &lzoEntries}, Case{1, "pw", &lzoEntries}}) {
        SCOPED_TRACE(int(c.method));
        SCOPED_TRACE(c.password);
        // Every case reuses the path fixture.mpx, and the archive is cached by name; without a
        // reset the previous case's bytes would be read.
        rqPackReset(0);
        std::string path = dir / "fixture.mpx";
        WriteFile(path, HandWritten(c.method, c.password, *c.entries));
        // The password is compared when the archive is opened, so it must be set first.
        rqPackSetPassword(c.password.c_str());
        EXPECT_STREQ(rqPackGetFileList(path.c_str(), ';'), "hi.txt;dir\\abc.txt");
        for (const auto& e : *c.entries)
            EXPECT_EQ(LoadEntry(path, e.name), e.expected);
    }
}

TEST_F(PackTest, PackerRoundTrips) {
    std::vector<uint8_t> big;
    for (uint32_t i = 0; i < 300000; ++i)
        big.push_back(static_cast<uint8_t>((i * 7) ^ (i >> 9)));
    std::vector<uint8_t> noise;
    uint32_t x = 12345;
    for (int i = 0; i < 5000; ++i)
        noise.push_back(static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16));
    const std::vector<mpx::Input> inputs = {
        {"a.png", Bytes("first")}, {"empty.bin", {}}, {"big.bin", big}, {"noise.bin", noise}};
    for (uint8_t method : {uint8_t{0}, uint8_t{1}}) {
        for (std::string password : {"", "secret"}) {
            SCOPED_TRACE(int(method));
            SCOPED_TRACE(password);
            rqPackReset(0);
            std::string path = MakeArchive("rt.mpx", inputs, method, password);
            rqPackSetPassword(password.c_str());
            EXPECT_STREQ(rqPackGetFileList(path.c_str(), ','), "a.png,empty.bin,big.bin,noise.bin");
            for (const auto& in : inputs) {
                uint32_t size = 0;
                uint8_t* p = rqPackLoadInMem(path.c_str(), in.name.c_str(), &size, nullptr);
                // A zero-byte entry loads as a null pointer.
                if (in.data.empty()) {
                    EXPECT_EQ(p, nullptr);
                } else {
                    ASSERT_NE(p, nullptr) << in.name;
                    EXPECT_EQ(std::vector<uint8_t>(p, p + size), in.data) << in.name;
                }
                // A partial reset between loads keeps the password: later loads of the locked
                // archive in this loop still succeed.
                rqPackReset(1);
            }
            // Successful lists and loads, the empty entry included, log nothing.
            EXPECT_TRUE(testlog::Take().empty());
        }
    }
}

TEST_F(PackTest, OpeningFailuresAreLoggedAndLeaveNothingOpen) {
    std::string good = MakeArchive("good.mpx", {{"a.txt", Bytes("A")}});
    std::string locked = MakeArchive("locked.mpx", {{"a.txt", Bytes("L")}}, 0, "secret");
    std::string bad = dir / "bad.mpx";
    WriteFile(bad, Bytes("NOTANARCHIVE"));
    std::string missing = dir / "missing.mpx";

    struct Case {
        std::string archive;
        std::string line;
    };
    for (const Case& c : {Case{missing, "Archive > File Not Found: \"" + missing + "\""},
                          Case{bad, "Archive > Wrong Format of the File: \"" + bad + "\""},
                          Case{locked, "Archive > Invalid Password: \"" + locked + "\""}}) {
        SCOPED_TRACE(c.archive);
        // Opens good.mpx before each failure, so the check below can see whether the failure
        // closed it.
        ASSERT_EQ(LoadEntry(good, "a.txt"), "A");
        testlog::Take();
        EXPECT_EQ(LoadEntry(c.archive, "a.txt"), "<null>");
        EXPECT_EQ(testlog::Take(), (std::vector<testlog::Line>{{c.line, 2}}));
        // The sentinel value 1 shows that a failed lookup writes a null entry rather than leaving
        // the pointer as it was.
        rqPackEntry* e = reinterpret_cast<rqPackEntry*>(1);
        EXPECT_EQ(rqPackFileExists(c.archive.c_str(), "a.txt", &e), 0);
        EXPECT_EQ(e, nullptr);
        testlog::Take();
        // A missing file keeps the previous archive open; a bad one closes it.
        rqPackEntry any{0, 0, 0};
        uint32_t size = 0;
        rqPackLoadInMem("", "", &size, &any);
        // A null archive name and an entry-based stream both answer from whatever archive is open.
        // Either one succeeding shows good.mpx is still open.
        bool stillOpen = rqPackFileExists(nullptr, "a.txt", nullptr) != 0 ||
                         PackEntryStream("x", nullptr, &any) != nullptr;
        EXPECT_EQ(stillOpen, c.archive == missing);
        rqPackReset(0);
        testlog::Take();
    }
}

TEST_F(PackTest, PasswordRules) {
    std::string open = MakeArchive("open.mpx", {{"a.txt", Bytes("O")}});
    std::string locked = MakeArchive("locked.mpx", {{"a.txt", Bytes("L")}}, 1, "secret");

    // An archive without a password opens only while none is set.
    rqPackSetPassword("secret");
    // While a password is set, an archive without one is rejected.
    EXPECT_EQ(LoadEntry(open, "a.txt"), "<null>");
    EXPECT_EQ(LoadEntry(locked, "a.txt"), "L");
    // A password set later is tested only when an archive is opened again.
    rqPackSetPassword("");
    // locked.mpx is still the open archive, so no password is compared.
    EXPECT_EQ(LoadEntry(locked, "a.txt"), "L");
    EXPECT_EQ(LoadEntry(open, "a.txt"), "O");
    // Reopening it after open.mpx compares the empty password and fails.
    EXPECT_EQ(LoadEntry(locked, "a.txt"), "<null>");
    rqPackSetPassword("Secret");
    // Passwords are compared with their case.
    EXPECT_EQ(LoadEntry(locked, "a.txt"), "<null>");

    // Long passwords are cut to the format's 255 bytes on both sides, never
    // wrapped to their length modulo 256.
    std::string longPassword(300, 'p');
    // The difference sits past byte 255, so it is cut off on both sides.
    longPassword[260] = 'q';
    std::string longLocked = MakeArchive("long.mpx", {{"a.txt", Bytes("X")}}, 0, longPassword);
    auto bytes = ReadBytes(longLocked);
    // Byte 3, the password's length byte, holds 255, not 300.
    EXPECT_EQ(bytes[3], 255);
    // 300 wrapped modulo 256 is 44, so this 44-byte prefix is what a wrapped length would accept.
    rqPackSetPassword(longPassword.substr(0, 44).c_str());
    EXPECT_EQ(LoadEntry(longLocked, "a.txt"), "<null>");
    rqPackSetPassword(longPassword.c_str());
    EXPECT_EQ(LoadEntry(longLocked, "a.txt"), "X");
    // Forces a reopen, so the 255-byte prefix is compared against the archive again.
    rqPackReset(0);
    rqPackSetPassword(longPassword.substr(0, 255).c_str());
    EXPECT_EQ(LoadEntry(longLocked, "a.txt"), "X");

    // A full reset forgets the password.
    rqPackReset(0);
    EXPECT_EQ(LoadEntry(open, "a.txt"), "O");
}

// Method 2 still has a readable directory: names list and lookup finds records, with an unpacked
// size of 3. Loads return null and streams have size 0.
TEST_F(PackTest, UnknownMethodListsButDecodesNothing) {
    std::string path = MakeArchive("m2.mpx", {{"a.png", Bytes("aaa")}, {"b.wav", Bytes("bbb")}}, 2);
    EXPECT_STREQ(rqPackGetFileList(path.c_str(), ';'), "a.png;b.wav");
    rqPackEntry* e = nullptr;
    // The request is folded and matches the stored lower-case name.
    EXPECT_EQ(rqPackFileExists(path.c_str(), "B.WAV", &e), 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->unpacked, 3u);
    EXPECT_EQ(LoadEntry(path, "b.wav"), "<null>");
    auto s = PackEntryStream(path.c_str(), "a.png", nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Size(), 0u);
}

TEST_F(PackTest, DamagedArchivesNeverCrash) {
    // Mostly 'z', with a letter every seventh byte, so the text compresses but not into a single
    // repeat.
    std::string text(20000, 'z');
    for (size_t i = 0; i < text.size(); i += 7)
        text[i] = static_cast<char>('a' + i % 26);
    for (uint8_t method : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int(method));
        std::vector<uint8_t> whole;
        ASSERT_TRUE(mpx::Build({{"t.txt", Bytes(text)}, {"u.txt", Bytes("u")}}, method, "", whole));
        // The directory offset is the 32-bit little-endian field at bytes 7 to 10, since the
        // password is empty.
        uint32_t dirOffset = whole[7] | whole[8] << 8 | whole[9] << 16 | uint32_t(whole[10]) << 24;

        // The directory cut short: the archive does not open.
        rqPackReset(0);
        testlog::Take();
        std::string cut = dir / "cut.mpx";
        // The archive ends five bytes into the names, so the directory is incomplete and the open
        // fails with a level 2 line.
        WriteFile(cut, std::vector<uint8_t>(whole.begin(), whole.begin() + dirOffset + 5));
        EXPECT_EQ(LoadEntry(cut, "t.txt"), "<null>");
        EXPECT_EQ(testlog::Take(),
                  (std::vector<testlog::Line>{
                      {"Archive > Wrong Format of the File: \"" + cut + "\"", 2}}));
        std::string header = dir / "header.mpx";
        // Six bytes end inside the header.
        WriteFile(header, std::vector<uint8_t>(whole.begin(), whole.begin() + 6));
        EXPECT_EQ(LoadEntry(header, "t.txt"), "<null>");

        // Corrupt data in the middle: what decoded before the damage, at most
        // the unpacked size, and the other entry is intact.
        rqPackReset(0);
        std::vector<uint8_t> damaged = whole;
        // Bytes 30 to 39 fall inside t.txt's stream, which starts at byte 11. The load may fail or
        // return a prefix, never more than the text.
        for (size_t i = 30; i < 40; ++i)
            damaged[i] ^= 0xA5;
        std::string dmg = dir / "damaged.mpx";
        WriteFile(dmg, damaged);
        std::string got = LoadEntry(dmg, "t.txt");
        if (got != "<null>") {
            EXPECT_LE(got.size(), text.size());
        }
        EXPECT_EQ(LoadEntry(dmg, "u.txt"), "u");

        // Records that point past the end of the file or claim a huge size.
        rqPackReset(0);
        std::vector<uint8_t> lying = whole;
        // The last 24 bytes are the two records. rec+8 is t.txt's unpacked size, and rec+12 starts
        // u.txt's record with its offset.
        size_t rec = whole.size() - 24;
        lying[rec + 8] = lying[rec + 9] = lying[rec + 10] = lying[rec + 11] = 0xFF; // 4 GB unpacked
        lying[rec + 12 + 0] = lying[rec + 12 + 1] = 0xF0;                           // offset of u
        lying[rec + 12 + 2] = 0xF0;
        std::string lie = dir / "lying.mpx";
        WriteFile(lie, lying);
        // The 4 GB claim does not stop t.txt from loading whole, because the result stops at what
        // the data holds.
        EXPECT_EQ(LoadEntry(lie, "t.txt"), text);
        // u.txt's offset now points far past the end of the file.
        EXPECT_EQ(LoadEntry(lie, "u.txt"), "<null>");
    }
}

// The request is folded to lower case and compared exactly with the stored names. "Hero.png"
// matches a stored "hero.png" but never a stored "Hero.png".
TEST_F(PackTest, LookupFoldsTheRequestOnly) {
    std::string path =
        MakeArchive("case.mpx", {{"hero.png", Bytes("lower")}, {"Hero.png", Bytes("mixed")}});
    std::string mixed = MakeArchive("mixed.mpx", {{"Hero.png", Bytes("mixed")}});
    rqPackEntry* e = nullptr;
    EXPECT_EQ(rqPackFileExists(path.c_str(), "Hero.PNG", &e), 1);
    EXPECT_EQ(LoadEntry(path, "HERO.PNG"), "lower");
    EXPECT_EQ(rqPackFileExists(mixed.c_str(), "Hero.png", &e), 0);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(LoadEntry(mixed, "Hero.png"), "<null>");

    // Extraction matches ignoring case and names the file as requested.
    rqTypedArg names[] = {Text("HERO.png")};
    std::string out = (dir.path / "out").string() + "/";
    std::filesystem::create_directory(out);
    rqPackExtractFiles(mixed.c_str(), names, 0, out.c_str());
    EXPECT_EQ(ReadBytes(out + "HERO.png"), Bytes("mixed"));
    EXPECT_FALSE(std::filesystem::exists(out + "Hero.png"));
    EXPECT_EQ(testlog::Take(),
              (std::vector<testlog::Line>{
                  {"Archive > Extract File(s) Successful: \"" + mixed + "\"", 1}}));
}

TEST_F(PackTest, LookupFindsEveryEntryAndTheFirstOfADuplicateName) {
    std::vector<mpx::Input> inputs;
    for (int i = 0; i < 3000; ++i)
        inputs.push_back({"f" + std::to_string(i) + ".bin", Bytes("#" + std::to_string(i))});
    // The duplicate name comes after the original, and lookup must return the first, "#7".
    inputs.push_back({"f7.bin", Bytes("second")});
    std::string path = MakeArchive("many.mpx", inputs);
    // Looks up at both ends and in the middle of 3000 entries.
    for (int i : {0, 1, 7, 1499, 2999}) {
        SCOPED_TRACE(i);
        std::string name = "F" + std::to_string(i) + ".BIN";
        rqPackEntry* e = nullptr;
        EXPECT_EQ(rqPackFileExists(path.c_str(), name.c_str(), &e), 1);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(LoadEntry(path, name), "#" + std::to_string(i));
    }
    EXPECT_EQ(rqPackFileExists(path.c_str(), "f3000.bin", nullptr), 0);
    // A reopened archive answers from its own directory, not the last one's.
    std::string other = MakeArchive("other.mpx", {{"f1.bin", Bytes("other")}});
    EXPECT_EQ(LoadEntry(other, "f1.bin"), "other");
    EXPECT_EQ(rqPackFileExists(other.c_str(), "f2.bin", nullptr), 0);
    EXPECT_EQ(LoadEntry(path, "f2.bin"), "#2");
}

TEST_F(PackTest, ExtractionStaysInsideTheTargetFolder) {
    // Names with ".." components, backslash or slash separators, or an absolute path are skipped.
    // "..hidden" is a single plain name and is extracted.
    std::string path = MakeArchive("evil.mpx", {{"../escape.txt", Bytes("e")},
                                                {"/tmp/rqmedia_absolute.txt", Bytes("a")},
                                                {"sub\\..\\..\\up.txt", Bytes("u")},
                                                {"good.txt", Bytes("good")},
                                                {"..hidden", Bytes("h")}});
    std::string out = (dir.path / "out").string() + "/";
    std::filesystem::create_directory(out);
    rqPackExtractFiles(path.c_str(), nullptr, -1, out.c_str());
    EXPECT_EQ(ReadBytes(out + "good.txt"), Bytes("good"));
    EXPECT_EQ(ReadBytes(out + "..hidden"), Bytes("h"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "escape.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "up.txt"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/rqmedia_absolute.txt"));
    size_t files = 0;
    for (auto& f : std::filesystem::directory_iterator(out))
        files += f.is_regular_file();
    // Only good.txt and ..hidden land in the target folder.
    EXPECT_EQ(files, 2u);
    auto lines = testlog::Take();
    EXPECT_TRUE(
        testlog::Contains(lines, "Archive > Unsafe File Name Skipped: \"../escape.txt\"", 2));
    EXPECT_TRUE(
        testlog::Contains(lines, "Archive > Unsafe File Name Skipped: \"sub\\..\\..\\up.txt\"", 2));
    EXPECT_TRUE(
        testlog::Contains(lines, "Archive > Extract File(s) Successful: \"" + path + "\"", 1));

    // The same holds for names the caller asks for.
    rqTypedArg names[] = {Text("../ESCAPE.TXT"), Text("GOOD.TXT")};
    // With index 1, both requested names are considered; the upward one is skipped just as in a
    // full extraction.
    rqPackExtractFiles(path.c_str(), names, 1, out.c_str());
    EXPECT_FALSE(std::filesystem::exists(dir.path / "ESCAPE.TXT"));
    EXPECT_EQ(ReadBytes(out + "GOOD.TXT"), Bytes("good"));

    // Existing files are overwritten; a missing archive extracts nothing.
    WriteFile(out + "good.txt", Bytes("old contents, longer"));
    rqPackExtractFiles(path.c_str(), nullptr, -1, out.c_str());
    EXPECT_EQ(ReadBytes(out + "good.txt"), Bytes("good"));
    testlog::Take();
    // A missing archive produces no success line.
    rqPackExtractFiles((dir / "none.mpx").c_str(), nullptr, -1, out.c_str());
    EXPECT_FALSE(testlog::Contains(
        testlog::Take(), "Archive > Extract File(s) Successful: \"" + (dir / "none.mpx") + "\"",
        1));
}

TEST_F(PackTest, ExtractAllWritesEveryEntryExactly) {
    // Entries of different sizes, so a write that read a reused buffer late
    // would show up as wrong contents.
    std::vector<mpx::Input> inputs;
    for (int i = 0; i < 12; ++i) {
        // Sizes step by 37000 plus i%3. The first entry is empty, and the last is 11*37000+2 =
        // 407002 bytes.
        std::vector<uint8_t> data(static_cast<size_t>(i * 37000 + (i % 3)), 0);
        for (size_t j = 0; j < data.size(); ++j)
            data[j] = static_cast<uint8_t>((j * (i + 3)) >> 4);
        inputs.push_back({"f" + std::to_string(i) + ".bin", data});
    }
    for (uint8_t method : {uint8_t{0}, uint8_t{1}}) {
        rqPackReset(0);
        std::string path = MakeArchive("many.mpx", inputs, method);
        std::string out = (dir.path / ("out" + std::to_string(method))).string() + "/";
        std::filesystem::create_directory(out);
        rqPackExtractFiles(path.c_str(), nullptr, -1, out.c_str());
        for (const auto& in : inputs)
            EXPECT_EQ(ReadBytes(out + in.name), in.data) << in.name;
    }
    // A folder that does not exist: every write fails and is logged.
    testlog::Take();
    std::string missing = (dir.path / "nowhere").string() + "/";
    rqTypedArg names[] = {Text("f1.bin"), Text("f2.bin")};
    // Every write into a missing folder logs at level 2, yet the success line still follows.
    rqPackExtractFiles((dir / "many.mpx").c_str(), names, 1, missing.c_str());
    EXPECT_EQ(testlog::Take(),
              (std::vector<testlog::Line>{
                  {"Archive > Cannot Write File: \"" + missing + "f1.bin\"", 2},
                  {"Archive > Cannot Write File: \"" + missing + "f2.bin\"", 2},
                  {"Archive > Extract File(s) Successful: \"" + (dir / "many.mpx") + "\"", 1}}));
}

// Files that fail only when they are put in place (synced and renamed
// together at the end) are logged like other write failures, keep their old
// contents and leave no temporary; the others are extracted.
TEST_F(PackTest, FilesThatCannotBePutInPlaceAreLogged) {
    std::string path = MakeArchive(
        "place.mpx",
        {{"a.txt", Bytes("new a")}, {"b.txt", Bytes("new b")}, {"c.txt", Bytes("new c")}});
    std::string out = (dir.path / "place").string() + "/";
    std::filesystem::create_directory(out);
    WriteFile(out + "b.txt", "old b");
    // Kept static so the captureless replacement below can call it.
    static int (*realRename)(const char*, const char*) = safe_write::Calls().rename;
    // Only the rename into b.txt fails, with ENOSPC. Nothing is renamed before every file is
    // ready, so a and c must still land.
    safe_write::Calls().rename = [](const char* from, const char* to) {
        if (std::filesystem::path(to).filename() == "b.txt") {
            errno = ENOSPC;
            return -1;
        }
        return realRename(from, to);
    };
    testlog::Take();
    rqPackExtractFiles(path.c_str(), nullptr, -1, out.c_str());
    // Restored before the checks, so a failed expectation leaves the real rename in place for
    // later tests.
    safe_write::Calls().rename = realRename;
    EXPECT_EQ(testlog::Take(), (std::vector<testlog::Line>{
                                   {"Archive > Cannot Write File: \"" + out + "b.txt\"", 2},
                                   {"Archive > Extract File(s) Successful: \"" + path + "\"", 1}}));
    EXPECT_EQ(ReadText(out + "a.txt"), "new a");
    EXPECT_EQ(ReadText(out + "b.txt"), "old b");
    EXPECT_EQ(ReadText(out + "c.txt"), "new c");
    size_t files = 0;
    for (auto& f : std::filesystem::directory_iterator(out))
        files += f.is_regular_file();
    // a, b and c with no temporary beside them.
    EXPECT_EQ(files, 3u);
}

// Bytes that hardly compress, so an entry's packed size is its real size.
std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    return v;
}

// The record of entry i, counted from the end of the archive's bytes.
size_t RecordAt(const std::vector<uint8_t>& archive, size_t entries, size_t i) {
    return archive.size() - 12 * (entries - i);
}

// Little-endian write over existing bytes, matching the record fields.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + static_cast<size_t>(i)] = static_cast<uint8_t>(x >> (8 * i));
}

uint32_t Get32(const std::vector<uint8_t>& v, size_t at) {
    return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | uint32_t(v[at + 3]) << 24;
}

// Runs body in a child process whose address space may grow by at most
// `limit` bytes; the child's exit code (0 when body returned true).
template <class Body> int UnderMemoryLimit(size_t limit, Body body) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        long pages = 0, size = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        size = pages * ::sysconf(_SC_PAGESIZE);
        rlimit r{static_cast<rlim_t>(size) + limit, static_cast<rlim_t>(size) + limit};
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &r) != 0)
            ::_exit(3);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// An entry of 1 MB that declares 4 GB: extraction and loading take memory
// for what the data holds, not for the claim, and the entry whose data ends
// before its declared size is a failure that leaves no file.
TEST_F(PackTest, HostileSizesStayWithinAMemoryLimit) {
    // bomb.bin is 1 MiB of noise, so its packed size is about its real size.
    const std::vector<uint8_t> good1 = Noise(200000, 1), bomb = Noise(1 << 20, 2),
                               good2 = Noise(150000, 3);
    for (uint8_t method : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int(method));
        rqPackReset(0);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(mpx::Build({{"good1.bin", good1}, {"bomb.bin", bomb}, {"good2.bin", good2}},
                               method, "", bytes));
        // Field 8 of entry 1's record, its unpacked size, now claims 0xFFFFFFFF bytes.
        Put32(bytes, RecordAt(bytes, 3, 1) + 8, 0xFFFFFFFFu);
        std::string path = dir / ("hostile" + std::to_string(method) + ".mpx");
        WriteFile(path, bytes);
        std::string out = (dir.path / ("out" + std::to_string(method))).string() + "/";
        std::filesystem::create_directory(out);
        testlog::Clear();
        // 256 MiB is far below the 4 GB claim. Success means extraction finished and the load
        // returned exactly the 1 MiB that is there.
        int code = UnderMemoryLimit(size_t{256} << 20, [&] {
            rqPackExtractFiles(path.c_str(), nullptr, -1, out.c_str());
            uint32_t size = 0;
            uint8_t* p = rqPackLoadInMem(path.c_str(), "bomb.bin", &size, nullptr);
            return p && std::vector<uint8_t>(p, p + size) == bomb;
        });
        EXPECT_EQ(code, 0);
        // The files were written by the child, so the parent can check them once it has been
        // reaped.
        EXPECT_TRUE(ReadBytes(out + "good1.bin") == good1);
        EXPECT_TRUE(ReadBytes(out + "good2.bin") == good2);
        EXPECT_FALSE(std::filesystem::exists(out + "bomb.bin"));
        size_t files = 0;
        for (auto& f : std::filesystem::directory_iterator(out))
            files += f.is_regular_file();
        EXPECT_EQ(files, 2u); // no temporary file left behind
        EXPECT_EQ(testlog::Take(),
                  (std::vector<testlog::Line>{
                      {"Archive > Cannot Extract File: \"" + out + "bomb.bin\"", 2},
                      {"Archive > Extract File(s) Successful: \"" + path + "\"", 1}}));
    }
}

// Entries whose data ends before their declared size, or whose zlib stream
// fails its checksum, are not extracted: the file of that name stays as it
// was. Loading them in memory gives what decoded, as before.
TEST_F(PackTest, EntriesThatEndEarlyAreNotExtracted) {
    const std::vector<uint8_t> data = Noise(50000, 9);
    for (uint8_t method : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int(method));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(mpx::Build({{"long.bin", data}, {"bent.bin", data}, {"ok.bin", data}}, method,
                               "", bytes));
        // long.bin claims 50010 bytes, ten more than its stream holds.
        Put32(bytes, RecordAt(bytes, 3, 0) + 8, 50010); // ten bytes more than there are
        // LZO1X carries no checksum: only zlib can tell bent data.
        const bool bent = method == 0;
        if (bent) {
            // The record's first field is the entry's data offset; bytes 100 to 139 of bent.bin's
            // stream are flipped.
            uint32_t bentAt = Get32(bytes, RecordAt(bytes, 3, 1));
            for (size_t i = 100; i < 140; ++i)
                bytes[bentAt + i] ^= 0x5A;
        }
        rqPackReset(0);
        std::string path = dir / ("early" + std::to_string(method) + ".mpx");
        WriteFile(path, bytes);
        std::string out = (dir.path / ("early" + std::to_string(method))).string() + "/";
        std::filesystem::create_directory(out);
        // Existing contents that a failed extraction must leave in place.
        WriteFile(out + "long.bin", "previous");
        WriteFile(out + "bent.bin", "previous");
        testlog::Take();
        rqPackExtractFiles(path.c_str(), nullptr, -1, out.c_str());
        std::vector<testlog::Line> expected = {
            {"Archive > Cannot Extract File: \"" + out + "long.bin\"", 2}};
        if (bent)
            expected.push_back({"Archive > Cannot Extract File: \"" + out + "bent.bin\"", 2});
        expected.push_back({"Archive > Extract File(s) Successful: \"" + path + "\"", 1});
        EXPECT_EQ(testlog::Take(), expected);
        EXPECT_EQ(ReadText(out + "long.bin"), "previous");
        if (bent) {
            EXPECT_EQ(ReadText(out + "bent.bin"), "previous");
        }
        EXPECT_TRUE(ReadBytes(out + "ok.bin") == data);
        size_t files = 0;
        for (auto& f : std::filesystem::directory_iterator(out))
            files += f.is_regular_file();
        // long.bin and bent.bin keep "previous" (bent.bin is extracted for LZO1X), plus ok.bin; no
        // temporaries remain.
        EXPECT_EQ(files, 3u);
        // The in-memory load of long.bin returns the 50000 bytes that decoded, despite the larger
        // claim.
        EXPECT_TRUE(LoadEntry(path, "long.bin") == std::string(data.begin(), data.end()));
        rqPackReset(1);
    }
}

// The archive is read, not mapped: cutting the file short while it is open
// gives short reads and logged failures, never a crash.
TEST_F(PackTest, ArchiveTruncatedWhileOpen) {
    const std::vector<uint8_t> a = Noise(300000, 4), b = Noise(300000, 5), c = Noise(300000, 6);
    for (uint8_t method : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int(method));
        rqPackReset(0);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(mpx::Build({{"a.bin", a}, {"b.bin", b}, {"c.bin", c}}, method, "", bytes));
        std::string path = dir / ("cut" + std::to_string(method) + ".mpx");
        WriteFile(path, bytes);
        // Opens the archive before the cut, so the reader holds it open across the truncation.
        ASSERT_EQ(rqPackFileExists(path.c_str(), "a.bin", nullptr), 1);
        // Keep a and half of b.
        uint32_t bAt = Get32(bytes, RecordAt(bytes, 3, 1));
        std::filesystem::resize_file(path, bAt + 100000);
        testlog::Take();
        EXPECT_TRUE(LoadEntry(path, "a.bin") == std::string(a.begin(), a.end()));
        rqPackReset(1);
        std::string half = LoadEntry(path, "b.bin");
        // b yields either nothing or a true prefix, shorter than the full entry.
        EXPECT_LT(half.size(), b.size());
        if (half != "<null>") {
            EXPECT_TRUE(half == std::string(b.begin(), b.begin() + static_cast<long>(half.size())));
        }
        rqPackReset(1);
        EXPECT_EQ(LoadEntry(path, "c.bin"), "<null>");
        auto lines = testlog::Take();
        // b and c each log one read error, and a logs none.
        EXPECT_EQ(lines,
                  (std::vector<testlog::Line>{{"Archive > Read Error: \"" + path + "\"", 2},
                                              {"Archive > Read Error: \"" + path + "\"", 2}}));
        std::string out = (dir.path / ("cut" + std::to_string(method))).string() + "/";
        std::filesystem::create_directory(out);
        rqPackExtractFiles(path.c_str(), nullptr, -1, out.c_str());
        EXPECT_TRUE(ReadBytes(out + "a.bin") == a);
        EXPECT_FALSE(std::filesystem::exists(out + "b.bin"));
        EXPECT_FALSE(std::filesystem::exists(out + "c.bin"));
        // Extraction logs a read error and a failure for each of b and c, then the success line.
        EXPECT_EQ(testlog::Take(),
                  (std::vector<testlog::Line>{
                      {"Archive > Read Error: \"" + path + "\"", 2},
                      {"Archive > Cannot Extract File: \"" + out + "b.bin\"", 2},
                      {"Archive > Read Error: \"" + path + "\"", 2},
                      {"Archive > Cannot Extract File: \"" + out + "c.bin\"", 2},
                      {"Archive > Extract File(s) Successful: \"" + path + "\"", 1}}));
    }
}

TEST_F(PackTest, EntriesWithTheLongestNamesAreExtracted) {
    // 250 bytes leave five for a temporary name beside the file: the
    // temporary name must not grow with the target's.
    const std::string name(250, 'e');
    std::string path = MakeArchive("long.mpx", {{name, {'l', 'o', 'n', 'g'}}}, 0);
    std::string out = (dir.path / "long").string() + "/";
    std::filesystem::create_directory(out);
    testlog::Take();
    rqPackExtractFiles(path.c_str(), nullptr, -1, out.c_str());
    EXPECT_EQ(ReadBytes(out + name), (std::vector<uint8_t>{'l', 'o', 'n', 'g'}));
    EXPECT_FALSE(testlog::Contains(testlog::Take(),
                                   "Archive > Cannot Write File: \"" + out + name + "\"", 2));
}

// Kills per mode: a sanitized child forks and starts several times slower,
// and that run looks for memory faults more than for rare moments.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kKills = 6;
#else
constexpr int kKills = 20;
#endif

// Extraction killed at random moments, many times, with unnamed temporaries
// and with named ones: every target is absent or one whole entry of one of
// the two archives the child extracts in turn, never cut short; a kill
// leaves only the helper's temporaries; the next extraction that completes
// leaves none.
TEST_F(PackTest, KilledWhileExtractingLeavesWholeFilesAndTheNextRunNoTemporary) {
    // The sizes, 1024 plus (i*2477 + v*911) mod 65536, differ between versions: entry 1 is 3501
    // bytes in v0 and 4412 in v1. A file mixing the two would not equal either one.
    std::vector<mpx::Input> versions[2];
    for (int v = 0; v < 2; ++v)
        for (uint32_t i = 0; i < 24; ++i) {
            std::string name = (i % 4 == 0 ? "sub/" : "") + std::string("e") + std::to_string(i);
            versions[v].push_back(
                {name, Noise(1024 + (i * 2477 + static_cast<uint32_t>(v) * 911) % (64 * 1024),
                             i * 2 + static_cast<uint32_t>(v) + 1)});
        }
    const std::string archive[2] = {MakeArchive("v0.mpx", versions[0]),
                                    MakeArchive("v1.mpx", versions[1])};
    // In memory when there is a file system there: a kill does not care
    // where the files live, and syncs there cost nothing.
    const bool shm = ::access("/dev/shm", W_OK | X_OK) == 0;
    TempDir memory;
    if (shm) {
        std::string tmpl = "/dev/shm/rqpack-kill-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        std::error_code ec;
        std::filesystem::remove_all(memory.path, ec);
        // The TempDir now names the /dev/shm directory instead of its own, which was removed.
        memory.path = tmpl;
    }
    const std::string out = (memory.path / "out").string() + "/";
    std::filesystem::create_directories(out + "sub");
    // The expected names are every target plus the sub folder; anything else under out must be a
    // temporary.
    std::set<std::string> names = {"sub"};
    for (const mpx::Input& in : versions[0])
        names.insert(in.name);

    // Every name under out, and whether each target is whole.
    auto check = [&](const char* when) {
        size_t temporaries = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(out)) {
            const std::string name = e.path().lexically_relative(out).generic_string();
            if (names.count(name))
                continue;
            EXPECT_TRUE(safe_write::IsTemporaryName(e.path().filename().string()))
                << when << ": " << name;
            ++temporaries;
        }
        for (size_t i = 0; i < versions[0].size(); ++i) {
            const std::string path = out + versions[0][i].name;
            if (!std::filesystem::exists(path))
                continue;
            const std::vector<uint8_t> now = ReadBytes(path);
            EXPECT_TRUE(now == versions[0][i].data || now == versions[1][i].data)
                << when << ": " << versions[0][i].name << " holds " << now.size() << " bytes";
        }
        return temporaries;
    };

    // How long one extraction takes here, so kills land anywhere in one.
    auto t0 = std::chrono::steady_clock::now();
    // Times one extraction and leaves every target in its v0 form.
    rqPackExtractFiles(archive[0].c_str(), nullptr, -1, out.c_str());
    const auto took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    std::mt19937 random(2024);
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporaries" : "named temporaries");
        safe_write::SetUnnamedTemporaries(unnamed);
        for (int k = 0; k < kKills; ++k) {
            std::fflush(nullptr);
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // The child extracts the two archives alternately until it is killed, starting
                // with archive k%2.
                for (int run = k;; ++run)
                    rqPackExtractFiles(archive[run % 2].c_str(), nullptr, -1, out.c_str());
            }
            // The pause is drawn from 0 to 2*took microseconds, so a kill can land anywhere in the
            // first or second extraction. For example, 1500000 becomes 1 s and 500000000 ns.
            const long pause = std::uniform_int_distribution<long>(0, 2 * took)(random);
            timespec ts{pause / 1000000, pause % 1000000 * 1000};
            ::nanosleep(&ts, nullptr);
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            // A child that was not killed by the signal has exited on its own, which the endless
            // loop should never allow.
            ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
            check("after a kill");
        }
        // An extraction that completes leaves every file and nothing else.
        rqPackReset(0);
        rqPackExtractFiles(archive[1].c_str(), nullptr, -1, out.c_str());
        // A finished run leaves no temporaries, even those left by the killed children.
        EXPECT_EQ(check("after a whole run"), 0u);
        for (const mpx::Input& in : versions[1])
            EXPECT_TRUE(ReadBytes(out + in.name) == in.data) << in.name;
    }
    // Leaves unnamed temporaries set after the test.
    safe_write::SetUnnamedTemporaries(true);
    testlog::Clear();
}

TEST_F(PackTest, OpenArchiveIsCachedByNameIgnoringCase) {
    std::string path = MakeArchive("Cache.mpx", {{"a.txt", Bytes("old")}});
    rqPackEntry* e = nullptr;
    ASSERT_EQ(rqPackFileExists(path.c_str(), "a.txt", &e), 1);
    // Replace the file on disk: the open archive is not read again.
    std::string fresh = MakeArchive("fresh.mpx", {{"a.txt", Bytes("new!")}, {"b.txt", Bytes("b")}});
    // The archive on disk is replaced while its directory stays cached.
    std::filesystem::rename(fresh, path);
    // A path that differs from the cached name only in the case of the file name.
    std::string upper = (dir.path / "CACHE.MPX").string();
    upper.replace(0, dir.path.string().size(), dir.path.string());
    // The cache still answers with the old contents and the old single-entry list.
    EXPECT_EQ(LoadEntry(upper, "a.txt"), "old");
    EXPECT_STREQ(rqPackGetFileList(path.c_str(), ';'), "a.txt");
    // The entry pointer reads the open archive whatever archive is named.
    uint32_t size = 0;
    // An entry pointer reads from the open archive; the archive name is ignored, and the entry
    // name is null.
    uint8_t* p = rqPackLoadInMem("ignored", nullptr, &size, e);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p), size), "old");
    // After a full reset the file is read again, and no archive is open.
    rqPackReset(0);
    // After a full reset nothing is open, so entry-based calls return null and set size to 0.
    EXPECT_EQ(PackEntryStream("ignored", nullptr, e), nullptr);
    EXPECT_EQ(rqPackLoadInMem("ignored", nullptr, &size, e), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(LoadEntry(path, "a.txt"), "new!");
    // A missing archive lists as an empty string, not a null pointer.
    EXPECT_STREQ(rqPackGetFileList((dir / "missing.mpx").c_str(), ';'), "");
}

TEST_F(PackTest, EntryStreamReads) {
    std::string path = MakeArchive("s.mpx", {{"a.bin", Bytes("0123456789")}});
    auto s = PackEntryStream(path.c_str(), "A.BIN", nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Position(), 0u);
    char buf[4] = {};
    EXPECT_EQ(s->Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    // After seeking to 8, only bytes 8 and 9 remain, and the read after that returns 0.
    s->Seek(8);
    EXPECT_EQ(s->Read(buf, 4), 2u);
    EXPECT_EQ(s->Read(buf, 4), 0u);
    // An unknown name still yields a stream, of size 0.
    auto none = PackEntryStream(path.c_str(), "nothing", nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Size(), 0u);
}

} // namespace

namespace {
TEST(PackHook, ShutdownReleasesTheArchiveAndPassword) {
    ASSERT_NE(rq::Hooks().packReset, nullptr);
    TempDir dir;
    std::string path = dir / "h.mpx";
    ASSERT_TRUE(mpx::Write(path, {{"a", {'x'}}}, 0, "pw"));
    rqPackSetPassword("pw");
    ASSERT_EQ(rqPackFileExists(path.c_str(), "a", nullptr), 1);
    // The shutdown hook does a full reset, closing the archive and forgetting the password.
    rq::Hooks().packReset();
    rqPackEntry e{0, 0, 0};
    // A zeroed entry opens no stream, which shows that no archive is open.
    EXPECT_EQ(PackEntryStream("", nullptr, &e), nullptr);
    EXPECT_EQ(rqPackFileExists(path.c_str(), "a", nullptr), 0); // password forgotten
    // Drains the Invalid Password line logged by the failed reopen.
    testlog::Take();
}
} // namespace
