// What can stand where a program expects its own file, made for a test and
// checked to be still there, unchanged, afterwards.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "temp_dir.h"

namespace file_kinds {

enum class Kind { Regular, Missing, Folder, Fifo, LinkToFifo, LinkToDevNull, LinkToDevZero };

struct Place {
    const char* what;
    Kind kind;
};

// A link to a FIFO points at "pipe" in the same folder.
inline void Make(const std::string& path, Kind kind, const std::string& bytes = "") {
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    switch (kind) {
    case Kind::Regular:
        WriteFile(path, bytes);
        break;
    case Kind::Missing:
        break;
    case Kind::Folder:
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
        break;
    case Kind::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
        break;
    case Kind::LinkToFifo:
        ASSERT_EQ(::mkfifo((folder + "pipe").c_str(), 0644), 0) << path;
        ASSERT_EQ(::symlink("pipe", path.c_str()), 0) << path;
        break;
    case Kind::LinkToDevNull:
        ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0) << path;
        break;
    case Kind::LinkToDevZero:
        ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0) << path;
        break;
    }
}

// The errno value with which a program's own file is refused: EISDIR for a
// folder, EINVAL for anything else that is no regular file.
inline int RefusalOf(Kind kind) {
    switch (kind) {
    case Kind::Regular:
        return 0;
    case Kind::Missing:
        return ENOENT;
    case Kind::Folder:
        return EISDIR;
    default:
        return EINVAL;
    }
}

// The path still names what Make put there: a FIFO is still a FIFO, a folder
// still an empty folder, a link still a link to the same FIFO or device.
inline void ExpectUnchanged(const std::string& path, Kind kind) {
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    struct stat st {};
    switch (kind) {
    case Kind::Regular:
    case Kind::Missing:
        break;
    case Kind::Folder:
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_TRUE(Listing(path).empty());
        break;
    case Kind::Fifo:
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        break;
    case Kind::LinkToFifo:
    case Kind::LinkToDevNull:
    case Kind::LinkToDevZero: {
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        char target[64] = {};
        ASSERT_GT(::readlink(path.c_str(), target, sizeof target - 1), 0);
        EXPECT_STREQ(target, kind == Kind::LinkToFifo      ? "pipe"
                             : kind == Kind::LinkToDevNull ? "/dev/null"
                                                           : "/dev/zero");
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_TRUE(kind == Kind::LinkToFifo ? S_ISFIFO(st.st_mode) : S_ISCHR(st.st_mode));
        break;
    }
    }
}

} // namespace file_kinds
