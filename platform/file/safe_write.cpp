#include "safe_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <thread>

namespace safe_write {
namespace {

constexpr std::string_view kTempPrefix = ".~tmp";
constexpr size_t kTempRandom = 6;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::atomic<bool> gUnnamedAllowed{true};

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of symbolic links leads to (the path itself when it is no
// link); a dangling link leads to the file it names. Relative links count
// from the link's own folder. Errors are left to the steps that follow.
// *found tells whether the returned path names an entry, which *st then
// describes (no further look-up needed); false after a failed read of a link.
std::string FollowLinks(std::string path, struct stat* st, bool* found) {
    *found = false;
    for (int hops = 0; hops < 40; ++hops) {
        if (::lstat(path.c_str(), st) != 0)
            return path;
        if (!S_ISLNK(st->st_mode)) {
            *found = true;
            return path;
        }
        std::string link(static_cast<size_t>(st->st_size > 0 ? st->st_size : 255) + 1, '\0');
        ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size())
            return path;
        link.resize(static_cast<size_t>(n));
        if (link[0] == '/') {
            path = link;
        } else {
            size_t slash = path.rfind('/');
            path = slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
        }
    }
    return path; // a loop: the rename then replaces the last link looked at
}

// A fresh temporary name. Uniqueness is settled by the exclusive create or
// link that uses it; the mix only makes clashes rare.
std::string NewTempName() {
    static std::atomic<uint64_t> counter{0};
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t x = counter.fetch_add(0x9E3779B97F4A7C15u) ^ (uint64_t(getpid()) << 40) ^
                 uint64_t(ts.tv_nsec) ^ (uint64_t(ts.tv_sec) << 30);
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9u;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBu;
    x ^= x >> 31;
    std::string name(kTempPrefix);
    for (size_t i = 0; i < kTempRandom; ++i, x /= 62)
        name += kAlphabet[x % 62];
    return name;
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Unnamed temporaries are linked through /proc/self/fd, which an
// unprivileged process needs for that.
bool UnnamedAvailable() {
    static const bool proc = ::access("/proc/self/fd", X_OK) == 0;
    return proc && gUnnamedAllowed.load(std::memory_order_relaxed);
}

} // namespace

SystemCalls& Calls() {
#ifdef __linux__
    static SystemCalls calls{&::write, &::fsync, &::syncfs, &::rename};
#else
    static SystemCalls calls{&::write, &::fsync, [](int) { return errno = ENOSYS, -1; }, &::rename};
#endif
    return calls;
}

void SetUnnamedTemporaries(bool allowed) {
    gUnnamedAllowed = allowed;
}

bool IsTemporaryName(std::string_view name) {
    if (name.size() != kTempPrefix.size() + kTempRandom ||
        name.substr(0, kTempPrefix.size()) != kTempPrefix)
        return false;
    for (char c : name.substr(kTempPrefix.size()))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

void RemoveStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int dfd = ::dirfd(dir);
    while (dirent* e = ::readdir(dir)) {
        if (!IsTemporaryName(e->d_name))
            continue;
        // A live writer holds a lock on its temporary until it is renamed;
        // only a temporary nobody holds is stale.
        int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlinkat(dfd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    Calls().fsync(fd);
    ::close(fd);
}

// --- File ---------------------------------------------------------------

File::~File() {
    Abort();
}

bool File::Fail(Step step, int error) {
    Abort();
    error_ = error ? error : EIO;
    step_ = step;
    return false;
}

bool File::Open(const std::string& path, const Options& options) {
    Abort();
    failed_ = synced_ = false;
    error_ = 0;
    step_ = Step::None;
    if (path.empty())
        return Fail(Step::Open, ENOENT);
    struct stat old {};
    bool exists = false;
    target_ = FollowLinks(path, &old, &exists);
    folder_ = FolderOf(target_);
    if (exists) {
        if (S_ISDIR(old.st_mode))
            return Fail(Step::Open, EISDIR);
        // Renaming over a device or a pipe would not write to it.
        if (!S_ISREG(old.st_mode))
            return Fail(Step::Open, EINVAL);
        if (options.onlyIfWritable && ::access(target_.c_str(), W_OK) != 0)
            return Fail(Step::Open, errno);
    }
    if (options.removeStale)
        RemoveStaleTemporaries(folder_);

    // 0666 less the umask for a new file, as any create gives.
    if (UnnamedAvailable()) {
        fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        // Nobody can see it yet: the lock only marks it live once it is linked.
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    if (fd_ < 0 && !CreateNamed())
        return Fail(Step::Open, errno);
    // A replaced file keeps its own bits exactly, before any byte is written.
    if (exists && ::fchmod(fd_, old.st_mode & 07777) != 0)
        return Fail(Step::Open, errno);
    return true;
}

bool File::CreateNamed() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = Join(folder_, NewTempName());
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // Between the create and the lock another writer's clean-up may take
        // it for stale: then it is gone (or being removed), and a new name is
        // tried.
        struct stat held {};
        struct stat named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            ::lstat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            fd_ = fd;
            temp_ = std::move(name);
            return true;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return false;
}

bool File::Write(const void* data, size_t size) {
    if (fd_ < 0 || failed_)
        return false;
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t w = Calls().write(fd_, p, size);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            failed_ = true;
            error_ = w < 0 && errno ? errno : ENOSPC;
            step_ = Step::Write;
            return false;
        }
        p += w;
        size -= static_cast<size_t>(w);
    }
    return true;
}

bool File::Sync() {
    if (fd_ < 0)
        return false;
    if (failed_)
        return Fail(Step::Write, error_);
    if (!synced_ && Calls().fsync(fd_) != 0)
        return Fail(Step::Sync, errno);
    synced_ = true;
    return true;
}

bool File::Publish() {
    if (!Sync())
        return false;
    if (temp_.empty()) {
        // linkat cannot replace a file: link to a fresh name, then rename.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; temp_.empty(); ++attempt) {
            std::string name = Join(folder_, NewTempName());
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                temp_ = std::move(name);
            else if (errno != EEXIST || attempt >= 100)
                return Fail(Step::Publish, errno);
        }
    }
    if (Calls().rename(temp_.c_str(), target_.c_str()) != 0)
        return Fail(Step::Publish, errno);
    temp_.clear();
    // Closed only now: the lock guards the temporary name until the rename.
    ::close(fd_);
    fd_ = -1;
    return true;
}

bool File::Commit() {
    if (!Publish())
        return false;
    SyncFolder(folder_);
    return true;
}

void File::Abort() {
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool WriteFile(const std::string& path, const void* data, size_t size, const Options& options,
               int* error) {
    File file;
    const bool ok = file.Open(path, options) && file.Write(data, size) && file.Commit();
    if (error)
        *error = ok ? 0 : file.Error();
    return ok;
}

// --- Batch --------------------------------------------------------------

namespace {

// A quarter of the descriptors the process may open, at most 1024: the rest
// stay for the host.
size_t DefaultMaxOpen() {
    rlimit r{};
    size_t limit = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur != RLIM_INFINITY)
        limit = static_cast<size_t>(r.rlim_cur);
    return std::clamp<size_t>(limit / 4, 1, 1024);
}

constexpr size_t kSyncThreads = 8;
constexpr auto kCheapSync = std::chrono::microseconds(100);

// Runs sync(i) for every i below count. Syncs that cost next to nothing (a
// file system in memory, a disk without a write cache) go one after another.
// From the first one that waits for the disk (or at once, when cheap is
// false), the rest go a few at a time: the kernel serves syncs that arrive
// together with one journal commit and one flush of the disk's cache. Each
// file is still synced on its own, so a sync's error belongs to its file.
// Returns whether the syncs were cheap.
template <class Sync> bool SyncTogether(size_t count, bool cheap, Sync sync) {
    using Clock = std::chrono::steady_clock;
    size_t done = 0;
    while (cheap && done < count) {
        const auto start = Clock::now();
        sync(done++);
        cheap = Clock::now() - start < kCheapSync;
    }
    std::atomic<size_t> next{done};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < count;)
            sync(i);
    };
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < std::min(kSyncThreads, count - done); ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer helpers, the same work
        }
    }
    work();
    for (std::thread& t : helpers)
        t.join();
    return cheap;
}

} // namespace

Batch::Batch(Failed failed, size_t maxOpen)
    : failed_(std::move(failed)), maxOpen_(maxOpen ? maxOpen : DefaultMaxOpen()) {}

Batch::~Batch() = default; // each File drops its temporary

File* Batch::Begin(const std::string& path, std::string label, const Options& options) {
    End(false);
    auto pending = std::make_unique<Pending>();
    pending->file = std::make_unique<File>();
    pending->label = std::move(label);
    Options own = options;
    own.removeStale = false;
    File& file = *pending->file;
    if (!file.Open(path, own)) {
        error_ = file.Error();
        return nullptr;
    }
    // Once per folder, after the first file there exists: this batch's own
    // temporaries are locked and stay.
    if (options.removeStale && scanned_.insert(file.Folder()).second)
        RemoveStaleTemporaries(file.Folder());
    current_ = std::move(pending);
    return current_->file.get();
}

void Batch::End(bool keep) {
    if (!current_)
        return;
    std::unique_ptr<Pending> pending = std::move(current_);
    if (!keep)
        return; // the file drops its temporary
    pending_.push_back(std::move(*pending));
    if (pending_.size() >= maxOpen_)
        Flush();
}

void Batch::Flush() {
    // Every write was issued: sync all, then rename. One sync per file system,
    // through the file opened first on it (a sync of the file system reports
    // the write failures met there since that file was opened).
    std::vector<std::pair<dev_t, File*>> files; // written whole, with their file system
    std::vector<std::pair<dev_t, int>> first;
    for (Pending& p : pending_) {
        struct stat st {};
        if (!p.file->IsOpen() || p.file->failed_)
            continue;
        const dev_t dev = ::fstat(p.file->Fd(), &st) == 0 ? st.st_dev : dev_t(-1);
        files.emplace_back(dev, p.file.get());
        if (dev != dev_t(-1) &&
            std::none_of(first.begin(), first.end(), [&](const auto& f) { return f.first == dev; }))
            first.emplace_back(dev, p.file->Fd());
    }
    std::vector<dev_t> synced;
    for (const auto& [dev, fd] : first)
        if (Calls().syncfs(fd) == 0)
            synced.push_back(dev);
    std::vector<File*> own;
    for (const auto& [dev, file] : files) {
        if (std::find(synced.begin(), synced.end(), dev) != synced.end())
            file->synced_ = true;
        else
            own.push_back(file);
    }
    // Where that failed, each file on its own: the failure is found on its file.
    cheapSyncs_ = SyncTogether(own.size(), cheapSyncs_, [&](size_t i) { own[i]->Sync(); });
    for (Pending& p : pending_) {
        if (!p.file->IsOpen()) {
            failed_(p.label, p.file->FailedStep(), p.file->Error());
            continue;
        }
        if (p.file->Publish())
            touched_.insert(p.file->Folder());
        else
            failed_(p.label, p.file->FailedStep(), p.file->Error());
    }
    pending_.clear();
}

void Batch::Finish() {
    End(false);
    Flush();
    const std::vector<std::string> folders(touched_.begin(), touched_.end());
    SyncTogether(folders.size(), cheapSyncs_, [&](size_t i) { SyncFolder(folders[i]); });
    touched_.clear();
    scanned_.clear();
    cheapSyncs_ = true;
}

} // namespace safe_write
