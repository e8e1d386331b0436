/*
 * Wraps a stream so its first bytes can be replayed. While buffering, each Read serves bytes kept
 * in FBuffer and first pulls any shortfall from the wrapped stream into the kept data, so Seek(0,
 * SO_BEGINNING) can start over. After StopBuffering, kept bytes past the position are served first
 * and the rest comes straight from the wrapped stream, uncopied. FPosition counts bytes handed out
 * since the last rewind in both phases.
 */
#include "dstreamrewinder.h"

#include <cstring>

#include "dexception.h"
#include "dmath.h"

void TStreamRewinder::Init(PStream stream, bool autoFree) {
    TStream::Init();
    FReadable = true;
    FStream = stream;
    FAutoFree = autoFree;
    FPosition = 0;
    FBuffer.assign(64, 0);
    FBufferSize = 0;
    FBuffering = true;
}

TStreamRewinder* TStreamRewinder::Create(PStream stream, bool autoFree) {
    auto* rewinder = new TStreamRewinder;
    rewinder->Init(stream, autoFree);
    return rewinder;
}

void TStreamRewinder::Done() {
    if (FAutoFree)
        TObject::Free(FStream);
    FStream = nullptr;
    FAutoFree = false;
    // Swapping with an empty vector releases the memory, which clear() would keep.
    std::vector<uint8_t>().swap(FBuffer);
    FBufferSize = 0;
}

int32_t TStreamRewinder::Bufferize(int32_t count) {
    if (count <= 0)
        return 0;
    // The vector is resized so the new bytes land right behind the FBufferSize kept ones.
    size_t wanted = size_t(Align(FBufferSize + count, 64));
    if (FBuffer.size() != wanted)
        FBuffer.resize(wanted);
    int32_t got = FStream->Read(FBuffer.data() + FBufferSize, count);
    if (got > 0)
        FBufferSize += got;
    return got;
}

void TStreamRewinder::StopBuffering() {
    FBuffering = false;
}

int32_t TStreamRewinder::Read(void* buffer, int32_t count) {
    if (count <= 0)
        return 0;
    auto kept = [&]() {
        int64_t rest = FBufferSize - FPosition;
        // The kept bytes left, clamped to 0..count: FBufferSize 100, FPosition 90 and count 20
        // give 10.
        return int32_t(rest < 0 ? 0 : rest < count ? rest : count);
    };
    int32_t avail = kept();
    if (avail < count) {
        if (FBuffering) {
            Bufferize(count - avail);
        } else {
            auto* out = static_cast<uint8_t*>(buffer);
            if (out && avail > 0)
                std::memcpy(out, FBuffer.data() + FPosition, size_t(avail));
            int32_t fresh;
            if (out) {
                fresh = FStream->Read(out + avail, count - avail);
            } else {
                // Nobody wants the bytes: read them into scratch space and drop them.
                std::vector<uint8_t> scratch(size_t(count - avail));
                fresh = FStream->Read(scratch.data(), count - avail);
            }
            // A negative result from the wrapped stream counts as nothing read.
            int32_t total = avail + (fresh > 0 ? fresh : 0);
            FPosition += total;
            return total;
        }
        avail = kept();
    }
    if (buffer && avail > 0)
        std::memcpy(buffer, FBuffer.data() + FPosition, size_t(avail));
    FPosition += avail;
    return avail;
}

int32_t TStreamRewinder::Write(const void*, int32_t) {
    return 0;
}

int64_t TStreamRewinder::Seek(int64_t offset, TSeekOrigin origin) {
    if (offset != 0 || origin != SO_BEGINNING)
        RaiseException("TStreamRewinder.Seek is in unsupported mode");
    FPosition = 0;
    return 0;
}

int64_t TStreamRewinder::GetPosition() {
    return FPosition;
}

// Both ask the wrapped stream, not the kept data.
bool TStreamRewinder::Eof() {
    return FStream->Eof();
}

int64_t TStreamRewinder::GetSize() {
    return FStream->GetSize();
}
