// quor_assets OUT_DIR: writes the Quor engine's generated data into OUT_DIR:
//   data/font/c256.bit   256x256 glyph atlas, 16x16 cells, byte code c in column
//                        c % 16 and row c / 16; ASCII 33..126 and the Cyrillic
//                        letters of code page 1251 rendered from DejaVu Sans Mono
//                        Bold; code 127 a solid block and code 1 a white frame
//                        with a red inside (both made by fill points). Written
//                        run-length packed and coloured.
//   data/tex/sprite.tga  512x512 32-bit sprite sheet, 4x4 cells of 128x128
//                        (see MakeSprites), stored bottom-up.
//   data/sound/door.wav  0.3 s, 22050 Hz, 16-bit mono, with a LIST chunk before
//                        the samples.
// Files are written to a temporary name and renamed into place.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

bool WriteFile(const fs::path& path, const Bytes& data) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        if (!out.flush())
            return false;
    }
    fs::rename(tmp, path, ec);
    return !ec;
}

// --- font -----------------------------------------------------------------

constexpr int kFontSize = 256;
constexpr int kCell = 16;

struct FillPoint {
    uint32_t color;
    uint8_t x, y;
};

// Code page 1251 letters used by the games' Russian texts.
uint32_t CodePoint(int code) {
    if (code >= 33 && code <= 126)
        return uint32_t(code);
    if (code >= 0xC0)
        return 0x410 + uint32_t(code - 0xC0);
    if (code == 0xA8)
        return 0x401;
    if (code == 0xB8)
        return 0x451;
    return 0;
}

void Frame(std::vector<uint8_t>& bits, int code) {
    int x0 = (code % 16) * kCell, y0 = (code / 16) * kCell;
    for (int i = 1; i <= 14; ++i) {
        bits[(y0 + 1) * kFontSize + x0 + i] = 1;
        bits[(y0 + 14) * kFontSize + x0 + i] = 1;
        bits[(y0 + i) * kFontSize + x0 + 1] = 1;
        bits[(y0 + i) * kFontSize + x0 + 14] = 1;
    }
}

bool RenderGlyphs(const char* fontFile, std::vector<uint8_t>& bits) {
    FT_Library lib;
    if (FT_Init_FreeType(&lib))
        return false;
    FT_Face face;
    if (FT_New_Face(lib, fontFile, 0, &face)) {
        std::fprintf(stderr, "quor_assets: cannot open %s\n", fontFile);
        FT_Done_FreeType(lib);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, 13);
    const int baseline = 12;
    for (int code = 0; code < 256; ++code) {
        uint32_t cp = CodePoint(code);
        if (!cp)
            continue;
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
            continue;
        FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        int advance = int(g->advance.x >> 6);
        int left = (kCell - advance) / 2 + g->bitmap_left;
        int top = baseline - g->bitmap_top;
        int x0 = (code % 16) * kCell, y0 = (code / 16) * kCell;
        for (unsigned row = 0; row < bm.rows; ++row) {
            for (unsigned col = 0; col < bm.width; ++col) {
                const uint8_t* line = bm.buffer + int(row) * bm.pitch;
                bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (line[col / 8] >> (7 - col % 8)) & 1
                                                              : line[col] >= 128;
                int x = left + int(col), y = top + int(row);
                if (on && x >= 0 && x < kCell && y >= 0 && y < kCell)
                    bits[(y0 + y) * kFontSize + x0 + x] = 1;
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return true;
}

// Each byte: low nibble background pixels, then high nibble foreground pixels.
void PackRle(const std::vector<uint8_t>& bits, Bytes& out) {
    size_t i = 0, n = bits.size();
    while (i < n) {
        unsigned bg = 0, fg = 0;
        while (i < n && bg < 15 && !bits[i]) {
            ++bg;
            ++i;
        }
        if (bg < 15 || (i < n && bits[i])) {
            while (i < n && fg < 15 && bits[i]) {
                ++fg;
                ++i;
            }
        }
        out.push_back(uint8_t(bg | fg << 4));
    }
}

Bytes MakeFont(const char* fontFile, bool& ok) {
    std::vector<uint8_t> bits(kFontSize * kFontSize, 0);
    ok = RenderGlyphs(fontFile, bits);
    Frame(bits, 127);
    Frame(bits, 1);
    const FillPoint points[] = {
        {Rgba(255, 255, 255, 255), 15 * 16 + 7, 7 * 16 + 7}, // code 127: solid block
        {Rgba(255, 0, 0, 255), 1 * 16 + 7, 0 * 16 + 7},      // code 1: red inside
    };
    Bytes out;
    Put32(out, kFontSize);
    Put32(out, kFontSize);
    Put32(out, 2 | 4); // run-length packed, coloured
    Put32(out, Rgba(255, 255, 255, 255));
    Put32(out, Rgba(0, 0, 0, 0));
    PackRle(bits, out);
    out.push_back(uint8_t(std::size(points)));
    for (const FillPoint& p : points) {
        Put32(out, p.color);
        out.push_back(p.x);
        out.push_back(p.y);
    }
    return out;
}

// --- sprite sheet -----------------------------------------------------------

constexpr int kSheet = 512;
constexpr int kSprite = 128;

// Cells 0..14: a disc of a flat colour (radius 56) with a white nose on its right
// (the sprite's forward direction) and a black mark near its top, on
// transparency. Cell 15: an opaque test card, red top-left, green top-right,
// blue bottom-left, white bottom-right.
Bytes MakeSprites() {
    static const uint8_t colors[15][3] = {
        {255, 220, 0},  {230, 40, 40}, {40, 200, 60},   {40, 90, 230},   {240, 130, 20},
        {160, 60, 200}, {0, 200, 200}, {200, 200, 200}, {120, 80, 40},   {255, 120, 180},
        {100, 100, 0},  {0, 100, 100}, {100, 0, 100},   {180, 255, 120}, {80, 80, 80}};
    std::vector<uint32_t> img(kSheet * kSheet, 0);
    for (int cell = 0; cell < 16; ++cell) {
        int cx = (cell % 4) * kSprite, cy = (cell / 4) * kSprite;
        for (int y = 0; y < kSprite; ++y) {
            for (int x = 0; x < kSprite; ++x) {
                uint32_t c = 0;
                if (cell == 15) {
                    bool right = x >= 64, bottom = y >= 64;
                    c = !bottom ? (right ? Rgba(0, 255, 0, 255) : Rgba(255, 0, 0, 255))
                                : (right ? Rgba(255, 255, 255, 255) : Rgba(0, 0, 255, 255));
                } else {
                    int dx = x - 64, dy = y - 64;
                    if (dx * dx + dy * dy <= 56 * 56)
                        c = Rgba(colors[cell][0], colors[cell][1], colors[cell][2], 255);
                    if (x >= 96 && x < 112 && y >= 56 && y < 72)
                        c = Rgba(255, 255, 255, 255);
                    if (x >= 56 && x < 72 && y >= 16 && y < 32)
                        c = Rgba(0, 0, 0, 255);
                }
                img[(cy + y) * kSheet + cx + x] = c;
            }
        }
    }
    Bytes out;
    out.push_back(0); // no ID field
    out.push_back(0); // no colour map
    out.push_back(2); // uncompressed true colour
    Put16(out, 0);
    Put16(out, 0);
    out.push_back(0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, kSheet);
    Put16(out, kSheet);
    out.push_back(32);
    out.push_back(8); // 8 alpha bits, rows bottom-up
    for (int y = kSheet - 1; y >= 0; --y) {
        for (int x = 0; x < kSheet; ++x) {
            uint32_t c = img[y * kSheet + x];
            out.push_back(uint8_t(c >> 16)); // blue
            out.push_back(uint8_t(c >> 8));  // green
            out.push_back(uint8_t(c));       // red
            out.push_back(uint8_t(c >> 24)); // alpha
        }
    }
    return out;
}

// --- door sound -------------------------------------------------------------

Bytes MakeDoorSound() {
    const uint32_t rate = 22050;
    const int frames = int(rate * 3 / 10);
    std::vector<int16_t> samples(frames);
    uint32_t noise = 12345;
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / rate;
        noise = noise * 1103515245u + 12345u;
        double n = double(int((noise >> 16) & 0x7FFF) - 16384) / 16384.0;
        double env = std::exp(-t * 12.0);
        double v = env * (0.55 * std::sin(2 * M_PI * 110.0 * t) +
                          0.25 * std::sin(2 * M_PI * 173.0 * t) + 0.2 * n * std::exp(-t * 40.0));
        samples[i] = int16_t(std::lround(v * 26000.0));
    }
    const char info[] = "INFOISFT\x0a\x00\x00\x00quor door\x00";
    const uint32_t listSize = sizeof(info) - 1;
    const uint32_t dataSize = uint32_t(frames) * 2;
    Bytes out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put32(out, 4 + (8 + 16) + (8 + listSize) + (8 + dataSize));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // mono
    Put32(out, rate);
    Put32(out, rate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.insert(out.end(), {'L', 'I', 'S', 'T'});
    Put32(out, listSize);
    out.insert(out.end(), info, info + listSize);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataSize);
    for (int16_t s : samples)
        Put16(out, uint16_t(s));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quor_assets OUT_DIR\n");
        return 2;
    }
    fs::path dir = argv[1];
    bool fontOk = false;
    Bytes font = MakeFont(QUOR_ASSETS_FONT, fontOk);
    if (!fontOk) {
        std::fprintf(stderr, "quor_assets: glyphs could not be rendered\n");
        return 1;
    }
    if (!WriteFile(dir / "data/font/c256.bit", font) ||
        !WriteFile(dir / "data/tex/sprite.tga", MakeSprites()) ||
        !WriteFile(dir / "data/sound/door.wav", MakeDoorSound())) {
        std::fprintf(stderr, "quor_assets: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
