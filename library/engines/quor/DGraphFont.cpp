#include "DGraphFont.h"

#include <GL/gl.h>

TGraphFont UploadFont(TDraw* draw, const std::string& fileName) {
    TGraphFont font;
    font.Tex = UploadTex(draw, TData(fileName), false);
    font.Size = TVec2i(font.Tex.Width / 16, font.Tex.Height / 16);
    font.Spacing = 1;
    return font;
}

void FreeFont(TDraw* draw, const TGraphFont& font) {
    FreeTex(draw, font.Tex);
}

TVec2f DrawText(TDraw* draw, const TGraphFont& font, const TVec2f& pos, std::string_view text,
                float maxWidth) {
    // The glyphs are the quads DrawTex would draw one by one, sent in a single
    // batch: one bind and one glBegin per text rather than per glyph.
    if (text.empty())
        return pos;
    const TVec2f half = font.Size.ToFloat() / 2.0f;
    BindTex(draw, font.Tex);
    glBegin(GL_QUADS);
    const TVec2f end =
        LayoutText(font, pos, text, maxWidth, [&](const TVec2f& centre, const TVec2i& src) {
            const TTexRect t = TexRectOf(font.Tex, src, font.Size);
            glTexCoord2f(t.ULeft, t.VTop);
            glVertex2f(centre.X - half.X, centre.Y - half.Y);
            glTexCoord2f(t.URight, t.VTop);
            glVertex2f(centre.X + half.X, centre.Y - half.Y);
            glTexCoord2f(t.URight, t.VBottom);
            glVertex2f(centre.X + half.X, centre.Y + half.Y);
            glTexCoord2f(t.ULeft, t.VBottom);
            glVertex2f(centre.X - half.X, centre.Y + half.Y);
        });
    glEnd();
    UnbindTex(draw);
    return end;
}
