
/*
 * Implements the drawing exports over OpenGL immediate mode. Projections and the viewport come
 * from the viewport recorded in Engine() at context creation. Blend mode and texture binding go
 * through the shared gl::State() caches, so repeated calls skip GL work. Every textured quad goes
 * through DrawQuad with corners from the gl helpers, and rqGLDrawClip needs a texture bound by
 * rqGLTexEnable first. A font is a range of 256 display lists made by rqGLFontInit or
 * rqGLFontInit3D, and drawing maps each byte of the text to one list.
 */
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>

#include "rqEngine.h"
#include "rqGLFunc.h"
#include "rqTextures.h"

namespace rq::gl {
namespace {

// One quad centred on (x + w/2, y + h/2); the translation and rotation stay
// on the current matrix, as callers of these exports expect.
void DrawQuad(float x, float y, uint16_t w, uint16_t h, float angle, const Corners& c) {
    // Vertices are given relative to the centre, so a rotation turns the quad about its middle.
    // The strip visits (-hw,-hh), (hw,-hh), (-hw,hh) and (hw,hh), in the order of the Corners
    // entries 0 to 3.
    const float hw = w / 2.0f, hh = h / 2.0f;
    glTranslatef(x + hw, y + hh, 0.0f);
    if (angle != 0.0f)
        glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(c.u[0], c.v[0]);
    glVertex2f(-hw, -hh);
    glTexCoord2f(c.u[1], c.v[1]);
    glVertex2f(hw, -hh);
    glTexCoord2f(c.u[2], c.v[2]);
    glVertex2f(-hw, hh);
    glTexCoord2f(c.u[3], c.v[3]);
    glVertex2f(hw, hh);
    glEnd();
}

} // namespace
} // namespace rq::gl

using namespace rq;

RQ_API uint16_t rqGLGetFPS() {
    return Engine().fps;
}

RQ_API uint16_t rqGLGetResX() {
    // The viewport is read once at context creation, so these report that size.
    return static_cast<uint16_t>(Engine().viewport.width);
}

RQ_API uint16_t rqGLGetResY() {
    return static_cast<uint16_t>(Engine().viewport.height);
}

RQ_API void rqGLSetViewport() {
    const Viewport& v = Engine().viewport;
    glViewport(v.x, v.y, v.width, v.height);
}

RQ_API void rqGLSetBlend(uint8_t mode) {
    gl::Caches& c = gl::State();
    // The cache skips GL calls when the mode is unchanged. It matches GL only while every blend
    // change goes through this export.
    if (mode == c.blend)
        return;
    c.blend = mode;
    if (mode == 0) {
        glDisable(GL_BLEND);
        return;
    }
    // Any nonzero mode enables blending: 1 is ordinary alpha blending, 2 is additive weighted by
    // alpha, and 3 is plain additive.
    glEnable(GL_BLEND);
    switch (mode) {
    case 1:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case 2:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    case 3:
        glBlendFunc(GL_ONE, GL_ONE);
        break;
    default:
        break; // keeps the current function
    }
}

RQ_API void rqGLSetColor(uint32_t color, uint8_t alpha) {
    // color is 0xRRGGBB and its top byte is ignored: 0xFF8000 gives red 255, green 128 and blue 0.
    glColor4ub(static_cast<GLubyte>(color >> 16), static_cast<GLubyte>(color >> 8),
               static_cast<GLubyte>(color), alpha);
}

RQ_API void rqGLSetOrtho() {
    const Viewport& v = Engine().viewport;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom and top are swapped so y grows downward. A 0,0,800,600 viewport puts (0,0) at the
    // top-left and (800,600) at the bottom-right; the right and bottom edges are width and height,
    // not x or y plus them.
    glOrtho(v.x, v.width, v.height, v.y, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

RQ_API void rqGLSetOrthoEx(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The arguments map to left a, right c, bottom b and top d, so a b greater than d gives y
    // growing downward.
    glOrtho(a, c, b, d, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

RQ_API void rqGLSetPerspective(float fovY, float zNear, float zFar) {
    const Viewport& v = Engine().viewport;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A zero height falls back to an aspect of 1 instead of dividing by zero.
    const double aspect = v.height != 0 ? static_cast<double>(v.width) / v.height : 1.0;
    gluPerspective(fovY, aspect, zNear, zFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

RQ_API void rqGLTexEnable(const rqTexture* texture) {
    if (!texture)
        return;
    gl::Caches& c = gl::State();
    if (!c.texturing) {
        glEnable(GL_TEXTURE_2D);
        c.texturing = true;
    }
    // Compares against the cached pointer. gl::ForgetTexture clears the cache when a texture goes,
    // so a new texture at the same address is bound again.
    if (texture != c.bound) {
        c.bound = texture;
        glBindTexture(GL_TEXTURE_2D, texture->glName);
    }
}

RQ_API void rqGLTexDisable() {
    gl::Caches& c = gl::State();
    if (!c.texturing)
        return;
    c.bound = nullptr;
    c.texturing = false;
    glDisable(GL_TEXTURE_2D);
}

RQ_API void rqGLDrawTexture(float x, float y, uint16_t w, uint16_t h, float angle, uint8_t flip) {
    gl::DrawQuad(x, y, w, h, angle, gl::TextureCorners(flip));
}

RQ_API void rqGLDrawSprite(float x, float y, uint16_t w, uint16_t h, uint16_t cols, uint16_t rows,
                           uint16_t frame, float angle, uint8_t flip) {
    // A sheet without frames has nothing to draw (and nothing to divide by).
    if (cols == 0 || rows == 0)
        return;
    gl::DrawQuad(x, y, w, h, angle, gl::SpriteCorners(cols, rows, frame, flip));
}

RQ_API void rqGLDrawClip(float x, float y, uint16_t w, uint16_t h, int32_t sx, int32_t sy,
                         int32_t sw, int32_t sh, float angle) {
    // Uses the texture last bound through rqGLTexEnable; its size turns the texel rectangle into
    // texture coordinates. With no texture bound, nothing is drawn.
    const rqTexture* t = gl::State().bound;
    if (!t || t->width == 0 || t->height == 0)
        return;
    gl::DrawQuad(x, y, w, h, angle, gl::ClipCorners(sx, sy, sw, sh, t->width, t->height));
}

RQ_API void rqGLDrawTile(const rqTexture* texture, float x, float y, float w, float h, float u,
                         float v) {
    if (!texture || texture->width == 0 || texture->height == 0)
        return;
    // u, v, w and h are in texels. On a 64 by 64 texture, u 32 with w 64 gives u from 0.5 to 1.5;
    // coordinates past 1 follow the texture's wrap mode.
    const float su = 1.0f / texture->width, sv = 1.0f / texture->height;
    const float uLeft = u * su, vTop = v * sv;
    const float uRight = uLeft + w * su, vBottom = vTop + h * sv;
    glBegin(GL_QUADS);
    glTexCoord2f(uLeft, vTop);
    glVertex2f(x, y);
    glTexCoord2f(uRight, vTop);
    glVertex2f(x + w, y);
    glTexCoord2f(uRight, vBottom);
    glVertex2f(x + w, y + h);
    glTexCoord2f(uLeft, vBottom);
    glVertex2f(x, y + h);
    glEnd();
}

RQ_API void rqGLClearScreen(rqBool color, rqBool depth, rqBool stencil) {
    GLbitfield mask = 0;
    if (color)
        mask |= GL_COLOR_BUFFER_BIT;
    if (depth)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (stencil)
        mask |= GL_STENCIL_BUFFER_BIT;
    glClear(mask);
}

RQ_API void rqGLFontDraw(uint32_t base, float x, float y, const char* text) {
    // Base 0 is a failed font: lists 1..255 may belong to someone else.
    if (!text || base == 0)
        return;
    glPushMatrix();
    glRasterPos2f(x, y);
    glListBase(base);
    // Each byte selects list base plus its value, so the text is read in the library's code page;
    // the raster position is transformed by the current matrices.
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    glPopMatrix();
}

RQ_API void rqGLFontFree(uint32_t base) {
    // 256 matches the range that both font makers allocate. Base 0 was never allocated.
    if (base != 0)
        glDeleteLists(base, 256);
}

RQ_API void rqGLFontRender3D(uint32_t base, const char* text) {
    if (!text || base == 0)
        return;
    // There is no matrix push here. Each glyph list ends by translating by its advance, so after
    // the call the modelview matrix sits past the text.
    glListBase(base);
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
}
