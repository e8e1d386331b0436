// One table of cases for every writer that replaces a file through
// safe_write (the shared helper): permission bits kept, symbolic links
// written through to their target, the data flushed to disk before the
// rename and the folder after it, stale temporaries of the helper's exact
// form removed by the next save, no temporary file left after a failure or a
// fatal exit, and a writer killed at random moments while it saves leaving a
// whole target. Each case runs with unnamed temporaries and again with named
// ones, as on file systems without the former.
//
// Header only. Include it in ONE source file of a test program: it defines
// fsync and rename for that program, recording the calls so the order can be
// checked, and passes them on to the C library.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "safe_write.h"

namespace replace_table {

// One recorded call: an fsync of a file or folder, or a rename, with the
// identity (device, inode) of the file synced or renamed, so a file that has
// no name while it is synced is still recognised.
struct Call {
    bool rename = false;
    std::string from, to;
    dev_t dev = 0;
    ino_t ino = 0;
    bool folder = false;
};

inline std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
}
inline bool& Recording() {
    static bool on = false;
    return on;
}

} // namespace replace_table

extern "C" int fsync(int fd) {
    using Fn = int (*)(int);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fsync"));
    if (replace_table::Recording()) {
        struct stat st {};
        fstat(fd, &st);
        replace_table::Calls().push_back(
            {false, "", "", st.st_dev, st.st_ino, S_ISDIR(st.st_mode)});
    }
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    using Fn = int (*)(const char*, const char*);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "rename"));
    if (replace_table::Recording()) {
        struct stat st {};
        lstat(from, &st);
        replace_table::Calls().push_back({true, from, to, st.st_dev, st.st_ino, false});
    }
    return real(from, to);
}

namespace replace_table {

namespace fs = std::filesystem;

// One family's way of replacing a file.
struct Writer {
    // Replaces path by bytes; false when the writer reports a failure.
    std::function<bool(const std::string& path, const std::string& bytes)> write;
    // Runs in a child process: starts replacing path by bytes and ends the
    // process the family's fatal way before returning. Never returns.
    std::function<void(const std::string& path, const std::string& bytes)> dieWhileWriting;
};

inline std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Put(const fs::path& path, const std::string& bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), mode);
}

inline mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Every name under dir, relative to it (links not followed).
inline void AddNames(const fs::path& top, const fs::path& dir, std::set<std::string>& out) {
    for (const auto& e : fs::directory_iterator(dir)) {
        out.insert(e.path().lexically_relative(top).string());
        if (fs::is_directory(fs::symlink_status(e.path())))
            AddNames(top, e.path(), out);
    }
}
inline std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> out;
    AddNames(dir, dir, out);
    return out;
}

// Runs fn in a child process; its wait status.
inline int InChild(const std::function<void()>& fn) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        fn();
        _exit(99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Where the kill tests write: a file system in memory when there is one, as
// a kill does not care where the file lives and syncs there cost nothing.
inline std::string MemoryFolderBase() {
    return access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
}

class Folder {
public:
    explicit Folder(const std::string& base = "/tmp") {
        std::string tmpl = base + "/replace-table-XXXXXX";
        path_ = mkdtemp(tmpl.data());
    }
    ~Folder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The cases of the table, in one mode of the helper.
inline void RunCases(const Writer& w) {
    const std::string oldBytes = "old table\n", newBytes = "1 145 ann\n";

    {
        SCOPED_TRACE("a new file gets 0666 less the umask");
        Folder d;
        mode_t mask = umask(027);
        EXPECT_TRUE(w.write((d.path() / "f").string(), newBytes));
        umask(mask);
        EXPECT_EQ(Slurp(d.path() / "f"), newBytes);
        EXPECT_EQ(ModeOf(d.path() / "f"), mode_t(0640));
        EXPECT_EQ(Names(d.path()), (std::set<std::string>{"f"}));
    }

    for (mode_t mode : {0600, 0640, 0604, 0755, 0444}) {
        SCOPED_TRACE("a replaced file keeps mode 0" + std::to_string(mode >> 6) +
                     std::to_string((mode >> 3) & 7) + std::to_string(mode & 7));
        Folder d;
        Put(d.path() / "f", oldBytes, mode);
        const bool readOnly = !(mode & 0200);
        // A read-only file may be refused, as opening it for writing would
        // be; a privileged user may write it anyway.
        const bool wrote = w.write((d.path() / "f").string(), newBytes);
        if (!readOnly || wrote) {
            EXPECT_TRUE(wrote);
            EXPECT_EQ(Slurp(d.path() / "f"), newBytes);
        }
        EXPECT_EQ(ModeOf(d.path() / "f"), mode);
        EXPECT_EQ(Names(d.path()), (std::set<std::string>{"f"}));
    }

    struct LinkCase {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name -> where it points
        std::string target;                                     // where the bytes must land
        bool targetExists;
    };
    const LinkCase linkCases[] = {
        {"a relative link into another folder", {{"f", "data/real"}}, "data/real", true},
        {"a chain of two links", {{"f", "mid"}, {"mid", "data/real"}}, "data/real", true},
        {"a link whose target does not exist yet", {{"f", "data/real"}}, "data/real", false},
    };
    for (const LinkCase& c : linkCases) {
        SCOPED_TRACE(c.what);
        Folder d;
        fs::create_directory(d.path() / "data");
        if (c.targetExists)
            Put(d.path() / c.target, oldBytes, 0600);
        for (const auto& [name, to] : c.links)
            fs::create_symlink(to, d.path() / name);
        std::set<std::string> before = Names(d.path());
        before.insert(c.target);
        EXPECT_TRUE(w.write((d.path() / "f").string(), newBytes));
        for (const auto& [name, to] : c.links) {
            EXPECT_TRUE(fs::is_symlink(d.path() / name)) << name;
            EXPECT_EQ(fs::read_symlink(d.path() / name).string(), to) << name;
        }
        EXPECT_EQ(Slurp(d.path() / c.target), newBytes);
        if (c.targetExists) {
            EXPECT_EQ(ModeOf(d.path() / c.target), mode_t(0600));
        }
        EXPECT_EQ(Names(d.path()), before);
    }

    {
        SCOPED_TRACE("the new file is flushed to disk before it takes the name, the folder after");
        Folder d;
        Put(d.path() / "f", oldBytes, 0644);
        struct stat folder {};
        stat(d.path().c_str(), &folder);
        Calls().clear();
        Recording() = true;
        EXPECT_TRUE(w.write((d.path() / "f").string(), newBytes));
        Recording() = false;
        const std::string target = (d.path() / "f").string();
        size_t renamedAt = Calls().size();
        for (size_t i = 0; i < Calls().size(); ++i)
            if (Calls()[i].rename && Calls()[i].to == target)
                renamedAt = i;
        ASSERT_LT(renamedAt, Calls().size()) << "no rename onto the target";
        const Call& renamed = Calls()[renamedAt];
        EXPECT_EQ(fs::path(renamed.from).parent_path(), d.path())
            << "the temporary file is beside it";
        EXPECT_TRUE(safe_write::IsTemporaryName(fs::path(renamed.from).filename().string()))
            << renamed.from;
        bool synced = false, folderSynced = false;
        for (size_t i = 0; i < renamedAt; ++i)
            synced = synced || (!Calls()[i].rename && Calls()[i].dev == renamed.dev &&
                                Calls()[i].ino == renamed.ino);
        for (size_t i = renamedAt + 1; i < Calls().size(); ++i)
            folderSynced = folderSynced || (!Calls()[i].rename && Calls()[i].folder &&
                                            Calls()[i].ino == folder.st_ino);
        EXPECT_TRUE(synced) << "no fsync of " << renamed.from << " before its rename";
        EXPECT_TRUE(folderSynced) << "no fsync of the folder after the rename";
    }

    {
        SCOPED_TRACE("stale temporaries of the exact form beside the target go, nothing else");
        Folder d;
        Put(d.path() / "f", oldBytes, 0644);
        fs::create_directory(d.path() / "sub");
        fs::create_directory(d.path() / ".~tmpDir001");
        const std::set<std::string> kept = {"f",
                                            "sub",
                                            ".~tmpDir001",
                                            "sub/.~tmpOther",
                                            "sub/.~tmpAbc123",
                                            ".~tmpAbC12",
                                            ".~tmpAbC1234",
                                            ".~tmpAb-123",
                                            "x.~tmpAbC123",
                                            ".~TMPAbC123",
                                            ".~tmpAbC123.bak",
                                            ".~tmpLive01",
                                            ".~tmpLink01"};
        for (const char* name : {"sub/.~tmpOther", "sub/.~tmpAbc123", ".~tmpAbC12", ".~tmpAbC1234",
                                 ".~tmpAb-123", "x.~tmpAbC123", ".~TMPAbC123", ".~tmpAbC123.bak",
                                 ".~tmpLive01", ".~tmpStale1", ".~tmp000000"})
            Put(d.path() / name, "left over", 0600);
        fs::create_symlink("f", d.path() / ".~tmpLink01");
        // Another writer still at work holds its temporary.
        int live = open((d.path() / ".~tmpLive01").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(flock(live, LOCK_EX), 0);
        EXPECT_TRUE(w.write((d.path() / "f").string(), newBytes));
        close(live);
        EXPECT_EQ(Slurp(d.path() / "f"), newBytes);
        EXPECT_EQ(Names(d.path()), kept);
    }

    {
        SCOPED_TRACE("a write that fails on the way (file size limit) keeps the old file");
        Folder d;
        Put(d.path() / "f", oldBytes, 0600);
        const std::string big(64 * 1024, 'x');
        int status = InChild([&] {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit lim = {4096, 4096};
            setrlimit(RLIMIT_FSIZE, &lim);
            _exit(w.write((d.path() / "f").string(), big) ? 0 : 2);
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "status " << status;
        EXPECT_EQ(Slurp(d.path() / "f"), oldBytes);
        EXPECT_EQ(Names(d.path()), (std::set<std::string>{"f"}));
    }

    {
        SCOPED_TRACE("a target that is a folder is refused and nothing is left beside it");
        Folder d;
        fs::create_directory(d.path() / "f");
        Put(d.path() / "f" / "inside", oldBytes, 0644);
        EXPECT_FALSE(w.write((d.path() / "f").string(), newBytes));
        EXPECT_EQ(Slurp(d.path() / "f" / "inside"), oldBytes);
        EXPECT_EQ(Names(d.path()), (std::set<std::string>{"f", "f/inside"}));
    }

    if (w.dieWhileWriting) {
        SCOPED_TRACE("a fatal exit while writing leaves a whole file and no temporary");
        Folder d;
        Put(d.path() / "f", oldBytes, 0600);
        int status = InChild([&] { w.dieWhileWriting((d.path() / "f").string(), newBytes); });
        EXPECT_FALSE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 99))
            << "the child was to end the fatal way, status " << status;
        const std::string now = Slurp(d.path() / "f");
        EXPECT_TRUE(now == oldBytes || now == newBytes) << now;
        EXPECT_EQ(ModeOf(d.path() / "f"), mode_t(0600));
        EXPECT_EQ(Names(d.path()), (std::set<std::string>{"f"}));
    }
}

// The bytes of save number n: sizes from 1 KB to 200 KB, so a file cut short
// or mixed from two saves cannot pass for a whole one.
inline std::string Version(uint32_t n) {
    const size_t size = 1024 + (n * 7919u) % (200 * 1024);
    std::string bytes = "save " + std::to_string(n) + " " + std::to_string(size) + "\n";
    for (size_t i = 0; bytes.size() < size; ++i)
        bytes += static_cast<char>('a' + (n + i) % 26);
    return bytes + "\nend " + std::to_string(n) + "\n";
}

// Whether bytes are one whole save.
inline bool IsWholeVersion(const std::string& bytes) {
    unsigned n = 0;
    return std::sscanf(bytes.c_str(), "save %u", &n) == 1 && bytes == Version(n);
}

// Kills a child that saves in a loop at random moments, many times: the
// target is always one whole save, a kill leaves at most one temporary of
// the helper's form, and the next save removes it.
inline void KillWhileSaving(const Writer& w, int kills) {
    Folder d(MemoryFolderBase());
    const std::string target = (d.path() / "f").string();
    ASSERT_TRUE(w.write(target, Version(0)));
    std::mt19937 random(12345);
    size_t left = 0;
    for (int k = 0; k < kills; ++k) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        std::fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            for (uint32_t n = 1; n < 1000000; ++n) {
                if (!w.write(target, Version(uint32_t(k) * 1000000 + n)))
                    _exit(3);
                if (n == 1)
                    (void)!::write(ready[1], "r", 1);
            }
            _exit(0);
        }
        close(ready[1]);
        char byte = 0;
        // The first save is done: the child is in its loop.
        const bool started = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        timespec pause{0, long(std::uniform_int_distribution<int>(0, 4000)(random)) * 1000};
        nanosleep(&pause, nullptr);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(started) << "the saving child failed, status " << status;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        EXPECT_TRUE(IsWholeVersion(Slurp(target))) << "after kill " << k;
        size_t temporaries = 0;
        for (const std::string& name : Names(d.path())) {
            if (name == "f")
                continue;
            EXPECT_TRUE(safe_write::IsTemporaryName(name)) << name;
            ++temporaries;
        }
        EXPECT_LE(temporaries, 1u) << "after kill " << k;
        left += temporaries;
    }
    // The next save removes what the last kill left.
    EXPECT_TRUE(w.write(target, Version(1)));
    EXPECT_EQ(Slurp(target), Version(1));
    EXPECT_EQ(Names(d.path()), (std::set<std::string>{"f"})) << left << " left over in all";
}

// Switches the helper to named temporaries while it lives.
class NamedTemporaries {
public:
    NamedTemporaries() { safe_write::SetUnnamedTemporaries(false); }
    ~NamedTemporaries() { safe_write::SetUnnamedTemporaries(true); }
};

// The whole table in both modes of the helper; run it from one test per
// family.
inline void RunAll(const Writer& w) {
    {
        SCOPED_TRACE("unnamed temporaries");
        RunCases(w);
    }
    NamedTemporaries named;
    SCOPED_TRACE("named temporaries");
    RunCases(w);
}

// Kills per mode: a sanitized child forks and starts several times slower,
// and that run looks for memory faults more than for rare moments.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kKills = 10;
#else
inline constexpr int kKills = 30;
#endif

// The crash test in both modes.
inline void RunKills(const Writer& w, int kills = kKills) {
    {
        SCOPED_TRACE("unnamed temporaries");
        KillWhileSaving(w, kills);
    }
    NamedTemporaries named;
    SCOPED_TRACE("named temporaries");
    KillWhileSaving(w, kills);
}

} // namespace replace_table
