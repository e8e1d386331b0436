// The texture manager: image files (BMP, JPEG, PNG, GIF, TGA, DDS) from disk
// or from pack archives and raw pixel buffers turned into GL textures, kept
// in one list with reference counts, shared by bare file name, with a
// built-in default texture for failed loads.
//
// Internal to the library: its exports are declared in ravenquill.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ravenquill.h"

namespace rq {

// Images larger than this on a side are refused before their pixels are
// allocated: no driver takes them as one texture, and a few header bytes must
// not be able to ask for gigabytes.
constexpr uint32_t kMaxTextureSide = 16384;
// The most bytes deflate can turn one compressed byte into (its longest match
// of 258 bytes costs two bits at best).
constexpr uint64_t kDeflateMaxRatio = 1032;

// Decoded pixels ready for the upload: rows top first, tightly packed.
struct Image {
    uint32_t width = 0, height = 0;
    uint32_t internalFormat = 0, format = 0;
    std::vector<uint8_t> pixels;
};

// Image readers over whole files in memory. False when the data is not one
// they accept (nothing is logged except by DecodePng's palette refusal,
// which names fileName).
bool DecodePng(const uint8_t* data, size_t size, const char* fileName, Image& out);
bool DecodeJpeg(const uint8_t* data, size_t size, Image& out);
// A JPEG of 24-bit rows (top row first, R, G, B) with the encoder's default
// settings. False on any failure.
bool EncodeJpeg(const uint8_t* rgb, int width, int height, std::vector<uint8_t>& out);
bool DecodeGif(const uint8_t* data, size_t size, Image& out);
bool DecodeBmp(const uint8_t* data, size_t size, Image& out);
bool DecodeTga(const uint8_t* data, size_t size, Image& out);

// A DDS file's compressed levels (views into the file's bytes).
struct DdsLevel {
    uint32_t face, level, width, height;
    const uint8_t* data;
    uint32_t size;
};
struct DdsImage {
    uint32_t width = 0, height = 0, format = 0, levels = 0;
    bool cube = false;
    std::vector<DdsLevel> images; // face by face, level by level
};
bool ParseDds(const uint8_t* data, size_t size, DdsImage& out);

// The internal format an upload uses with compression on.
uint32_t CompressedInternalFormat(uint32_t internalFormat);

// The bytes a loader reads: the file on disk (none when it is missing or no
// regular file), or the archive entry (empty when the entry is missing).
// False when the archive cannot be opened.
bool ReadTextureSource(const char* archive, const char* file, std::vector<uint8_t>& bytes);

// Where the manager's GL work goes; tests replace it to run without a context.
struct TextureBackend {
    // Uploads an image (formats already final); returns the GL name.
    uint32_t (*upload)(const Image& image, bool mipmaps, bool clamp, uint8_t filter,
                       uint8_t anisotropy);
    // Uploads compressed levels; 0 when that is not possible.
    uint32_t (*uploadDds)(const DdsImage& dds, bool clamp, uint8_t filter, uint8_t anisotropy);
    void (*destroy)(uint32_t glName);
};
TextureBackend& Backend();
TextureBackend GLBackend();

// The console font and the default texture from the library's resources.
// nullptr on failure (no default texture here).
rqTexture* LoadResourceTexture(const char* name);
// The default texture, nullptr until a load failed.
rqTexture* DefaultTexture();
// Shutdown: every texture deleted and freed, the default forgotten.
void ReleaseAllTextures();
// The texture list, oldest first, and its count.
rqTexture* FirstTexture();
uint32_t TextureCount();

} // namespace rq
