/*
 * Exercises the stream classes. These are the abstract base, whose unimplemented operations raise
 * fatal errors; a memory stream over a caller's block; and the file stream, with its open failures
 * and a write that replaces the target only once the stream is freed. The TData handle and a
 * rewinder that keeps the bytes it has read from a wrapped stream so they can be replayed are
 * tested too. FatalOf turns each fatal error into its message string, and DStreamFile gives each
 * test its own temporary folder, removed on teardown.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "dexception.h"
#include "dstreamfile.h"
#include "dstreammem.h"
#include "dstreamrewinder.h"
#include "support/child_run.h"
#include "support/file_kinds.h"
#include "support/replace_table.h"

namespace fs = std::filesystem;

namespace {

// The fatal message fn reports, or "" when it returns normally.
std::string FatalOf(const std::function<void()>& fn) {
    // While the trap is held, fatal errors arrive as EFatalError instead of ending the process, as
    // they do in the exit test below.
    TFatalTrap trap;
    try {
        fn();
    } catch (const EFatalError& e) {
        return e.Message();
    }
    return "";
}

class DStreamFile : public testing::Test {
protected:
    void SetUp() override {
        // The folder name holds the process id and the test name, so concurrent runs and different
        // tests never share files.
        dir = fs::temp_directory_path() /
              ("stream_test_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string path = (dir / name).string();
        // The temporary ofstream is flushed and closed at the end of this statement, so the file
        // is complete when the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
};

// A stream over a byte vector that counts what is asked of it and has no seek.
struct TCountingStream : TStream {
    std::vector<uint8_t> data;
    size_t pos = 0;
    int64_t bytesRead = 0;
    int reads = 0;
    // Copies up to count bytes from pos and records the call and the byte count, so tests can tell
    // replayed bytes from fresh reads of the source.
    int32_t Read(void* buffer, int32_t count) override {
        ++reads;
        size_t n = std::min(size_t(count), data.size() - pos);
        std::memcpy(buffer, data.data() + pos, n);
        pos += n;
        bytesRead += int64_t(n);
        return int32_t(n);
    }
    bool Eof() override { return pos >= data.size(); }
    int64_t GetSize() override { return int64_t(data.size()); }
};

// Byte i holds i x 7 + 1 cut to 8 bits, so neighbouring positions differ and a misplaced read
// shows.
TCountingStream* CountingStream(size_t size) {
    auto* s = new TCountingStream;
    s->Init();
    for (size_t i = 0; i < size; ++i)
        s->data.push_back(uint8_t(i * 7 + 1));
    return s;
}

TEST(DStream, AbstractOperationsAreFatal) {
    TStream s;
    s.Init();
    // A bare TStream is ready but neither readable nor writable. Each operation left to subclasses
    // is fatal, and Rewind fails through Seek.
    EXPECT_TRUE(s.FReady);
    EXPECT_FALSE(s.IsReadable());
    EXPECT_FALSE(s.IsWritable());
    char b;
    struct Case {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { s.Seek(0, SO_BEGINNING); }, "TStream.Seek is not implemented yet"},
        {[&] { s.Rewind(); }, "TStream.Seek is not implemented yet"},
        {[&] { s.GetPosition(); }, "TStream.GetPosition is an abstract method"},
        {[&] { s.GetSize(); }, "TStream.GetSize is an abstract method"},
        {[&] { s.Eof(); }, "TStream.EOF is an abstract method"},
        {[&] { s.Read(&b, 1); }, "TStream.Read is an abstract method"},
        {[&] { s.Write(&b, 1); }, "TStream.Write is an abstract method"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FatalOf(c.call), c.message);
}

TEST(DStreamMem, CoversTheTrailingNul) {
    std::string text = "hello";
    TStreamMem s;
    s.Init(text.data(), int64_t(text.size()), false);
    // The size covers one byte past the given length, here the string's terminating NUL, so 5
    // characters read as 6 bytes.
    EXPECT_EQ(s.GetSize(), 6);
    char buffer[10];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(s.Read(buffer, 10), 6);
    EXPECT_EQ(std::string(buffer, 6), std::string("hello\0", 6));
    EXPECT_TRUE(s.Eof());
    EXPECT_EQ(s.Read(buffer, 10), 0);
    // SO_END counts back from the end, 6 - 2 = 4, and then SO_CURRENT gives 4 - 1 = 3.
    EXPECT_EQ(s.Seek(2, SO_END), 4);
    EXPECT_FALSE(s.Eof());
    EXPECT_EQ(s.Seek(-1, SO_CURRENT), 3);
    EXPECT_EQ(s.Seek(1, SO_BEGINNING), 1);
    s.ReadBuffer(buffer, 2);
    EXPECT_EQ(std::string(buffer, 2), "el");
    // From position 3 only 3 of the 5 bytes asked remain, and ReadBuffer needs the full count.
    EXPECT_EQ(FatalOf([&] { s.ReadBuffer(buffer, 5); }),
              "TStream.ReadBuffer has not read specified byte size");
    s.Done();
}

TEST(DStreamMem, ClampsReadsAndWritesToTheBlock) {
    std::string text = "abcd";
    TStreamMem s;
    s.Init(text.data(), 4, false);
    char buffer[8] = {};
    // Seeks are not clamped, but nothing is read or written outside the block.
    s.Seek(-3, SO_BEGINNING);
    EXPECT_EQ(s.GetPosition(), -3);
    // At -3, reads and writes return 0 and Eof is false. At 10, reads return 0 and Eof is true,
    // and a negative count reads nothing either.
    EXPECT_EQ(s.Read(buffer, 4), 0);
    EXPECT_EQ(s.Write("zz", 2), 0);
    EXPECT_FALSE(s.Eof());
    s.Seek(10, SO_BEGINNING);
    EXPECT_EQ(s.Read(buffer, 4), 0);
    EXPECT_TRUE(s.Eof());
    EXPECT_EQ(s.Read(buffer, -5), 0);
    // Writing stops before the byte behind the block.
    s.Seek(2, SO_BEGINNING);
    // From position 2 only "XY" fit in the 4-byte block, so text[4] stays NUL and the next write
    // returns 0.
    EXPECT_EQ(s.Write("XYZW", 4), 2);
    EXPECT_EQ(text, "abXY");
    EXPECT_EQ(text.c_str()[4], '\0');
    EXPECT_EQ(s.Write("Q", 1), 0);
    s.Done();
}

TEST(DStreamMem, OwnedBlockIsFreedByEitherDestructor) {
    // An owning stream frees its block either through Free or through Destroy followed by delete,
    // and both paths are run.
    for (bool viaDestroy : {false, true}) {
        auto* block = static_cast<char*>(std::malloc(4));
        std::memcpy(block, "abc", 4);
        PStreamMem s = TStreamMem::Create(block, 3, true);
        if (viaDestroy) {
            s->Destroy();
            delete s;
        } else {
            TObject::Free(s); // ASan reports the block if it is not released
        }
    }
    // Re-pointing an owning stream releases the old block.
    auto* first = static_cast<char*>(std::malloc(2));
    TStreamMem s;
    s.Init(first, 1, true);
    std::string text = "x";
    // InitProc frees the old owned block and takes the new ownership flag, here false.
    s.InitProc(text.data(), 1, false);
    EXPECT_FALSE(s.FAutoFree);
    s.Done();
}

TEST(DStreamMem, NullBlockReadsNothing) {
    TStreamMem s;
    // A null block of length 0 reads and writes 0 bytes.
    s.Init(nullptr, 0, false);
    char c = 'x';
    EXPECT_EQ(s.Read(&c, 1), 0);
    EXPECT_EQ(s.Write(&c, 1), 0);
    s.Done();
}

TEST_F(DStreamFile, FileReadSeekAndSize) {
    std::string path = Write("data.bin", "0123456789");
    PStreamFile f = TStreamFile::Create(path, FM_READ);
    EXPECT_EQ(f->FName, path);
    EXPECT_TRUE(f->IsReadable());
    EXPECT_FALSE(f->IsWritable());
    EXPECT_EQ(f->GetSize(), 10);
    char buffer[16];
    EXPECT_EQ(f->Read(buffer, 4), 4);
    EXPECT_EQ(f->GetPosition(), 4);
    EXPECT_EQ(f->Seek(3, SO_END), 7); // counts back from the end
    EXPECT_EQ(f->Read(buffer, 16), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_TRUE(f->Eof());
    EXPECT_EQ(f->Read(buffer, 16), 0);
    EXPECT_EQ(f->Seek(-2, SO_CURRENT), 8);
    EXPECT_EQ(f->Seek(2, SO_BEGINNING), 2);
    f->Rewind();
    EXPECT_EQ(f->GetPosition(), 0);
    f->Seek(8, SO_BEGINNING);
    EXPECT_EQ(FatalOf([&] { f->ReadBuffer(buffer, 4); }),
              "TStream.ReadBuffer has not read specified byte size");
    // Seeking 20 back from the end of a 10-byte file is fatal, and the message starts with the
    // file name.
    EXPECT_EQ(FatalOf([&] { f->Seek(20, SO_END); }).rfind("File " + path, 0), 0u);
    TObject::Free(f);
}

TEST_F(DStreamFile, MissingFileIsFatalWithModeAndErrno) {
    std::string path = (dir / "missing.json").string();
    // The message holds the path, the mode number (0 for FM_READ, 1 for FM_WRITE) and the errno
    // value.
    std::string expected =
        "File " + path + " has not opened with mode 0: " + std::to_string(ENOENT);
    EXPECT_EQ(FatalOf([&] { TStreamFile::Create(path, FM_READ); }), expected);
    // Asset and the TData constructor fail with the same message as TStreamFile::Create.
    EXPECT_EQ(FatalOf([&] { Asset(path); }), expected);
    EXPECT_EQ(FatalOf([&] { TData data(path); }), expected);
    EXPECT_EQ(FatalOf([&] { TStreamFile::Create(dir.string(), FM_READ); }),
              "File " + dir.string() + " has not opened with mode 0: " + std::to_string(EISDIR));
    std::string nowhere = (dir / "no" / "dir.txt").string();
    EXPECT_EQ(FatalOf([&] { TStreamFile::Create(nowhere, FM_WRITE); }),
              "File " + nowhere + " has not opened with mode 1: " + std::to_string(ENOENT));
    // A folder does not open for writing either.
    EXPECT_EQ(FatalOf([&] { TStreamFile::Create(dir.string(), FM_WRITE); }),
              "File " + dir.string() + " has not opened with mode 1: " + std::to_string(EISDIR));
}

// A FIFO, a device or a folder in a file's place is refused at once in both
// modes, with the open-failure message, and stays as it was: no read waits on
// a FIFO, no write renames a file over it. In a child: a wait fails the test.
TEST(DStreamFileKinds, NoRegularFileIsRefusedAtOnce) {
    using namespace file_kinds;
    const Place places[] = {
        {"a FIFO", Kind::Fifo},
        {"a link to a FIFO", Kind::LinkToFifo},
        {"a link to /dev/null", Kind::LinkToDevNull},
        {"a link to /dev/zero", Kind::LinkToDevZero},
        {"a folder", Kind::Folder},
    };
    for (TFileMode mode : {FM_READ, FM_WRITE}) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(place.what) + ", mode " + std::to_string(mode));
            // Each case gets a fresh folder in which save.json is made as the kind under test.
            TempDir dir;
            const std::string path = dir / "save.json";
            Make(path, place.kind);
            // RunInChild reports a hang, the exit code and the output. A refused open prints the
            // Error line and exits with 1.
            const ChildRun run = RunInChild([&] { TStreamFile::Create(path, mode); });
            ASSERT_FALSE(run.hung);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.output, "Error: File " + path + " has not opened with mode " +
                                      std::to_string(mode) + ": " +
                                      std::to_string(RefusalOf(place.kind)) + "\n");
            ExpectUnchanged(path, place.kind);
            // A link to a FIFO leaves both the link and its target pipe. Every other kind leaves
            // only save.json, so no temporary file stays behind.
            const std::vector<std::string> left =
                place.kind == Kind::LinkToFifo ? std::vector<std::string>{"pipe", "save.json"}
                                               : std::vector<std::string>{"save.json"};
            EXPECT_EQ(Listing(dir.path), left);
        }
    }
}

TEST(DStreamFileExit, MissingAssetEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child re-runs the test, so the name must not depend on the process.
    std::string path = "/nonexistent-folder/gone.tga";
    // Without a TFatalTrap the fatal error prints its Error line and exits with code 1, and the
    // anchored regex pins the whole output.
    EXPECT_EXIT(Asset(path), testing::ExitedWithCode(1),
                "^Error: File " + path + " has not opened with mode 0: 2\n$");
}

TEST_F(DStreamFile, WriteReplacesTheFileOnlyWhenDone) {
    std::string path = Write("save.json", "old contents");
    PStreamFile f = TStreamFile::Create(path, FM_WRITE);
    EXPECT_TRUE(f->IsWritable());
    EXPECT_EQ(f->Write("new", 3), 3);
    // The size counts the 3 bytes written, while the file at path still holds the old contents.
    EXPECT_EQ(f->GetSize(), 3);
    EXPECT_EQ(Slurp(path), "old contents"); // an interrupted write leaves the old file
    TObject::Free(f);
    EXPECT_EQ(Slurp(path), "new");
    // After Free exactly one file remains in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(DStreamFileReplace, ReplacedSafely) {
    replace_table::Writer w;
    // Returns false on a fatal error, after deleting any stream already created. Done is called
    // before delete.
    w.write = [](const std::string& path, const std::string& bytes) {
        TFatalTrap trap;
        PStreamFile f = nullptr;
        try {
            f = TStreamFile::Create(path, FM_WRITE);
            f->Write(bytes.data(), int32_t(bytes.size()));
            f->Done();
        } catch (const EFatalError&) {
            delete f;
            return false;
        }
        delete f;
        return true;
    };
    // Raises after writing, without calling Done or Free on the stream.
    w.dieWhileWriting = [](const std::string& path, const std::string& bytes) {
        PStreamFile f = TStreamFile::Create(path, FM_WRITE);
        f->Write(bytes.data(), int32_t(bytes.size()));
        RaiseException("stopped while writing");
    };
    replace_table::RunAll(w);
}

TEST(DStreamFileReplace, KilledWhileSavingLeavesAWholeFileAndTheNextSaveNoTemporary) {
    replace_table::Writer w;
    w.write = [](const std::string& path, const std::string& bytes) {
        PStreamFile f = TStreamFile::Create(path, FM_WRITE);
        f->Write(bytes.data(), int32_t(bytes.size()));
        TObject::Free(f);
        return true;
    };
    replace_table::RunKills(w);
}

TEST_F(DStreamFile, AssetHandleOwnsItsStream) {
    std::string path = Write("a.txt", "abc");
    // Asset returns a TData that owns a new file stream (FNeedFree). Done frees it and nulls
    // FStream.
    TData data = Asset(path);
    ASSERT_NE(data.FStream, nullptr);
    EXPECT_TRUE(data.FNeedFree);
    char buffer[3];
    data.FStream->ReadBuffer(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    data.Done(); // ASan reports the stream if it is not freed
    EXPECT_EQ(data.FStream, nullptr);
    // The name is cut to 255 characters before opening.
    std::string longName = std::string(300, 'n');
    // The message shows the name cut to 255 characters, so the cut happens before the open.
    EXPECT_EQ(FatalOf([&] { Asset(longName); }),
              "File " + std::string(255, 'n') +
                  " has not opened with mode 0: " + std::to_string(ENOENT));
}

TEST(DData, HandleWithoutOwnershipLeavesStreamAlone) {
    std::string text = "abc";
    TStreamMem s;
    s.Init(text.data(), 3, false);
    TData data;
    // Without ownership, Done leaves the stream open and readable from its start.
    data.Init(&s, false);
    data.Done();
    char c;
    EXPECT_EQ(s.Read(&c, 1), 1);
    EXPECT_EQ(c, 'a');
    s.Done();
}

TEST(DStreamRewinder, ReplaysKeptBytesAndReadsTheSourceOnce) {
    TCountingStream* source = CountingStream(100);
    TStreamRewinder r;
    // With ownership the rewinder keeps what it reads. After Rewind the same 18 bytes come from
    // the kept data, and the source has given only 18.
    r.Init(source, true);
    uint8_t first[18], second[18];
    EXPECT_EQ(r.Read(first, 18), 18);
    r.Rewind();
    EXPECT_EQ(r.GetPosition(), 0);
    EXPECT_EQ(r.Read(second, 18), 18);
    EXPECT_EQ(std::memcmp(first, second, 18), 0);
    EXPECT_EQ(first[17], source->data[17]);
    EXPECT_EQ(source->bytesRead, 18);
    EXPECT_EQ(r.FBuffer.size(), 64u); // kept data grows in steps of 64
    // Reading on while buffering keeps the new bytes too.
    uint8_t more[60];
    EXPECT_EQ(r.Read(more, 60), 60);
    EXPECT_EQ(more[0], source->data[18]);
    // 18 + 60 = 78 kept bytes need two 64-byte steps, 128 in all.
    EXPECT_EQ(r.FBuffer.size(), 128u);
    EXPECT_EQ(source->bytesRead, 78);
    // Size and end come from the wrapped stream, whatever was kept.
    EXPECT_EQ(r.GetSize(), 100);
    r.Rewind();
    // After Rewind the position is 0 and not at the end, even though the source sits at 78.
    EXPECT_FALSE(r.Eof());
    r.Done(); // frees the source: ASan checks it
}

TEST(DStreamRewinder, AfterStopBufferingMixesKeptAndFreshBytes) {
    TCountingStream* source = CountingStream(100);
    TStreamRewinder r;
    r.Init(source, false);
    uint8_t buffer[100];
    EXPECT_EQ(r.Read(buffer, 10), 10);
    r.Rewind();
    // After StopBuffering, kept bytes are still replayed but new bytes are no longer kept.
    r.StopBuffering();
    EXPECT_EQ(r.Read(buffer, 4), 4);   // from the kept data
    EXPECT_EQ(r.Read(buffer, 30), 30); // 6 kept, then 24 fresh in the same call
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(buffer[i], source->data[size_t(4 + i)]) << i;
    // Only 24 bytes beyond the 10 kept came from the source: 10 + 24 = 34.
    EXPECT_EQ(source->bytesRead, 34);
    EXPECT_EQ(r.GetPosition(), 34);
    EXPECT_EQ(r.Read(nullptr, 6), 6); // skipped
    // The null-buffer skip moved to 40, so the last read returns the 60 bytes left of 100.
    EXPECT_EQ(r.Read(buffer, 100), 60);
    EXPECT_EQ(buffer[0], source->data[40]);
    EXPECT_TRUE(r.Eof());
    r.Done();
    // Four source reads: 10 bytes, 24, the 6 skipped and the final 60.
    EXPECT_EQ(source->reads, 4); // not freed: still usable
    TObject::Free(source);
}

TEST(DStreamRewinder, NullBufferSkipsKeptBytes) {
    TCountingStream* source = CountingStream(10);
    PStreamRewinder r = TStreamRewinder::Create(source, true);
    // A null buffer skips 3 bytes, so the next byte read is data[3]. Writes return 0.
    EXPECT_EQ(r->Read(nullptr, 3), 3);
    uint8_t c;
    EXPECT_EQ(r->Read(&c, 1), 1);
    EXPECT_EQ(c, source->data[3]);
    EXPECT_EQ(r->Write(&c, 1), 0);
    TObject::Free(r);
}

TEST(DStreamRewinder, OnlyRewindIsASupportedSeek) {
    TCountingStream* source = CountingStream(10);
    TStreamRewinder r;
    r.Init(source, true);
    // Any seek other than (0, SO_BEGINNING) is fatal, and that one rewinds and returns 0.
    for (auto [offset, origin] : {std::pair{int64_t(1), SO_BEGINNING},
                                  {int64_t(0), SO_CURRENT},
                                  {int64_t(0), SO_END},
                                  {int64_t(-1), SO_BEGINNING}})
        EXPECT_EQ(FatalOf([&, offset = offset, origin = origin] { r.Seek(offset, origin); }),
                  "TStreamRewinder.Seek is in unsupported mode");
    EXPECT_EQ(r.Seek(0, SO_BEGINNING), 0);
    r.Done();
}

TEST_F(DStreamFile, PebblecoveReadsTheRestIntoOneBlock) {
    // The sizes cover an empty file, a small one, exactly 1024, a size that is not a multiple of
    // 1024, and a large one.
    for (size_t size : {size_t(0), size_t(5), size_t(1024), size_t(3000), size_t(200000)}) {
        std::string bytes;
        for (size_t i = 0; i < size; ++i)
            bytes += char(i * 13);
        std::string path = Write("in.bin", bytes);
        PStreamFile f = TStreamFile::Create(path, FM_READ);
        void* data = nullptr;
        int64_t got = -1;
        // Reads from the current position to the end into one block that the caller releases with
        // std::free, and reports its length in got.
        f->Pebblecove(data, got);
        ASSERT_EQ(got, int64_t(size));
        EXPECT_EQ(std::memcmp(data, bytes.data(), size), 0);
        // The block has at least 1024 writable bytes past size, and this write lets ASan catch it
        // if not.
        std::memset(static_cast<char*>(data) + size, 0, 1024); // spare bytes behind size
        std::free(data);
        TObject::Free(f);
    }
}

} // namespace
