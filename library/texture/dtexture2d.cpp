/*
 * Holds the storage of the image classes and the format registry that LoadTexture2d walks. The
 * first format whose CheckFormat accepts the stream decodes it with Load, and all formats read
 * through one rewinder over the caller's stream.
 */
#include "dtexture2d.h"

#include <cstdint>
#include <new>
#include <vector>

#include "dstreamrewinder.h"
#include "formats/dbit.h"
#include "formats/dtga.h"

TTexture2d::~TTexture2d() {
    delete[] FData;
}

TTexture2dRaw::TTexture2dRaw(int32_t width, int32_t height, int32_t bits, int32_t channels) {
    FWidth = width;
    FHeight = height;
    FBits = bits;
    FChannels = channels;
    // DataSize needs the fields set first. A zero result (an empty, bad or overflowing size)
    // leaves FData null. A 2 x 2 RGBA image is 4 pixels x 32 bits = 128 bits, which is 16 bytes.
    int64_t size = DataSize();
    if (size > 0)
        FData = new (std::nothrow) uint8_t[size_t(size)];
}

int64_t TTexture2dRaw::DataSize() const {
    if (FWidth <= 0 || FHeight <= 0 || PixelSize() <= 0)
        return 0;
    int64_t pixels = int64_t(FWidth) * FHeight;
    // Refuses a product that would overflow 64 bits, so it cannot wrap to a small size.
    if (pixels > INT64_MAX / PixelSize())
        return 0;
    int64_t bits = pixels * PixelSize();
    return (bits + 7) / 8; // Align(bits, 8) / 8
}

void TTexture2dRaw::SetPixel(int32_t, int32_t, uint32_t) {}

uint32_t TTexture2dRaw::GetPixel(int32_t, int32_t) const {
    return 0;
}

TTexture2dRgba::TTexture2dRgba(int32_t width, int32_t height)
    : TTexture2dRaw(width, height, 8, 4) {}

namespace {

struct TFormatRegistry {
    std::vector<std::unique_ptr<TTexture2dFormat>> Formats;
    TFormatRegistry() {
        Formats.push_back(std::make_unique<TTexture2dFormatBit>());
        Formats.push_back(std::make_unique<TTexture2dFormatTga>());
    }
};

// Built on first use, so the built-in formats come first whatever the order of
// static initialisation; released with the program.
TFormatRegistry& Registry() {
    static TFormatRegistry registry;
    return registry;
}

} // namespace

void RegistTexture2dFormat(std::unique_ptr<TTexture2dFormat> format) {
    if (format)
        Registry().Formats.push_back(std::move(format));
}

void FreeFormats() {
    Registry().Formats.clear();
}

bool LoadTexture2d(TStream* stream, std::unique_ptr<TTexture2d>& image) {
    image.reset();
    TStreamRewinder rewinder;
    rewinder.Init(stream, false);
    bool result = false;
    for (const std::unique_ptr<TTexture2dFormat>& format : Registry().Formats) {
        if (format->CheckFormat(&rewinder)) {
            // Rewound before Load because Load decodes from the start of the stream. A format that
            // then fails ends the search, and no later format gets a try.
            rewinder.Rewind();
            rewinder.StopBuffering();
            result = format->Load(&rewinder, image);
            if (!result)
                image.reset();
            break;
        }
        rewinder.Rewind();
    }
    rewinder.Done();
    return result;
}
