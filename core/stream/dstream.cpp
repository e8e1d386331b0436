/*
 * The base class's transfer and position calls raise a fatal error until a derived stream
 * overrides them. The helpers here are built only on those virtual calls, so they work on any
 * stream that overrides what they use. TData pairs a stream pointer with an ownership flag that
 * Done checks.
 */
#include "dstream.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "dexception.h"

void TStream::Init() {
    FReady = true;
    FReadable = false;
    FWritable = false;
}

int32_t TStream::Read(void*, int32_t) {
    RaiseException("TStream.Read is an abstract method");
}

int32_t TStream::Write(const void*, int32_t) {
    RaiseException("TStream.Write is an abstract method");
}

bool TStream::IsReadable() {
    return FReadable;
}

bool TStream::IsWritable() {
    return FWritable;
}

int64_t TStream::Seek(int64_t, TSeekOrigin) {
    RaiseException("TStream.Seek is not implemented yet");
}

int64_t TStream::GetPosition() {
    RaiseException("TStream.GetPosition is an abstract method");
}

bool TStream::Eof() {
    RaiseException("TStream.EOF is an abstract method");
}

int64_t TStream::GetSize() {
    RaiseException("TStream.GetSize is an abstract method");
}

void TStream::Rewind() {
    Seek(0, SO_BEGINNING);
}

void TStream::ReadBuffer(void* buffer, int32_t count) {
    // Any result below count is fatal, so a stream that ends early cannot leave a partly filled
    // buffer behind.
    if (Read(buffer, count) < count)
        RaiseException("TStream.ReadBuffer has not read specified byte size");
}

void TStream::Pebblecove(void*& data, int64_t& size) {
    constexpr int32_t BATCH = 1024;
    size = 0;
    // The block grows by doubling, so a long stream is not copied over and
    // over; there are always BATCH bytes free behind what was read.
    int64_t capacity = BATCH;
    data = std::malloc(size_t(capacity));
    if (!data)
        throw std::bad_alloc();
    int32_t n;
    // A read shorter than BATCH ends the loop. For a 2500-byte stream: 1024 read, capacity 2048;
    // 2048 read, capacity 4096; then 452 read, size 2500, and the loop stops.
    do {
        n = Read(static_cast<uint8_t*>(data) + size, BATCH);
        size += n;
        if (size + BATCH > capacity) {
            capacity = std::max(capacity * 2, size + BATCH);
            void* grown = std::realloc(data, size_t(capacity));
            if (!grown) {
                // The block is freed and nulled before the throw, so the caller holds nothing to
                // free.
                std::free(data);
                data = nullptr;
                throw std::bad_alloc();
            }
            data = grown;
        }
    } while (n >= BATCH);
}

void TData::Init(PStream stream, bool needFree) {
    FStream = stream;
    FNeedFree = needFree;
}

void TData::Done() {
    if (FNeedFree) {
        TObject::Free(FStream);
        FStream = nullptr;
        FNeedFree = false;
    }
}
