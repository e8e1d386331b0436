// Generates the engine library's built-in resources and writes them as a C++
// source of byte arrays:
//   TEXDEFAULT  - a 64x64 greyscale JPEG, flat mid grey
//   FONTCONSOLE - a 256x256 RGBA PNG, 16x16 cells of 16x16 pixels, characters
//                 0..255 in code order of the library's code page, white
//                 glyphs whose alpha is the coverage, drawn in the left half of
//                 each cell because the console advances 8 pixels per
//                 character.
//
//   ravenquill_res OUT.cpp FONT.ttf [OUT_DIR_FOR_PICTURES [CODE_PAGE]]
// The code page is 1251 unless given.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "codepage.h"

namespace {

std::vector<uint8_t> MakeDefaultJpeg() {
    constexpr int kSize = 64;
    std::vector<uint8_t> grey(kSize * kSize, 128);
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    jpeg_mem_dest(&c, &mem, &memSize);
    c.image_width = kSize;
    c.image_height = kSize;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = grey.data() + c.next_scanline * kSize;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> out(mem, mem + memSize);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

bool MakeFontSheet(const char* fontPath, uint16_t codePage, std::vector<uint8_t>& rgba) {
    constexpr int kCell = 16, kSheet = 256;
    rgba.assign(kSheet * kSheet * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    FT_Library lib;
    if (FT_Init_FreeType(&lib))
        return false;
    FT_Face face;
    if (FT_New_Face(lib, fontPath, 0, &face)) {
        FT_Done_FreeType(lib);
        return false;
    }
    // 13 pixels to the em keeps a monospace advance near 8 pixels.
    FT_Set_Pixel_Sizes(face, 0, 13);
    const int baseline = 12;
    for (int code = 32; code < 256; ++code) {
        // Control codes and codes without a character stay empty.
        const uint32_t ch = win::CodePageToUnicode(codePage, static_cast<uint8_t>(code));
        if (ch < 32 || (ch >= 127 && ch < 160))
            continue;
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT))
            continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int cx = (code % 16) * kCell, cy = (code / 16) * kCell;
        for (unsigned r = 0; r < bm.rows; ++r) {
            const int y = baseline - face->glyph->bitmap_top + static_cast<int>(r);
            if (y < 0 || y >= kCell)
                continue;
            for (unsigned col = 0; col < bm.width; ++col) {
                const int x = face->glyph->bitmap_left + static_cast<int>(col);
                if (x < 0 || x >= kCell)
                    continue;
                uint8_t a = bm.buffer[r * static_cast<unsigned>(bm.pitch) + col];
                rgba[((cy + y) * kSheet + cx + x) * 4 + 3] = a;
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return true;
}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void PngFlush(png_structp) {}

std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba, int w, int h) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + static_cast<size_t>(y) * w * 4));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

void EmitArray(std::string& src, const char* ident, const std::vector<uint8_t>& bytes) {
    src += "alignas(16) const unsigned char ";
    src += ident;
    src += "[] = {";
    char buf[8];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 20 == 0)
            src += "\n   ";
        std::snprintf(buf, sizeof buf, " %u,", bytes[i]);
        src += buf;
    }
    src += "\n};\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: ravenquill_res OUT.cpp FONT.ttf [PICTURE_DIR [CODE_PAGE]]\n");
        return 2;
    }
    const uint16_t codePage = argc > 4 ? static_cast<uint16_t>(std::atoi(argv[4])) : 1251;
    if (!win::IsKnownCodePage(codePage)) {
        std::fprintf(stderr, "ravenquill_res: no table for code page %s\n", argv[4]);
        return 2;
    }
    std::vector<uint8_t> jpeg = MakeDefaultJpeg();
    std::vector<uint8_t> sheet;
    if (!MakeFontSheet(argv[2], codePage, sheet)) {
        std::fprintf(stderr, "ravenquill_res: cannot read font %s\n", argv[2]);
        return 1;
    }
    std::vector<uint8_t> png = EncodePng(sheet, 256, 256);
    if (jpeg.empty() || png.empty()) {
        std::fprintf(stderr, "ravenquill_res: encoding failed\n");
        return 1;
    }
    if (argc > 3) {
        std::ofstream(std::string(argv[3]) + "/TEXDEFAULT.jpg", std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()),
                   static_cast<std::streamsize>(jpeg.size()));
        std::ofstream(std::string(argv[3]) + "/FONTCONSOLE.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
    }
    std::string src =
        "// Generated by ravenquill_res; do not edit.\n"
        "#include \"rqResources.h\"\n\n#include <cstring>\n\nnamespace rq {\nnamespace {\n";
    EmitArray(src, "kTexDefault", jpeg);
    EmitArray(src, "kFontConsole", png);
    src += "}  // namespace\n\n"
           "bool FindResource(const char* name, const uint8_t** data, size_t* size) {\n"
           "    if (!name) return false;\n"
           "    if (std::strcmp(name, \"TEXDEFAULT\") == 0) {\n"
           "        *data = kTexDefault;\n        *size = sizeof kTexDefault;\n        return "
           "true;\n    }\n"
           "    if (std::strcmp(name, \"FONTCONSOLE\") == 0) {\n"
           "        *data = kFontConsole;\n        *size = sizeof kFontConsole;\n        return "
           "true;\n    }\n"
           "    return false;\n}\n\n}  // namespace rq\n";
    std::string tmp = std::string(argv[1]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << src;
        if (!out)
            return 1;
    }
    return std::rename(tmp.c_str(), argv[1]) == 0 ? 0 : 1;
}
