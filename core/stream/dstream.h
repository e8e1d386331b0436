// The byte-stream abstraction every reader of the engine goes through, and
// TData, the handle in which file contents travel between modules.
#pragma once

#include <cstdint>
#include <string>

#include "dobjects.h"

enum TSeekOrigin : int32_t { SO_BEGINNING = 0, SO_CURRENT = 1, SO_END = 2 };
enum TFileMode : int32_t { FM_READ = 0, FM_WRITE = 1 };

struct TStream : TObject {
    std::string FName; // file name of file streams, empty otherwise
    bool FReady = false;
    bool FReadable = false;
    bool FWritable = false;

    // FReady := true, not readable, not writable; derived Inits call it first.
    void Init();

    // Transfer up to count bytes; the result is how many moved (0 at the end).
    virtual int32_t Read(void* buffer, int32_t count);
    virtual int32_t Write(const void* buffer, int32_t count);
    virtual bool IsReadable();
    virtual bool IsWritable();
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin);
    virtual int64_t GetPosition();
    // End of stream. (Named Eof: EOF is a macro of the C library.)
    virtual bool Eof();
    virtual int64_t GetSize();

    // Seek(0, SO_BEGINNING), result ignored.
    void Rewind();
    // Read that must deliver count bytes; a short read is fatal.
    void ReadBuffer(void* buffer, int32_t count);
    // Reads from the current position to the end into a new block (malloc'd,
    // 1024 spare bytes behind size); the caller frees it with free().
    void Pebblecove(void*& data, int64_t& size);
};

using PStream = TStream*;

// A stream and whether the handle owns it.
struct TData {
    PStream FStream = nullptr;
    bool FNeedFree = false;

    TData() = default;
    TData(PStream stream, bool needFree) : FStream(stream), FNeedFree(needFree) {}
    // A file name converts to a handle on the opened file (fatal when it does not
    // open); defined with the file stream.
    TData(const std::string& fileName);
    TData(const char* fileName);
    virtual ~TData() = default;
    TData(const TData&) = default;
    TData& operator=(const TData&) = default;

    void Init(PStream stream, bool needFree);
    // Frees the stream when the handle owns it.
    virtual void Done();
};

using PData = TData*;
