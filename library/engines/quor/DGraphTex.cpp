/*
 * Moves decoded images into GL textures and draws textured quads with them. The stream overload
 * decodes and hands the image to the image overload, which creates the texture and leaves binding
 * 0. The draw functions map a source rectangle through TexRectOf, bind, send one quad and disable
 * texturing. The handle is all that is kept of a texture, and FreeTex skips Id 0.
 */
#include "DGraphTex.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <memory>
#include <utility>

#include "DDraw.h"
#include "DMetrics.h"
#include "Quor.h"

TGraphTex UploadTex(TDraw*, const TTexture2d* image, bool mipmap) {
    TGraphTex tex;
    // Returns the zero handle without touching GL or the metric.
    if (!image || !image->Data())
        return tex;
    TMetricDuration measure;
    measure.Init("texture_upload_dt");
    tex.Width = image->Width();
    tex.Height = image->Height();
    GLuint id = 0;
    glGenTextures(1, &id);
    tex.Id = id;
    glBindTexture(GL_TEXTURE_2D, id);
    // Rows of 4-byte RGBA pixels are always multiples of 4 bytes, so this alignment fits any
    // width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (mipmap)
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, tex.Width, tex.Height, GL_RGBA, GL_UNSIGNED_BYTE,
                          image->Data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tex.Width, tex.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image->Data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The minification filter never picks a mipmap level, mipmaps or not.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmap ? GL_LINEAR : GL_NEAREST);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_DITHER);
    // Modulate multiplies each texel by the current colour, which is how text and sprites take the
    // current GL colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
    measure.Done();
    return tex;
}

TGraphTex UploadTex(TDraw* draw, TData data, bool mipmap) {
    Eng.Log("G", "UploadTex data start");
    TGraphTex tex;
    std::unique_ptr<TTexture2d> image;
    if (LoadTexture2d(data.FStream, image)) {
        Eng.Log("G", "UPLOADING TEXTURE");
        tex = UploadTex(draw, image.get(), mipmap);
        // GL holds its own copy of the pixels after the upload, so the decoded image can go now.
        image.reset();
    }
    data.Done();
    Eng.Log("G", "UploadTex data done");
    return tex;
}

void FreeTex(TDraw*, const TGraphTex& tex) {
    GLuint id = tex.Id;
    if (id != 0)
        glDeleteTextures(1, &id);
}

void BindTex(TDraw*, const TGraphTex& tex) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex.Id);
}

void UnbindTex(TDraw*) {
    glDisable(GL_TEXTURE_2D);
}

// Example: pos (100, 50), size (32, 16), source (16, 0) of size (16, 16) in a 64 x 32 texture give
// x 84..116, y 42..58, u 0.25..0.5, v 0..0.5.
void DrawTex(TDraw* draw, const TGraphTex& tex, const TVec2f& pos, const TVec2f& size,
             const TVec2i& srcPos, const TVec2i& srcSize) {
    const TTexRect t = TexRectOf(tex, srcPos, srcSize);
    const TVec2f half = size / 2.0f;
    BindTex(draw, tex);
    glBegin(GL_QUADS);
    glTexCoord2f(t.ULeft, t.VTop);
    glVertex2f(pos.X - half.X, pos.Y - half.Y);
    glTexCoord2f(t.URight, t.VTop);
    glVertex2f(pos.X + half.X, pos.Y - half.Y);
    glTexCoord2f(t.URight, t.VBottom);
    glVertex2f(pos.X + half.X, pos.Y + half.Y);
    glTexCoord2f(t.ULeft, t.VBottom);
    glVertex2f(pos.X - half.X, pos.Y + half.Y);
    glEnd();
    UnbindTex(draw);
}

void Tex(TDraw* draw, const TGraphTex& tex, const TVec2f& pos, const TVec2f& dir,
         const TVec2i& srcPos, const TVec2i& srcSize, bool flipX, bool flipY) {
    TTexRect t = TexRectOf(tex, srcPos, srcSize);
    if (flipX)
        std::swap(t.ULeft, t.URight);
    if (flipY)
        std::swap(t.VTop, t.VBottom);
    // Example: dir (8, 0) gives p (0, 8), an upright 16 x 16 square; dir (0, 8) puts the source's
    // top-left corner at pos + (8, -8), a quarter turn.
    const TTexQuad q = RotatedSquare(pos, dir);
    BindTex(draw, tex);
    glBegin(GL_QUADS);
    glTexCoord2f(t.ULeft, t.VTop);
    glVertex2f(q.Corner[0].X, q.Corner[0].Y);
    glTexCoord2f(t.URight, t.VTop);
    glVertex2f(q.Corner[1].X, q.Corner[1].Y);
    glTexCoord2f(t.URight, t.VBottom);
    glVertex2f(q.Corner[2].X, q.Corner[2].Y);
    glTexCoord2f(t.ULeft, t.VBottom);
    glVertex2f(q.Corner[3].X, q.Corner[3].Y);
    glEnd();
    UnbindTex(draw);
}
