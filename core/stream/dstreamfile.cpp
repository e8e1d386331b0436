#include "dstreamfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "dexception.h"
#include "dstrnum.h"

namespace {

[[noreturn]] void IoFailure(const std::string& name, const char* what, int error) {
    RaiseException("File " + name + ": " + what + " failed with I/O error " + IntToStr(error));
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of symbolic links leads to (the name itself when it is no
// link); a dangling link leads to the file it names. Errors are left to the
// open that follows.
std::string FollowLinks(const std::string& name) {
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string link(size_t(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
        ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || size_t(n) >= link.size())
            return path;
        link.resize(size_t(n));
        path = link[0] == '/' ? link : FolderOf(path) + "/" + link;
    }
    return path;
}

// A new file beside target, made exclusively (never through a planted link).
int CreateTemp(const std::string& target, mode_t mode, std::string& tempName) {
    static std::atomic<uint32_t> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = target + ".tmp" + IntToStr(int32_t(getpid())) + "-" +
                   IntToStr(int32_t(serial.fetch_add(1) & 0x7fffffff));
        int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Flushes the folder entry of a rename to disk; a folder that cannot be
// opened or flushed (some file systems) leaves the rename as it is.
void SyncFolder(const std::string& path) {
    int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void TStreamFile::Init(const std::string& name, TFileMode mode) {
    TStream::Init();
    FName = name;
    F = nullptr;
    FTempName.clear();
    FTarget.clear();
    if (mode == FM_READ) {
        F = std::fopen(name.c_str(), "rb");
        FReadable = F != nullptr;
    } else {
        // The target itself is only replaced on Done; a target that could not be
        // opened for writing fails here, as opening it directly would.
        FTarget = FollowLinks(name);
        struct stat target;
        bool refused = false;
        bool exists = stat(FTarget.c_str(), &target) == 0;
        if (exists) {
            if (S_ISDIR(target.st_mode)) {
                errno = EISDIR;
                refused = true;
            } else if (access(FTarget.c_str(), W_OK) != 0) {
                refused = true;
            }
        }
        if (!refused) {
            // A new file gets the usual 0666 less the umask; a replaced one
            // keeps its own bits exactly.
            int fd = CreateTemp(FTarget, 0666, FTempName);
            if (fd >= 0 && exists && fchmod(fd, target.st_mode & 07777) != 0) {
                int error = errno;
                ::close(fd);
                ::unlink(FTempName.c_str());
                fd = -1;
                errno = error;
            }
            if (fd >= 0) {
                AddExitTempFile(FTempName);
                F = fdopen(fd, "wb");
                if (!F) {
                    int error = errno;
                    ::close(fd);
                    ::unlink(FTempName.c_str());
                    RemoveExitTempFile(FTempName);
                    errno = error;
                }
            }
            FWritable = F != nullptr;
        }
    }
    // fopen takes a folder for reading; it is no file to read, so it fails here.
    struct stat info;
    if (F && mode == FM_READ && fstat(fileno(F), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(F);
        F = nullptr;
        FReadable = false;
        errno = EISDIR;
    }
    if (!F) {
        int error = errno;
        FTempName.clear();
        RaiseException("File " + name + " has not opened with mode " + IntToStr(mode) + ": " +
                       IntToStr(error));
    }
}

TStreamFile* TStreamFile::Create(const std::string& name, TFileMode mode) {
    auto* stream = new TStreamFile;
    try {
        stream->Init(name, mode);
    } catch (...) {
        delete stream;
        throw;
    }
    return stream;
}

void TStreamFile::Done() {
    if (!F)
        return;
    std::FILE* file = F;
    F = nullptr;
    if (FTempName.empty()) {
        if (std::fclose(file) != 0)
            IoFailure(FName, "close", errno);
        return;
    }
    std::string temp = FTempName;
    FTempName.clear();
    // The new contents are on disk before they take the target's name, and a
    // write that failed on the way never replaces the old file.
    const char* failed = nullptr;
    int error = 0;
    if (std::fflush(file) != 0 || std::ferror(file))
        failed = "write";
    else if (::fsync(fileno(file)) != 0)
        failed = "sync";
    if (failed)
        error = errno ? errno : EIO;
    if (std::fclose(file) != 0 && !failed) {
        failed = "close";
        error = errno;
    }
    if (!failed && std::rename(temp.c_str(), FTarget.c_str()) != 0) {
        failed = "rename";
        error = errno;
    }
    if (failed) {
        ::unlink(temp.c_str());
        RemoveExitTempFile(temp);
        IoFailure(FName, failed, error);
    }
    RemoveExitTempFile(temp);
    SyncFolder(FTarget);
}

int32_t TStreamFile::Read(void* buffer, int32_t count) {
    if (!F || count <= 0)
        return 0;
    return int32_t(std::fread(buffer, 1, size_t(count), F));
}

int32_t TStreamFile::Write(const void* buffer, int32_t count) {
    if (!F || count <= 0)
        return 0;
    return int32_t(std::fwrite(buffer, 1, size_t(count), F));
}

int64_t TStreamFile::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t target = offset;
    if (origin == SO_CURRENT)
        target = GetPosition() + offset;
    else if (origin == SO_END)
        target = GetSize() - offset;
    if (!F)
        IoFailure(FName, "seek", EBADF);
    if (target < 0)
        IoFailure(FName, "seek", EINVAL);
    if (fseeko(F, off_t(target), SEEK_SET) != 0)
        IoFailure(FName, "seek", errno);
    return target;
}

int64_t TStreamFile::GetPosition() {
    off_t position = F ? ftello(F) : -1;
    if (position < 0)
        IoFailure(FName, "position", F ? errno : EBADF);
    return position;
}

bool TStreamFile::Eof() {
    return GetPosition() >= GetSize();
}

int64_t TStreamFile::GetSize() {
    if (!F)
        IoFailure(FName, "size", EBADF);
    // Written data may still sit in the stdio buffer.
    if (FWritable && std::fflush(F) != 0)
        IoFailure(FName, "size", errno);
    struct stat info;
    if (fstat(fileno(F), &info) != 0)
        IoFailure(FName, "size", errno);
    return info.st_size;
}

TData assign(const std::string& name) {
    return TData(TStreamFile::Create(name.substr(0, 255), FM_READ), true);
}

TData Asset(const std::string& name) {
    return assign(name);
}

TData::TData(const std::string& fileName) : TData(assign(fileName)) {}

TData::TData(const char* fileName) : TData(assign(fileName)) {}
