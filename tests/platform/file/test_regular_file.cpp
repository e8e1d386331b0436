// Opening a program's own files: only regular files are read or written in
// place, whatever stands at the path, and nothing there blocks or changes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "child_run.h"
#include "file_kinds.h"
#include "regular_file.h"
#include "temp_dir.h"

namespace {

using namespace file_kinds;

// Every test loops over these places. The text is the SCOPED_TRACE label, so a failing expectation
// names the kind of thing that stood at the path.
const Place kPlaces[] = {
    {"a regular file", Kind::Regular},
    {"nothing", Kind::Missing},
    {"a folder", Kind::Folder},
    {"a FIFO", Kind::Fifo},
    {"a link to a FIFO", Kind::LinkToFifo},
    {"a link to /dev/null", Kind::LinkToDevNull},
    // A device that never ends: read whole, it would fill the memory.
    {"a link to /dev/zero", Kind::LinkToDevZero},
};

// Turns an errno value into its strerror text, so expected and actual outputs compare as readable
// lines. 0 gives "ok".
std::string Errno(int e) {
    return e ? std::strerror(e) : "ok";
}

TEST(RegularFile, ReadsOnlyRegularFilesAndNeverWaits) {
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(place.what);
        TempDir dir;
        const std::string path = dir / "file";
        Make(path, place.kind, "abc\n");
        // Each way in, in a child: one that blocks is cut off at the deadline.
        ChildRun run = RunInChild([&] {
            std::string out;
            const int fd = regular_file::OpenRead(path);
            if (fd < 0) {
                out += "OpenRead: " + Errno(errno) + "\n";
            } else {
                // The expected line carries neither suffix, so the descriptor must be blocking and
                // close-on-exec.
                const int status = ::fcntl(fd, F_GETFL);
                const int fdFlags = ::fcntl(fd, F_GETFD);
                char b[8] = {};
                const ssize_t n = ::read(fd, b, sizeof b);
                // read gives -1 on failure, and clamping keeps the string from being built with
                // size_t(-1) bytes.
                out += "OpenRead: " + std::string(b, n > 0 ? size_t(n) : 0) +
                       (status & O_NONBLOCK ? " non-blocking" : "") +
                       (fdFlags & FD_CLOEXEC ? "" : " inherited") + "\n";
                ::close(fd);
            }
            if (std::FILE* f = regular_file::OpenStream(path)) {
                char b[8] = {};
                const size_t n = std::fread(b, 1, sizeof b, f);
                out += "OpenStream: " + std::string(b, n) + "\n";
                std::fclose(f);
            } else {
                out += "OpenStream: " + Errno(errno) + "\n";
            }
            // The seeds show whether ReadAll overwrites its output and sets the error. A failure
            // that leaves bytes in all prints " +data", which matches no expected line.
            std::string all = "left over";
            int error = -1;
            const bool ok = regular_file::ReadAll(path, all, &error);
            out += "ReadAll: " + (ok ? all : Errno(error) + (all.empty() ? "" : " +data")) + "\n";
            std::fputs(out.c_str(), stdout);
        });
        ASSERT_FALSE(run.hung);
        EXPECT_EQ(run.exitCode, 0);
        const int refusal = RefusalOf(place.kind);
        // Where the refusal is 0, each line carries the file's "abc\n" and then its own newline,
        // so a regular file yields "OpenRead: abc\n\n".
        const std::string seen = refusal ? Errno(refusal) : "abc\n";
        EXPECT_EQ(run.output,
                  "OpenRead: " + seen + "\nOpenStream: " + seen + "\nReadAll: " + seen + "\n");
        ExpectUnchanged(path, place.kind);
    }
}

TEST(RegularFile, WritesInPlaceOnlyIntoRegularFiles) {
    struct Mode {
        const char* what;
        int flags;
        const char* after; // the regular file's bytes after "new" is written
    };
    const Mode modes[] = {{"appended", O_APPEND, "old\nnew"}, {"emptied", O_TRUNC, "new"}};
    // umask cannot be read without being set, so it is set to 0 and put back at once. With a mask
    // of 022, a created file is expected to have 0600 & ~022 = 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const Mode& mode : modes) {
        for (const Place& place : kPlaces) {
            SCOPED_TRACE(std::string(mode.what) + ", " + place.what);
            TempDir dir;
            const std::string path = dir / "file";
            Make(path, place.kind, "old\n");
            ChildRun run = RunInChild([&] {
                // The flags choose between appending and emptying. 0600 is the mode a missing file
                // is created with.
                const int fd = regular_file::OpenWrite(path, mode.flags, 0600);
                if (fd < 0) {
                    std::printf("%s\n", Errno(errno).c_str());
                    return;
                }
                const int status = ::fcntl(fd, F_GETFL);
                // Only "wrote" with no suffix is expected, so the write must succeed in full on a
                // blocking descriptor.
                const bool wrote = ::write(fd, "new", 3) == 3;
                std::printf("%s%s\n", wrote ? "wrote" : "failed",
                            status & O_NONBLOCK ? " non-blocking" : "");
                ::close(fd);
            });
            ASSERT_FALSE(run.hung);
            EXPECT_EQ(run.exitCode, 0);
            // A missing file is made, with the mode asked for.
            const int refusal = place.kind == Kind::Missing ? 0 : RefusalOf(place.kind);
            EXPECT_EQ(run.output, (refusal ? Errno(refusal) : "wrote") + "\n");
            if (place.kind == Kind::Regular) {
                // O_APPEND keeps "old\n" ahead of the new bytes, and O_TRUNC leaves only "new".
                EXPECT_EQ(ReadText(path), mode.after);
            }
            if (place.kind == Kind::Missing) {
                EXPECT_EQ(ReadText(path), "new");
                struct stat st {};
                ASSERT_EQ(::stat(path.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0600 & ~mask);
            }
            ExpectUnchanged(path, place.kind);
        }
    }
}

TEST(RegularFile, ReadAllStopsAtItsLimit) {
    TempDir dir;
    const std::string path = dir / "file";
    WriteFile(path, "0123456789");
    struct Case {
        size_t limit;
        bool ok;
        const char* bytes;
    };
    // The file holds 10 bytes. A limit of 9 fails with EFBIG and leaves the output empty, and a
    // limit of 10 succeeds, so a file exactly at the limit is read.
    for (const Case& c : {Case{9, false, ""}, Case{10, true, "0123456789"}}) {
        std::string out = "left over";
        int error = -1;
        EXPECT_EQ(regular_file::ReadAll(path, out, &error, c.limit), c.ok) << c.limit;
        // error is seeded with -1, so success must set it to 0 and not leave it untouched.
        EXPECT_EQ(error, c.ok ? 0 : EFBIG) << c.limit;
        EXPECT_EQ(out, c.bytes) << c.limit;
    }
}

} // namespace
