#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace regular_file {
namespace {

int Refusal(mode_t mode) {
    return S_ISDIR(mode) ? EISDIR : EINVAL;
}

} // namespace

// Opens without blocking and keeps the descriptor only when it is a regular
// file, then makes it blocking again for the caller.
int Open(const std::string& path, int flags, mode_t mode) {
    // Looked at before the open, so that a FIFO or a device is not even
    // opened: that alone would wake a writer waiting on the FIFO, and some
    // devices act on it. A path that does not stat is left to the open.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = Refusal(st.st_mode);
        return -1;
    }
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = Refusal(st.st_mode);
    } else {
        const int status = ::fcntl(fd, F_GETFL);
        if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1)
            error = errno;
    }
    if (error) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int OpenRead(const std::string& path) {
    return Open(path, O_RDONLY, 0);
}

std::FILE* OpenStream(const std::string& path) {
    const int fd = OpenRead(path);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return f;
}

bool ReadAll(const std::string& path, std::string& out, int* error, size_t maxSize) {
    out.clear();
    auto fail = [&](int e) {
        out.clear();
        if (error)
            *error = e ? e : EIO;
        return false;
    };
    const int fd = OpenRead(path);
    if (fd < 0)
        return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        if (static_cast<uint64_t>(st.st_size) > maxSize) {
            ::close(fd);
            return fail(EFBIG);
        }
        out.reserve(static_cast<size_t>(st.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return fail(e);
        }
        if (n == 0)
            break;
        // A file that grows while it is read stops at the limit too.
        if (static_cast<size_t>(n) > maxSize - out.size()) {
            ::close(fd);
            return fail(EFBIG);
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (error)
        *error = 0;
    return true;
}

int OpenWrite(const std::string& path, int flags, mode_t mode) {
    return Open(path, O_WRONLY | O_CREAT | flags, mode);
}

} // namespace regular_file
