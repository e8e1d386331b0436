// The shared safe-write helper on its own: what a writer's folder shows while
// it writes, the refusals, and batches made durable together. The cases every
// writer of the collection passes through it (modes, links, stale
// temporaries, kills) are in tests/support/replace_table.h, run by each
// family.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "safe_write.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs a test once with unnamed temporaries and once with named ones.
class SafeWrite : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { safe_write::SetUnnamedTemporaries(GetParam()); }
    void TearDown() override { safe_write::SetUnnamedTemporaries(true); }
    TempDir dir;
};

INSTANTIATE_TEST_SUITE_P(Temporaries, SafeWrite, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

TEST_P(SafeWrite, WhileWritingTheFolderShowsTheOldFileAndAtMostOneTemporary) {
    WriteFile(dir / "save.json", std::string("old"));
    safe_write::File file;
    ASSERT_TRUE(file.Open(dir / "save.json"));
    ASSERT_TRUE(file.Write("new contents"));
    EXPECT_EQ(ReadText(dir / "save.json"), "old");
    std::vector<std::string> names = Listing(dir.path);
    if (GetParam()) {
        // Unnamed: nothing to leave behind if the process died now.
        EXPECT_EQ(file.TempName(), "");
        EXPECT_EQ(names, (std::vector<std::string>{"save.json"}));
    } else {
        ASSERT_EQ(names.size(), 2u);
        EXPECT_TRUE(safe_write::IsTemporaryName(names[0])) << names[0];
        EXPECT_EQ(file.TempName(), dir / names[0]);
    }
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadText(dir / "save.json"), "new contents");
    EXPECT_EQ(Listing(dir.path), (std::vector<std::string>{"save.json"}));
}

TEST_P(SafeWrite, RefusalsNameTheirReason) {
    fs::create_directory(dir.path / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    WriteFile(dir / "readonly", std::string("kept"));
    ::chmod((dir / "readonly").c_str(), 0444);
    struct Case {
        std::string path;
        bool onlyIfWritable;
        int error;
    };
    std::vector<Case> cases = {
        {dir / "missing/file", false, ENOENT},
        {dir / "folder", false, EISDIR},
        // Renaming over a pipe would not write to it.
        {dir / "pipe", false, EINVAL},
        {"", false, ENOENT},
    };
    // A privileged user may write a read-only file.
    if (::access((dir / "readonly").c_str(), W_OK) != 0)
        cases.push_back({dir / "readonly", true, EACCES});
    for (const Case& c : cases) {
        safe_write::Options options;
        options.onlyIfWritable = c.onlyIfWritable;
        int error = 0;
        EXPECT_FALSE(safe_write::WriteFile(c.path, "x", 1, options, &error)) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
    EXPECT_EQ(ReadText(dir / "readonly"), "kept");
    EXPECT_EQ(Listing(dir.path), (std::vector<std::string>{"folder", "pipe", "readonly"}));
}

// The steps a batch takes, recorded through the helper's seam (files are
// synced by several threads at once).
struct Recorder {
    static inline std::mutex mutex;
    static inline std::vector<std::string> log;
    static inline std::string failRenameOf;  // a target whose rename fails
    static inline int syncfsError = 0;       // a sync of the file system fails so
    static inline off_t failSyncOfSize = -1; // a temporary of this size fails its sync

    static std::string NameOf(int fd) {
        char buf[4096];
        ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf);
        return n > 0 ? std::string(buf, size_t(n)) : "";
    }
    static int Fsync(int fd) {
        struct stat st {};
        ::fstat(fd, &st);
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(S_ISDIR(st.st_mode)
                          ? "sync folder " + fs::path(NameOf(fd)).filename().string()
                          : "sync file");
        if (!S_ISDIR(st.st_mode) && st.st_size == failSyncOfSize) {
            errno = EIO;
            return -1;
        }
        return ::fsync(fd);
    }
    static int Syncfs(int fd) {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back("sync all");
        if (syncfsError) {
            errno = syncfsError;
            return -1;
        }
        return ::syncfs(fd);
    }
    static int Rename(const char* from, const char* to) {
        const std::string name = fs::path(to).filename().string();
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back("rename " + name);
        if (name == failRenameOf) {
            errno = EXDEV;
            return -1;
        }
        return ::rename(from, to);
    }
};

class Batches : public SafeWrite {
protected:
    void SetUp() override {
        SafeWrite::SetUp();
        saved = safe_write::Calls();
        safe_write::Calls().fsync = &Recorder::Fsync;
        safe_write::Calls().syncfs = &Recorder::Syncfs;
        safe_write::Calls().rename = &Recorder::Rename;
        Recorder::log.clear();
        Recorder::failRenameOf.clear();
        Recorder::syncfsError = 0;
        Recorder::failSyncOfSize = -1;
        fs::create_directory(dir.path / "a");
        fs::create_directory(dir.path / "b");
    }
    void TearDown() override {
        safe_write::Calls() = saved;
        SafeWrite::TearDown();
    }
    safe_write::SystemCalls saved{};
};

INSTANTIATE_TEST_SUITE_P(Temporaries, Batches, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

// Seven files in two folders, at most three open at a time: each group is
// synced as a whole (one sync of the file system) before any of it is
// renamed, and each folder is synced once, after the last rename.
TEST_P(Batches, SyncAllThenRenameThenEachFolderOnce) {
    std::vector<std::string> failures;
    safe_write::Batch batch(
        [&](const std::string& label, safe_write::Step, int) { failures.push_back(label); }, 3);
    const std::vector<std::string> names = {"a/1", "b/2", "a/3", "a/4", "b/5", "a/6", "b/7"};
    for (const std::string& name : names) {
        safe_write::File* f = batch.Begin(dir / name, name);
        ASSERT_NE(f, nullptr) << name;
        ASSERT_TRUE(f->Write("file " + name));
        batch.End(true);
        // Nothing is in place before the batch's group is synced.
    }
    EXPECT_FALSE(fs::exists(dir / "b/7"));
    batch.Finish();
    EXPECT_TRUE(failures.empty());
    for (const std::string& name : names)
        EXPECT_EQ(ReadText(dir / name), "file " + name);
    EXPECT_EQ(Listing(dir.path / "a"), (std::vector<std::string>{"1", "3", "4", "6"}));
    EXPECT_EQ(Listing(dir.path / "b"), (std::vector<std::string>{"2", "5", "7"}));
    // The two folders are synced together, in either order.
    ASSERT_EQ(Recorder::log.size(), 12u);
    std::sort(Recorder::log.end() - 2, Recorder::log.end());
    const std::vector<std::string> expected = {
        "sync all", "rename 1", "rename 2", "rename 3", "sync all",      "rename 4",
        "rename 5", "rename 6", "sync all", "rename 7", "sync folder a", "sync folder b"};
    EXPECT_EQ(Recorder::log, expected);
}

// A sync of the file system that reports a failure (or is not there) leaves
// each file to a sync of its own, so the failure is found on the file it
// struck: that one keeps its old target, the others are put in place.
TEST_P(Batches, AFailedSyncOfAllIsFoundOnItsFile) {
    for (int error : {EIO, ENOSYS}) {
        SCOPED_TRACE(error);
        Recorder::log.clear();
        Recorder::syncfsError = error;
        Recorder::failSyncOfSize = off_t(std::string("new bad").size()); // the others are longer
        for (const char* name : {"a/good", "a/bad", "b/fine"})
            WriteFile(dir / name, std::string("old"));
        std::vector<std::string> failures;
        safe_write::Batch batch(
            [&](const std::string& label, safe_write::Step step, int e) {
                failures.push_back(label + (step == safe_write::Step::Sync ? " sync " : " other ") +
                                   std::to_string(e));
            },
            16);
        for (const char* name : {"a/good", "a/bad", "b/fine"}) {
            safe_write::File* f = batch.Begin(dir / name, name);
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(f->Write(std::string("new ") + fs::path(name).filename().string()));
            batch.End(true);
        }
        batch.Finish();
        EXPECT_EQ(failures, (std::vector<std::string>{"a/bad sync " + std::to_string(EIO)}));
        EXPECT_EQ(ReadText(dir / "a/good"), "new good");
        EXPECT_EQ(ReadText(dir / "a/bad"), "old");
        EXPECT_EQ(ReadText(dir / "b/fine"), "new fine");
        EXPECT_EQ(Listing(dir.path / "a"), (std::vector<std::string>{"bad", "good"}));
        // One try of the whole, then the three files each on its own.
        EXPECT_EQ(std::count(Recorder::log.begin(), Recorder::log.end(), "sync all"), 1);
        EXPECT_EQ(std::count(Recorder::log.begin(), Recorder::log.end(), "sync file"), 3);
    }
}

// Failures are reported by label and cost only their own file; dropped files
// and a batch abandoned before its end leave their targets as they were, and
// no temporary stays behind.
TEST_P(Batches, FailuresAndDroppedFilesLeaveTheirTargets) {
    for (const char* name : {"a/keep", "a/drop", "a/fails", "a/abandoned"})
        WriteFile(dir / name, std::string("old"));
    std::vector<std::string> failures;
    {
        safe_write::Batch batch(
            [&](const std::string& label, safe_write::Step step, int error) {
                failures.push_back(label + " " +
                                   (step == safe_write::Step::Publish ? "publish" : "other") + " " +
                                   std::to_string(error));
            },
            16);
        Recorder::failRenameOf = "fails";
        for (const char* name : {"a/keep", "a/drop", "a/fails"}) {
            safe_write::File* f = batch.Begin(dir / name, name);
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(f->Write("new"));
            batch.End(std::string(name) != "a/drop");
        }
        EXPECT_EQ(batch.Begin(dir / "missing/x", "missing"), nullptr);
        EXPECT_EQ(batch.Error(), ENOENT);
        batch.Finish();

        // A second run of the same batch object that never finishes.
        safe_write::File* f = batch.Begin(dir / "a/abandoned", "abandoned");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->Write("new"));
        batch.End(true);
    }
    EXPECT_EQ(failures, (std::vector<std::string>{"a/fails publish " + std::to_string(EXDEV)}));
    EXPECT_EQ(ReadText(dir / "a/keep"), "new");
    EXPECT_EQ(ReadText(dir / "a/drop"), "old");
    EXPECT_EQ(ReadText(dir / "a/fails"), "old");
    EXPECT_EQ(ReadText(dir / "a/abandoned"), "old");
    EXPECT_EQ(Listing(dir.path / "a"),
              (std::vector<std::string>{"abandoned", "drop", "fails", "keep"}));
}

// A batch clears stale temporaries from each folder it writes to, and never
// its own.
TEST_P(Batches, StaleTemporariesGoOncePerFolder) {
    WriteFile(dir / "a/.~tmpStaleA", std::string("left"));
    WriteFile(dir / "b/.~tmpStaleB", std::string("left"));
    safe_write::Batch batch([](const std::string&, safe_write::Step, int) { FAIL(); }, 64);
    for (int i = 0; i < 10; ++i) {
        const std::string name = std::string(i % 2 ? "b/" : "a/") + std::to_string(i);
        safe_write::File* f = batch.Begin(dir / name, name);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->Write(name));
        batch.End(true);
    }
    batch.Finish();
    EXPECT_EQ(Listing(dir.path / "a"), (std::vector<std::string>{"0", "2", "4", "6", "8"}));
    EXPECT_EQ(Listing(dir.path / "b"), (std::vector<std::string>{"1", "3", "5", "7", "9"}));
}

TEST(BatchLimit, FollowsTheProcessFileLimit) {
    safe_write::Batch given([](const std::string&, safe_write::Step, int) {}, 7);
    EXPECT_EQ(given.MaxOpen(), 7u);
    safe_write::Batch fromLimit([](const std::string&, safe_write::Step, int) {});
    EXPECT_GE(fromLimit.MaxOpen(), 1u);
    EXPECT_LE(fromLimit.MaxOpen(), 1024u);
    EXPECT_LE(fromLimit.MaxOpen(), size_t(::sysconf(_SC_OPEN_MAX)) / 4 + 1);
}

} // namespace
