// In-memory images and the image-format registry.
//
// A stream is decoded by the first registered format that recognises it into an
// RGBA image; the image lives only until it is uploaded as a texture. The
// built-in formats are registered before anything else: ".bit" first, then TGA.
#pragma once

#include <cstdint>
#include <memory>

struct TStream;

class TTexture2d {
public:
    TTexture2d() = default;
    virtual ~TTexture2d();
    TTexture2d(const TTexture2d&) = delete;
    TTexture2d& operator=(const TTexture2d&) = delete;

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    const uint8_t* Data() const { return FData; }
    uint8_t* Data() { return FData; }

    uint8_t* FData = nullptr; // pixel block, owned
    int32_t FWidth = 0;
    int32_t FHeight = 0;
};

class TTexture2dRaw : public TTexture2d {
public:
    // Allocates Align(width * height * PixelSize, 8) / 8 bytes, left unwritten.
    // FData stays nullptr when the block cannot be had.
    TTexture2dRaw(int32_t width, int32_t height, int32_t bits, int32_t channels);

    virtual void SetPixel(int32_t x, int32_t y, uint32_t value);
    virtual uint32_t GetPixel(int32_t x, int32_t y) const;
    int32_t PixelSize() const { return FBits * FChannels; }
    int64_t DataSize() const;

    int32_t FBits = 0;
    int32_t FChannels = 0;
};

// 8 bits x 4 channels: each pixel one packed colour (red in the lowest byte),
// rows from the top. Pixel access does not check coordinates.
class TTexture2dRgba : public TTexture2dRaw {
public:
    TTexture2dRgba(int32_t width, int32_t height);

    void SetPixel(int32_t x, int32_t y, uint32_t value) override { SetPixelInlined(x, y, value); }
    uint32_t GetPixel(int32_t x, int32_t y) const override { return GetPixelInlined(x, y); }

    uint32_t* Pixels() { return reinterpret_cast<uint32_t*>(FData); }
    const uint32_t* Pixels() const { return reinterpret_cast<const uint32_t*>(FData); }
    void SetPixelInlined(int32_t x, int32_t y, uint32_t value) {
        Pixels()[size_t(x) + size_t(y) * size_t(FWidth)] = value;
    }
    uint32_t GetPixelInlined(int32_t x, int32_t y) const {
        return Pixels()[size_t(x) + size_t(y) * size_t(FWidth)];
    }
};

// Largest side any format may produce; bigger headers are refused before
// anything is allocated.
constexpr int32_t TEXTURE2D_MAX_SIDE = 16384;

class TTexture2dFormat {
public:
    virtual ~TTexture2dFormat() = default;
    // Reads what it needs from the start of the stream; true when Load can decode it.
    virtual bool CheckFormat(TStream* stream) = 0;
    // Decodes from the start of the stream; image is empty unless the result is true.
    virtual bool Load(TStream* stream, std::unique_ptr<TTexture2d>& image) = 0;
};

// Appends a format to the registry, which owns it from then on.
void RegistTexture2dFormat(std::unique_ptr<TTexture2dFormat> format);
// Frees every registered format (the built-in ones included).
void FreeFormats();
// Probes the formats in registration order through a rewinder over the stream
// (which it does not own); false when none accepts it.
bool LoadTexture2d(TStream* stream, std::unique_ptr<TTexture2d>& image);

// Packed colour: red in bits 0-7, green, blue, alpha in bits 24-31.
constexpr uint32_t PackTexel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
