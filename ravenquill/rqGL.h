// Drawing exports of the engine library: immediate-mode OpenGL 1.1 helpers
// for 2D games (projections, cached blend mode and texture binding, quads,
// sprite frames, texel clips, tiles, clears) and text in system fonts built
// into display lists. Call them from FrameProc, in the engine's context.
#pragma once

#include <cstdint>

#include "rqTypes.h"

struct rqTexture;

RQ_API uint16_t rqGLGetFPS();
RQ_API uint16_t rqGLGetResX();
RQ_API uint16_t rqGLGetResY();
RQ_API void rqGLSetViewport();
RQ_API void rqGLSetBlend(uint8_t mode);
RQ_API void rqGLSetColor(uint32_t color, uint8_t alpha);
RQ_API void rqGLSetOrtho();
RQ_API void rqGLSetOrthoEx(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
RQ_API void rqGLSetPerspective(float fovY, float zNear, float zFar);
RQ_API void rqGLTexEnable(const rqTexture* texture);
RQ_API void rqGLTexDisable();
RQ_API void rqGLDrawTexture(float x, float y, uint16_t w, uint16_t h, float angle, uint8_t flip);
RQ_API void rqGLDrawSprite(float x, float y, uint16_t w, uint16_t h, uint16_t cols, uint16_t rows,
                           uint16_t frame, float angle, uint8_t flip);
RQ_API void rqGLDrawClip(float x, float y, uint16_t w, uint16_t h, int32_t sx, int32_t sy,
                         int32_t sw, int32_t sh, float angle);
RQ_API void rqGLDrawTile(const rqTexture* texture, float x, float y, float w, float h, float u,
                         float v);
RQ_API void rqGLClearScreen(rqBool color, rqBool depth, rqBool stencil);
RQ_API uint32_t rqGLFontInit(const char* face, uint8_t size);
RQ_API void rqGLFontDraw(uint32_t base, float x, float y, const char* text);
RQ_API void rqGLFontFree(uint32_t base);
RQ_API uint32_t rqGLFontInit3D(const char* face);
RQ_API void rqGLFontRender3D(uint32_t base, const char* text);
