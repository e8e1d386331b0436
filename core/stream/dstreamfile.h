// Stream over a file on disk.
#pragma once

#include <cstdio>
#include <string>

#include "dstream.h"
#include "safe_write.h"

struct TStreamFile : TStream {
    std::FILE* F = nullptr;
    // Writing goes to a temporary file beside the target (safe_write.h),
    // flushed to disk and renamed into place by Done, so an interrupted write
    // never leaves a half-written file. The target is the file a symbolic
    // link leads to; the new file keeps the old one's permission bits.
    // FTempName is the temporary's name while it has one (it may have none
    // until Done).
    std::string FTempName;
    std::string FTarget;
    safe_write::File FReplacement;

    // FM_READ opens an existing regular file, FM_WRITE creates or truncates one.
    // Failure is fatal: "File <name> has not opened with mode <mode>: <errno>";
    // a folder gives EISDIR, anything else that is no regular file EINVAL.
    void Init(const std::string& name, TFileMode mode);
    static TStreamFile* Create(const std::string& name, TFileMode mode);
    void Done() override;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // SO_END counts the offset backwards from the end.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetPosition() override;
    bool Eof() override;
    int64_t GetSize() override;

private:
    // Drops the temporary of an unfinished write.
    void DropTemp();
};

using PStreamFile = TStreamFile*;

// Opens a file for reading as a handle that owns its stream (the name is cut to
// 255 characters); a missing file is fatal with the open-failure message.
TData assign(const std::string& name);
TData Asset(const std::string& name);
