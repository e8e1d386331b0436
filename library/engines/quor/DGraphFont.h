// Bitmap fonts on the drawing service: one texture holding a 16 x 16 grid of
// glyph cells, byte code c in column c % 16 and row c / 16 (row 0 at the top).
// Text is drawn glyph by glyph, each glyph centred on the cursor; every byte
// is a glyph (a line feed draws glyph 10, it starts no new line).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "DGraphTex.h"
#include "dvector2f.h"
#include "dvector2i.h"

struct TGraphFont {
    TGraphTex Tex;
    TVec2i Size;         // one glyph cell in pixels
    int32_t Spacing = 0; // extra pixels between glyphs
};

// Opens the file (fatal when it does not open) and uploads it without
// mipmaps; cells are a sixteenth of the texture, spacing 1. A file no format
// reads gives a zero texture and zero cells.
TGraphFont UploadFont(TDraw* draw, const std::string& fileName);
void FreeFont(TDraw* draw, const TGraphFont& font);

// Walks the text as DrawText places it: emit(centre, sourcePosition) for each
// byte, wrapping to pos.X on the next line before a glyph that would pass
// maxWidth (0: never). Returns where the next glyph would go.
template <typename Emit>
TVec2f LayoutText(const TGraphFont& font, const TVec2f& pos, std::string_view text, float maxWidth,
                  Emit&& emit) {
    TVec2f cursor = pos;
    const float advance = float(font.Size.X + font.Spacing);
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (maxWidth != 0.0f && maxWidth < float(font.Size.X) + cursor.X - pos.X) {
            cursor.X = pos.X;
            cursor.Y += float(font.Size.Y);
        }
        emit(cursor, TVec2i((c % 16) * font.Size.X, (c / 16) * font.Size.Y));
        cursor.X += advance;
    }
    return cursor;
}

// Draws the text in the current GL colour and returns the cursor after it.
TVec2f DrawText(TDraw* draw, const TGraphFont& font, const TVec2f& pos, std::string_view text,
                float maxWidth);
// ((cell width + spacing) x length, cell height); wrapping is not considered.
inline TVec2f GetTextSize(TDraw*, const TGraphFont& font, std::string_view text) {
    return TVec2f(float(font.Size.X + font.Spacing) * float(text.size()), float(font.Size.Y));
}
