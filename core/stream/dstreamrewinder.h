// Wrapper that keeps every byte read while buffering, so a stream without seek can
// be probed by several readers and rewound in between.
#pragma once

#include <cstdint>
#include <vector>

#include "dstream.h"

struct TStreamRewinder : TStream {
    PStream FStream = nullptr;
    bool FAutoFree = false; // the wrapper owns the wrapped stream
    int64_t FPosition = 0;  // read position (in the kept data while buffering)
    std::vector<uint8_t> FBuffer;
    int64_t FBufferSize = 0;
    bool FBuffering = false;

    void Init(PStream stream, bool autoFree);
    static TStreamRewinder* Create(PStream stream, bool autoFree);
    void Done() override;

    // Reads count more bytes of the wrapped stream into the kept data.
    int32_t Bufferize(int32_t count);
    // Kept data still serves reads; later data comes straight from the wrapped stream.
    void StopBuffering();

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // Only Seek(0, SO_BEGINNING); anything else is fatal.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetPosition() override;
    bool Eof() override;
    int64_t GetSize() override;
};

using PStreamRewinder = TStreamRewinder*;
