// nfabake: bakes a TrueType face into the roof-runner game's .nfa bitmap font
// and its glyph atlas (PNG, white glyphs on transparency, optionally with a
// black outline). Character codes are Windows-1251, as the game's texts.
//
//   nfabake --font FILE.ttf --size PX --first N --last M [--outline PX]
//           [--pad PX] [--space PX] OUT_BASE
//
// writes OUT_BASE.nfa and OUT_BASE.png. --pad widens every glyph record (the
// game draws glyphs with a negative spacing over that pad); --space sets the
// width of the space glyph (the game adds its own space extra).
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Windows-1251 to Unicode for 0x80..0xBF (0 where the code page has no
// character); 0xC0..0xFF are U+0410..U+044F.
const uint16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Codes below 0x80 map to themselves, and 0xC0..0xFF map linearly: 0xC5 gives 0x0410 + 5 = 0x0415.
// The rest index the table at code - 0x80. ParseArgs has already limited code to 0..255, so that
// index stays within the 64 entries.
uint32_t Cp1251ToUnicode(int code) {
    if (code < 0x80)
        return static_cast<uint32_t>(code);
    if (code >= 0xC0)
        return 0x0410 + static_cast<uint32_t>(code - 0xC0);
    return kCp1251High[code - 0x80];
}

// A space value of -1 means the space glyph keeps the font's own advance. Without --first and
// --last, the range is 32..126.
struct Options {
    std::string font, out;
    int size = 0, first = 32, last = 126, outline = 0, pad = 0, space = -1;
};

// Every error path ends here with exit status 1. Files written before a later failure stay on
// disk.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "nfabake: %s\n", message.c_str());
    std::exit(1);
}

Options ParseArgs(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as this option's value and advances i, so the loop does not read
        // it again. atoi turns a non-number into 0, which for --size then fails the usage check.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Fail("missing value for " + a);
            return argv[++i];
        };
        if (a == "--font")
            o.font = value();
        else if (a == "--size")
            o.size = std::atoi(value().c_str());
        else if (a == "--first")
            o.first = std::atoi(value().c_str());
        else if (a == "--last")
            o.last = std::atoi(value().c_str());
        else if (a == "--outline")
            o.outline = std::atoi(value().c_str());
        else if (a == "--pad")
            o.pad = std::atoi(value().c_str());
        else if (a == "--space")
            o.space = std::atoi(value().c_str());
        else if (!a.empty() && a[0] != '-' && o.out.empty())
            o.out = a;
        else
            Fail("unknown argument " + a);
    }
    if (o.font.empty() || o.out.empty() || o.size <= 0)
        Fail("usage: see the source");
    if (o.first < 0 || o.last > 255 || o.first > o.last)
        Fail("bad character range");
    // The check above still allows 0..255, which is 256 codes and would wrap the count byte to 0.
    // For example, --first 0 --last 255 gives 256 and stops here.
    if (o.last - o.first + 1 > 255)
        Fail("at most 255 glyphs fit the count byte");
    return o;
}

// One record exists per code in the range. Codes the font cannot draw keep width 0 and no
// coverage.
struct Glyph {
    int code = 0;
    int width = 0;               // the record's width
    int inkLeft = 0, inkTop = 0; // bitmap placement inside the cell
    int bw = 0, bh = 0;
    std::vector<uint8_t> coverage;
    int x = 0, y = 0; // cell position in the atlas
};

// Writes the float's bits least significant byte first, so the .nfa is little-endian on any host.
void PutFloat(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Returns the smallest power of two not below v: 300 gives 512, and any v of 1 or less gives 1.
int PowerOfTwo(int v) {
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

} // namespace

int main(int argc, char** argv) {
    const Options o = ParseArgs(argc, argv);
    FT_Library ft;
    FT_Face face;
    if (FT_Init_FreeType(&ft) || FT_New_Face(ft, o.font.c_str(), 0, &face))
        Fail("cannot open " + o.font);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(o.size));
    // FreeType size metrics are 26.6 fixed point, so the shift drops the fraction. The descender
    // is negative, so lineHeight adds its magnitude to the ascender, plus outline room above and
    // below.
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(face->size->metrics.descender >> 6);
    const int lineHeight = ascender - descender + 2 * o.outline;
    if (lineHeight > 255)
        Fail("line height above 255");

    std::vector<Glyph> glyphs;
    for (int code = o.first; code <= o.last; ++code) {
        Glyph g;
        g.code = code;
        const uint32_t u = Cp1251ToUnicode(code);
        // A code with no Unicode mapping, no glyph in the face or a failed load keeps width 0. It
        // then takes no atlas space beyond its gap.
        if (u != 0 && FT_Get_Char_Index(face, u) != 0 && !FT_Load_Char(face, u, FT_LOAD_RENDER)) {
            const FT_GlyphSlot s = face->glyph;
            // Adding 32, which is half of 64, rounds the 26.6 advance to the nearest pixel: an
            // advance of 600 gives 632 >> 6 = 9 px. The pad is added after rounding. The outline
            // does not widen the record.
            g.width = static_cast<int>((s->advance.x + 32) >> 6) + o.pad;
            g.inkLeft = o.outline + s->bitmap_left;
            // bitmap_top is the distance from the baseline up to the bitmap's top row, so ascender
            // - bitmap_top places that row below the cell top. The outline offset shifts ink right
            // and down to leave room for the dilation.
            g.inkTop = o.outline + ascender - s->bitmap_top;
            g.bw = static_cast<int>(s->bitmap.width);
            g.bh = static_cast<int>(s->bitmap.rows);
            g.coverage.resize(size_t(g.bw) * g.bh);
            for (int y = 0; y < g.bh; ++y)
                std::memcpy(&g.coverage[size_t(y) * g.bw], s->bitmap.buffer + y * s->bitmap.pitch,
                            size_t(g.bw));
        }
        // This override applies even when the font has no space glyph. The pad is not added to it.
        if (code == 32 && o.space >= 0)
            g.width = o.space;
        // The record stores width in one byte.
        g.width = std::min(g.width, 255);
        glyphs.push_back(std::move(g));
    }

    // Cells in rows, 2 px apart so nearest sampling never reaches a neighbour.
    const int atlasWidth = 512, gap = 2;
    int x = gap, y = gap;
    for (Glyph& g : glyphs) {
        // Starts a new row when the cell plus its trailing gap would pass the right edge. Rows are
        // lineHeight + gap apart.
        if (x + g.width + gap > atlasWidth) {
            x = gap;
            y += lineHeight + gap;
        }
        g.x = x;
        g.y = y;
        x += g.width + gap;
    }
    // The height covers the last row and a bottom gap, rounded up to a power of two. The width of
    // 512 already is one.
    const int atlasHeight = PowerOfTwo(y + lineHeight + gap);

    // Coverage of the glyphs and of their outline, then white over black.
    std::vector<uint8_t> ink(size_t(atlasWidth) * atlasHeight, 0);
    for (const Glyph& g : glyphs)
        for (int by = 0; by < g.bh; ++by)
            for (int bx = 0; bx < g.bw; ++bx) {
                const int cx = g.inkLeft + bx, cy = g.inkTop + by;
                // Ink outside the record's width or the line height is clipped, so a glyph never
                // writes into a neighbouring cell.
                if (cx < 0 || cx >= g.width || cy < 0 || cy >= lineHeight)
                    continue;
                ink[size_t(g.y + cy) * atlasWidth + g.x + cx] = g.coverage[size_t(by) * g.bw + bx];
            }
    std::vector<uint8_t> outline(ink.size(), 0);
    // The outline is a dilation: each cell pixel takes the largest ink value within a disc of
    // radius outline, read only from the same cell. The +1 widens the disc slightly, so radius 1
    // takes in the diagonals (1 + 1 <= 2).
    if (o.outline > 0)
        for (const Glyph& g : glyphs)
            for (int cy = 0; cy < lineHeight; ++cy)
                for (int cx = 0; cx < g.width; ++cx) {
                    uint8_t best = 0;
                    for (int dy = -o.outline; dy <= o.outline; ++dy)
                        for (int dx = -o.outline; dx <= o.outline; ++dx) {
                            if (dx * dx + dy * dy > o.outline * o.outline + 1)
                                continue;
                            const int sx = cx + dx, sy = cy + dy;
                            if (sx < 0 || sx >= g.width || sy < 0 || sy >= lineHeight)
                                continue;
                            best = std::max(best, ink[size_t(g.y + sy) * atlasWidth + g.x + sx]);
                        }
                    outline[size_t(g.y + cy) * atlasWidth + g.x + cx] = best;
                }

    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, atlasWidth, atlasHeight);
    // Cairo requires a flush before its pixel data is written directly, and mark_dirty afterwards.
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int py = 0; py < atlasHeight; ++py)
        for (int px = 0; px < atlasWidth; ++px) {
            const int ga = ink[size_t(py) * atlasWidth + px];
            const int oa = outline[size_t(py) * atlasWidth + px];
            // The black outline sits under the glyph: a = ga + oa * (1 - ga). For example, ga 128
            // and oa 255 give 128 + 127 = 255. Premultiplied white at coverage ga has ga in every
            // colour channel.
            const int a = ga + oa * (255 - ga) / 255;
            // ARGB32 pixels are native-endian 32-bit words, so alpha in the top byte is right on
            // any host.
            auto* p = reinterpret_cast<uint32_t*>(pixels + py * stride) + px;
            // premultiplied: white glyph over a black outline
            *p = uint32_t(a) << 24 | uint32_t(ga) << 16 | uint32_t(ga) << 8 | uint32_t(ga);
        }
    cairo_surface_mark_dirty(surface);
    const std::string png = o.out + ".png";
    if (cairo_surface_write_to_png(surface, png.c_str()) != CAIRO_STATUS_SUCCESS)
        Fail("cannot write " + png);
    cairo_surface_destroy(surface);

    std::vector<uint8_t> nfa;
    // The header is count, first, last and line height, one byte each. Each glyph then gets 20
    // bytes: left, top, right and bottom as fractions of the atlas size, then the width byte and
    // three zero bytes.
    nfa.push_back(static_cast<uint8_t>(glyphs.size()));
    nfa.push_back(static_cast<uint8_t>(o.first));
    nfa.push_back(static_cast<uint8_t>(o.last));
    nfa.push_back(static_cast<uint8_t>(lineHeight));
    for (const Glyph& g : glyphs) {
        PutFloat(nfa, float(g.x) / atlasWidth);
        PutFloat(nfa, float(g.y) / atlasHeight);
        PutFloat(nfa, float(g.x + g.width) / atlasWidth);
        PutFloat(nfa, float(g.y + lineHeight) / atlasHeight);
        nfa.push_back(static_cast<uint8_t>(g.width));
        nfa.insert(nfa.end(), 3, 0);
    }
    const std::string name = o.out + ".nfa";
    FILE* f = std::fopen(name.c_str(), "wb");
    // A failure to open, write fully or close the file stops with an error.
    if (!f || std::fwrite(nfa.data(), 1, nfa.size(), f) != nfa.size() || std::fclose(f) != 0)
        Fail("cannot write " + name);
    FT_Done_Face(face);
    FT_Done_FreeType(ft);
    return 0;
}
