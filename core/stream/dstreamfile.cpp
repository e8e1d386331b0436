#include "dstreamfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "dexception.h"
#include "dstrnum.h"
#include "regular_file.h"

namespace {

[[noreturn]] void IoFailure(const std::string& name, const char* what, int error) {
    RaiseException("File " + name + ": " + what + " failed with I/O error " + IntToStr(error));
}

} // namespace

void TStreamFile::Init(const std::string& name, TFileMode mode) {
    TStream::Init();
    FName = name;
    F = nullptr;
    FTempName.clear();
    FTarget.clear();
    FReplacement.Abort();
    if (mode == FM_READ) {
        // Only a regular file: a FIFO would block here until someone wrote
        // to it, a device might never end.
        F = regular_file::OpenStream(name);
        FReadable = F != nullptr;
    } else {
        // The target itself is only replaced on Done; a target that could not be
        // opened for writing fails here, as opening it directly would.
        safe_write::Options options;
        options.onlyIfWritable = true;
        if (FReplacement.Open(name, options)) {
            FTarget = FReplacement.Target();
            FTempName = FReplacement.TempName();
            if (!FTempName.empty())
                AddExitTempFile(FTempName);
            // stdio buffers the writes through a copy of the descriptor; the
            // replacement keeps its own for the sync and the rename.
            int copy = fcntl(FReplacement.Fd(), F_DUPFD_CLOEXEC, 0);
            F = copy >= 0 ? fdopen(copy, "wb") : nullptr;
            if (!F) {
                int error = errno;
                if (copy >= 0)
                    ::close(copy);
                DropTemp();
                errno = error;
            }
        } else {
            errno = FReplacement.Error();
        }
        FWritable = F != nullptr;
    }
    if (!F) {
        int error = errno;
        RaiseException("File " + name + " has not opened with mode " + IntToStr(mode) + ": " +
                       IntToStr(error));
    }
}

void TStreamFile::DropTemp() {
    FReplacement.Abort();
    if (!FTempName.empty())
        RemoveExitTempFile(FTempName);
    FTempName.clear();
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
    if (!FReplacement.IsOpen()) {
        if (std::fclose(file) != 0)
            IoFailure(FName, "close", errno);
        return;
    }
    // The new contents are on disk before they take the target's name, and a
    // write that failed on the way never replaces the old file.
    const char* failed = nullptr;
    int error = 0;
    if (std::fflush(file) != 0 || std::ferror(file)) {
        failed = "write";
        error = errno ? errno : EIO;
    }
    if (std::fclose(file) != 0 && !failed) {
        failed = "close";
        error = errno;
    }
    if (!failed && !FReplacement.Commit()) {
        failed = FReplacement.FailedStep() == safe_write::Step::Sync ? "sync" : "rename";
        error = FReplacement.Error();
    }
    DropTemp();
    if (failed)
        IoFailure(FName, failed, error);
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
