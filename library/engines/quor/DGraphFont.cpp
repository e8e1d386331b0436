#include "DGraphFont.h"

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
    const TVec2f size = font.Size.ToFloat();
    return LayoutText(font, pos, text, maxWidth, [&](const TVec2f& centre, const TVec2i& src) {
        DrawTex(draw, font.Tex, centre, size, src, font.Size);
    });
}
