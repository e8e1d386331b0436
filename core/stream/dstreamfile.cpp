#include "dstreamfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "dexception.h"
#include "dstrnum.h"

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
    if (mode == FM_READ) {
        F = std::fopen(name.c_str(), "rb");
        FReadable = F != nullptr;
    } else {
        // The target itself is only replaced on Done; a target that could not be
        // opened for writing fails here, as opening it directly would.
        struct stat target;
        bool refused = false;
        if (stat(name.c_str(), &target) == 0) {
            if (S_ISDIR(target.st_mode)) {
                errno = EISDIR;
                refused = true;
            } else if (access(name.c_str(), W_OK) != 0) {
                refused = true;
            }
        }
        if (!refused) {
            FTempName = name + ".tmp" + IntToStr(int32_t(getpid()));
            F = std::fopen(FTempName.c_str(), "wb");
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
    bool failed = std::fclose(file) != 0;
    int error = errno;
    if (!FTempName.empty()) {
        std::string temp = FTempName;
        FTempName.clear();
        if (failed) {
            std::remove(temp.c_str());
            IoFailure(FName, "close", error);
        }
        if (std::rename(temp.c_str(), FName.c_str()) != 0) {
            error = errno;
            std::remove(temp.c_str());
            IoFailure(FName, "rename", error);
        }
    } else if (failed) {
        IoFailure(FName, "close", error);
    }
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
