// OpenGL enumerants and entry points the graphics family needs beyond GL 1.1,
// and the internal side of the drawing exports (caches, fonts).
//
// Internal to the library: its exports are declared in ravenquill.h.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <string>

#ifndef GL_BGR
#define GL_BGR 0x80E0
#endif
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_TEXTURE_BASE_LEVEL
#define GL_TEXTURE_BASE_LEVEL 0x813C
#endif
#ifndef GL_TEXTURE_MAX_LEVEL
#define GL_TEXTURE_MAX_LEVEL 0x813D
#endif
#ifndef GL_TEXTURE_CUBE_MAP
#define GL_TEXTURE_CUBE_MAP 0x8513
#endif
#ifndef GL_TEXTURE_CUBE_MAP_POSITIVE_X
#define GL_TEXTURE_CUBE_MAP_POSITIVE_X 0x8515
#endif
#ifndef GL_COMPRESSED_RGB_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGB_S3TC_DXT1_EXT 0x83F0
#endif
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#endif
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#endif
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif
#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif

struct rqTexture;

namespace rq::gl {

using CompressedTexImage2DProc = void (*)(GLenum target, GLint level, GLenum internalFormat,
                                          GLsizei width, GLsizei height, GLint border,
                                          GLsizei imageSize, const void* data);

// glCompressedTexImage2D of the engine's context, or nullptr.
CompressedTexImage2DProc CompressedTexImage2D();

// The drawing caches as the exports left them.
struct Caches {
    uint8_t blend = 0;
    bool texturing = false;
    const rqTexture* bound = nullptr;
};
Caches& State();
// A texture about to be freed: a later texture at the same address must
// still be bound, so the cache lets go of it.
void ForgetTexture(const rqTexture* texture);
// A new context starts with blending and texturing off.
void ResetCaches();

// Texture coordinates of the four corners (top-left, top-right, bottom-left,
// bottom-right) of the quads the exports draw.
struct Corners {
    float u[4];
    float v[4];
};
Corners TextureCorners(uint8_t flip);
Corners SpriteCorners(uint16_t cols, uint16_t rows, uint16_t frame, uint8_t flip);
Corners ClipCorners(int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint16_t tw, uint16_t th);

// The file of the system face fontconfig picks for a family name (falling
// back to a default face as the system substitutes one); empty when the
// system has no font at all.
std::string FindFontFile(const std::string& family, bool bold);

} // namespace rq::gl
