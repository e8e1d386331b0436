// One table of cases for every writer that replaces a file through a
// temporary file: permission bits kept, symbolic links written through to
// their target, the data flushed to disk before the rename, and no temporary
// file left after a failure or a fatal exit.
//
// Header only. Include it in ONE source file of a test program: it defines
// fsync and rename for that program, recording the calls so the order can be
// checked, and passes them on to the C library.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace replace_table {

// "fsync <path>" and "rename <from> <to>", in call order, while recording.
inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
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
        char path[PATH_MAX];
        ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
        replace_table::Calls().push_back("fsync " + std::string(path, n > 0 ? size_t(n) : 0));
    }
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    using Fn = int (*)(const char*, const char*);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "rename"));
    if (replace_table::Recording())
        replace_table::Calls().push_back(std::string("rename ") + from + " " + to);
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

class Folder {
public:
    Folder() {
        char tmpl[] = "/tmp/replace-table-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~Folder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The whole table; run it from one test per family.
inline void RunAll(const Writer& w) {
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
        // A read-only file is refused as opening it for writing would be;
        // a privileged user may write it anyway.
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
        SCOPED_TRACE("the new file is flushed to disk before it takes the name");
        Folder d;
        Put(d.path() / "f", oldBytes, 0644);
        Calls().clear();
        Recording() = true;
        EXPECT_TRUE(w.write((d.path() / "f").string(), newBytes));
        Recording() = false;
        const std::string target = (d.path() / "f").string();
        std::string temp;
        size_t renamedAt = 0;
        for (size_t i = 0; i < Calls().size(); ++i) {
            const std::string& call = Calls()[i];
            const std::string suffix = " " + target;
            if (call.rfind("rename ", 0) == 0 && call.size() > suffix.size() &&
                call.compare(call.size() - suffix.size(), suffix.size(), suffix) == 0) {
                temp = call.substr(7, call.size() - 7 - suffix.size());
                renamedAt = i;
            }
        }
        ASSERT_FALSE(temp.empty()) << "no rename onto the target";
        EXPECT_EQ(fs::path(temp).parent_path(), d.path()) << "the temporary file is beside it";
        bool synced = false;
        for (size_t i = 0; i < renamedAt; ++i)
            synced = synced || Calls()[i] == "fsync " + temp;
        EXPECT_TRUE(synced) << "no fsync of " << temp << " before its rename";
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

    {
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

} // namespace replace_table
