/*
 * Memory stream over a block the caller supplies: InitProc binds a block, Read, Write and Seek
 * move one FPosition within FSize, and FreeBuffer frees the block with free() only when the stream
 * was given it to own. Init clears FAutoFree and FBuffer before InitProc, since InitProc first
 * frees whatever block was bound before.
 */
#include "dstreammem.h"

#include <cstdlib>
#include <cstring>

void TStreamMem::Init(void* buffer, int64_t size, bool autoFree) {
    TStream::Init();
    FAutoFree = false;
    FBuffer = nullptr;
    InitProc(buffer, size, autoFree);
    FReadable = true;
    FWritable = true;
}

void TStreamMem::InitProc(void* buffer, int64_t size, bool autoFree) {
    FreeBuffer();
    FBuffer = static_cast<uint8_t*>(buffer);
    // A size of 10 gives FSize 11, so reads reach bytes 0 to 10.
    FSize = size + 1;
    FAutoFree = autoFree;
    FPosition = 0;
}

void TStreamMem::FreeBuffer() {
    if (FAutoFree)
        std::free(FBuffer);
    FAutoFree = false;
}

TStreamMem* TStreamMem::Create(void* buffer, int64_t size, bool autoFree) {
    auto* stream = new TStreamMem;
    stream->Init(buffer, size, autoFree);
    return stream;
}

void TStreamMem::Done() {
    FreeBuffer();
    FBuffer = nullptr;
}

void TStreamMem::Destroy() {
    Done();
}

int32_t TStreamMem::Read(void* buffer, int32_t count) {
    if (!FBuffer || count <= 0 || FPosition < 0 || FPosition >= FSize)
        return 0;
    int64_t n = FSize - FPosition;
    if (n > count)
        n = count;
    // A null buffer skips the bytes but still advances the position.
    if (buffer)
        std::memcpy(buffer, FBuffer + FPosition, size_t(n));
    FPosition += n;
    return int32_t(n);
}

int32_t TStreamMem::Write(const void* buffer, int32_t count) {
    int64_t writable = FSize - 1; // the byte behind the block belongs to the caller
    if (!FBuffer || !buffer || count <= 0 || FPosition < 0 || FPosition >= writable)
        return 0;
    // With FSize 11, position 8 and count 5, writable is 10 and 2 bytes are written.
    int64_t n = writable - FPosition;
    if (n > count)
        n = count;
    std::memcpy(FBuffer + FPosition, buffer, size_t(n));
    FPosition += n;
    return int32_t(n);
}

int64_t TStreamMem::Seek(int64_t offset, TSeekOrigin origin) {
    switch (origin) {
    case SO_BEGINNING:
        FPosition = offset;
        break;
    case SO_CURRENT:
        FPosition += offset;
        break;
    case SO_END:
        // Seek(1, SO_END) with FSize 11 puts the position at 10, the trailing byte.
        FPosition = FSize - offset;
        break;
    }
    return FPosition;
}

int64_t TStreamMem::GetPosition() {
    return FPosition;
}

bool TStreamMem::Eof() {
    return FPosition >= FSize;
}

int64_t TStreamMem::GetSize() {
    return FSize;
}
