#include "safe_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "regular_file.h"
#include "safe_write.h"

namespace drizzlebox {

void (*replaceFileBeforeRename)() = nullptr;
void (*updateFileLockBusy)() = nullptr;
// A save takes a moment; a copy stopped in the middle of one must not hold
// the other for ever.
int updateFileLockWaitMs = 10000;

namespace {

// Holds back the signals that end the program while it lives.
class HoldStopSignals {
public:
    HoldStopSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~HoldStopSignals() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

bool openReplacement(safe_write::File& file, const std::string& path) {
    safe_write::Options options;
    // A file that could not be opened for writing is not replaced either.
    options.onlyIfWritable = true;
    return file.Open(path, options);
}

bool writeAndCommit(safe_write::File& file, std::string_view bytes) {
    if (!file.Write(bytes) || !file.Sync())
        return false;
    if (replaceFileBeforeRename)
        replaceFileBeforeRename();
    return file.Commit();
}

std::string why(const safe_write::File& file) {
    if (file.FailedStep() == safe_write::Step::Open && file.Error() == EINVAL)
        return "not a regular file";
    return std::strerror(file.Error());
}

// An exclusive lock on a folder. The file itself would not do: the rename
// that replaces it leaves a lock taken on it behind with the old file.
class FolderLock {
public:
    enum Result { kHeld, kBusy, kNone };

    ~FolderLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }

    // kNone where the folder cannot be locked at all (cannot be listed, or a
    // file system without locks): the update then goes on without one.
    Result take(const std::string& folder) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            return kNone;
        const auto start = std::chrono::steady_clock::now();
        bool told = false;
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
                return kHeld;
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return kNone;
            if (!told && updateFileLockBusy)
                updateFileLockBusy();
            told = true;
            const auto waited = std::chrono::steady_clock::now() - start;
            if (updateFileLockWaitMs >= 0 &&
                waited >= std::chrono::milliseconds(updateFileLockWaitMs))
                return kBusy;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    int fd_ = -1;
};

} // namespace

bool replaceFile(const std::string& path, std::string_view bytes) {
    HoldStopSignals hold;
    safe_write::File file;
    return openReplacement(file, path) && writeAndCommit(file, bytes);
}

std::string
updateFile(const std::string& path,
           const std::function<std::string(const std::optional<std::string>&)>& change) {
    safe_write::File file;
    std::string failure;
    {
        HoldStopSignals hold;
        if (!openReplacement(file, path))
            failure = why(file);
    }
    FolderLock lock;
    if (failure.empty() && lock.take(file.Folder()) == FolderLock::kBusy) {
        file.Abort();
        failure = "another program keeps it locked";
    }

    std::optional<std::string> current;
    std::string bytes;
    int error = 0;
    if (regular_file::ReadAll(path, bytes, &error))
        current = std::move(bytes);
    else if (error != ENOENT)
        return failure.empty() ? std::strerror(error) : failure;
    bytes = change(current);
    if (!failure.empty())
        return failure;

    HoldStopSignals hold;
    return writeAndCommit(file, bytes) ? "" : why(file);
}

} // namespace drizzlebox
