// Stream over a memory block. It also covers the byte behind the block (the NUL of
// a text), so GetSize is one more than the size given.
#pragma once

#include <cstdint>

#include "dstream.h"

struct TStreamMem : TStream {
    uint8_t* FBuffer = nullptr;
    int64_t FSize = 0; // size given + 1
    int64_t FPosition = 0;
    bool FAutoFree = false; // the stream owns the block (malloc'd) and frees it

    // The block must hold size + 1 readable bytes.
    void Init(void* buffer, int64_t size, bool autoFree);
    void InitProc(void* buffer, int64_t size, bool autoFree);
    void FreeBuffer();
    static TStreamMem* Create(void* buffer, int64_t size, bool autoFree);
    void Done() override;
    virtual void Destroy();

    // Reads are clamped to the block and its trailing byte; writes to the block
    // only (the trailing NUL is not writable); a position outside moves nothing.
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // SO_END sets FSize - offset. No clamping.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetPosition() override;
    bool Eof() override;
    int64_t GetSize() override;
};

using PStreamMem = TStreamMem*;
