// Small image files built in memory, and the engine log of a test.
#pragma once

#include <cstdio> // before jpeglib.h, which uses FILE

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "log_capture.h"
#include "temp_dir.h"

namespace fixtures {

inline std::vector<uint8_t> Png(int w, int h, int colorType, const std::vector<uint8_t>& rows,
                                int bitDepth = 8, int interlace = PNG_INTERLACE_NONE,
                                void (*extra)(png_structp, png_infop) = nullptr) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, png_size_t n) {
            auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), d, d + n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), bitDepth,
                 colorType, interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (extra)
        extra(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color pal[2] = {{255, 0, 0}, {0, 0, 255}};
        png_set_PLTE(png, info, pal, 2);
    }
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    const size_t stride = rows.size() / static_cast<size_t>(h);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y)
            png_write_row(png,
                          const_cast<png_bytep>(rows.data() + static_cast<size_t>(y) * stride));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// px compressed with libjpeg's defaults, then what `tune` changes of them.
template <class Tune>
std::vector<uint8_t> CompressJpeg(int w, int h, int components, const std::vector<uint8_t>& px,
                                  Tune tune) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    tune(c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(px.data() + c.next_scanline * static_cast<size_t>(w) *
                                                            static_cast<size_t>(components));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> out(mem, mem + size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

inline std::vector<uint8_t> Jpeg(int w, int h, int components, const std::vector<uint8_t>& px,
                                 int quality = 95, bool progressive = false) {
    return CompressJpeg(w, h, components, px, [&](jpeg_compress_struct& c) {
        jpeg_set_quality(&c, quality, TRUE);
        if (progressive)
            jpeg_simple_progression(&c);
    });
}

// --- Hostile headers: small files that declare images far larger than their
// bytes could fill. Each is otherwise well formed, so a reader that trusts
// the header goes on to allocate for it.

inline void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A 1x1 RGBA PNG whose header says 16384 x 16384 (the header's CRC fixed).
inline std::vector<uint8_t> HugePng() {
    std::vector<uint8_t> png = Png(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, {1, 2, 3, 4});
    PutBe32(png, 16, 16384);
    PutBe32(png, 20, 16384);
    PutBe32(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

// An 8x8 grey JPEG whose frame header says 16384 x 16384.
inline std::vector<uint8_t> HugeJpeg() {
    std::vector<uint8_t> jpeg = Jpeg(8, 8, 1, std::vector<uint8_t>(64, 128));
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = jpeg[i + 7] = 0x40; // height and width 0x4000
            jpeg[i + 6] = jpeg[i + 8] = 0x00;
            break;
        }
    return jpeg;
}

// A GIF whose one frame says 16384 x 16384, with a single LZW block.
inline std::vector<uint8_t> HugeGif() {
    return {'G',  'I',  'F',  '8',  '9', 'a', 0x00, 0x40, 0x00, 0x40, 0x80, 0,
            0,    0,    0,    0,    255, 255, 255,  0x2C, 0,    0,    0,    0,
            0x00, 0x40, 0x00, 0x40, 0,   2,   2,    0x0C, 0x0A, 0,    0x3B};
}

// A TGA of 65535 x 2000 grey pixels, run-length coded, whose 2 MB of run
// packets could fill all of them.
inline std::vector<uint8_t> HugeTga() {
    std::vector<uint8_t> tga = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xD0, 0x07, 8, 0};
    for (int i = 0; i < (1 << 20); ++i) {
        tga.push_back(0xFF);
        tga.push_back(100);
    }
    return tga;
}

// A TGA header of width 0 and height 2, and nothing else.
inline std::vector<uint8_t> EmptyTga() {
    return {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 24, 0};
}

// A bitmap: 14-byte file header, 40-byte info header, palette (B, G, R, 0
// per entry), then the pixel data as given.
inline std::vector<uint8_t> Bmp(int32_t w, int32_t h, uint16_t bpp, uint32_t compression,
                                const std::vector<uint8_t>& paletteBgr0,
                                const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b(54, 0);
    auto le = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    const uint32_t offset = 54 + static_cast<uint32_t>(paletteBgr0.size());
    b[0] = 'B';
    b[1] = 'M';
    le(2, offset + static_cast<uint32_t>(data.size()), 4);
    le(10, offset, 4);
    le(14, 40, 4);
    le(18, static_cast<uint32_t>(w), 4);
    le(22, static_cast<uint32_t>(h), 4);
    le(26, 1, 2);
    le(28, bpp, 2);
    le(30, compression, 4);
    le(34, static_cast<uint32_t>(data.size()), 4);
    le(46, static_cast<uint32_t>(paletteBgr0.size() / 4), 4);
    b.insert(b.end(), paletteBgr0.begin(), paletteBgr0.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A run-length (RLE8) bitmap of 16384 x 16384 whose data is one run and the
// end of the bitmap.
inline std::vector<uint8_t> HugeBmpRle() {
    return Bmp(16384, 16384, 8, 1, {0, 0, 0, 0, 255, 255, 255, 0}, {255, 1, 0, 1});
}

// A DDS file: the header's sizes, level count, four-character code and cube
// flag, then dataBytes of block data.
inline std::vector<uint8_t> Dds(uint32_t w, uint32_t h, uint32_t mips, const char* fourCC,
                                bool cube, size_t dataBytes) {
    std::vector<uint8_t> b(128, 0);
    std::memcpy(&b[0], "DDS ", 4);
    std::memcpy(&b[4 + 8], &h, 4);
    std::memcpy(&b[4 + 12], &w, 4);
    std::memcpy(&b[4 + 24], &mips, 4);
    std::memcpy(&b[4 + 80], fourCC, 4);
    const uint32_t caps2 = cube ? 0xFE00 : 0;
    std::memcpy(&b[4 + 108], &caps2, 4);
    b.resize(128 + dataBytes, 0x55);
    return b;
}

// A DXT5 DDS header of 16384 x 16384 with one block of data.
inline std::vector<uint8_t> HugeDds() {
    return Dds(16384, 16384, 1, "DXT5", false, 16);
}

// --- Files whose headers claim more than their coded data holds: padding
// where no pixels are coded, or coded data that ends early. A reader that
// bounds its work by the whole file's size goes on to allocate for them.

// Where the two bytes of a marker (0xFF, code) first stand, or npos.
inline size_t FindMarker(const std::vector<uint8_t>& jpeg, uint8_t code) {
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == code)
            return i;
    return std::string::npos;
}

// Sets the sides in a JPEG's frame header (frame marker `sof`).
inline void SetJpegSides(std::vector<uint8_t>& jpeg, uint8_t sof, uint16_t w, uint16_t h) {
    const size_t at = FindMarker(jpeg, sof);
    jpeg[at + 5] = static_cast<uint8_t>(h >> 8);
    jpeg[at + 6] = static_cast<uint8_t>(h);
    jpeg[at + 7] = static_cast<uint8_t>(w >> 8);
    jpeg[at + 8] = static_cast<uint8_t>(w);
}

// Comment segments holding `bytes` bytes in all.
inline std::vector<uint8_t> JpegComments(size_t bytes) {
    std::vector<uint8_t> out;
    while (bytes > 0) {
        const size_t n = std::min<size_t>(bytes, 65533);
        out.insert(out.end(),
                   {0xFF, 0xFE, static_cast<uint8_t>((n + 2) >> 8), static_cast<uint8_t>(n + 2)});
        out.insert(out.end(), n, 'c');
        bytes -= n;
    }
    return out;
}

// A JPEG's bytes up to its scan header, `padding` bytes of comments, the
// scan header, then `scan` as its coded data and the end-of-image marker.
inline std::vector<uint8_t> WithScan(const std::vector<uint8_t>& jpeg, size_t padding,
                                     const std::vector<uint8_t>& scan) {
    const size_t sos = FindMarker(jpeg, 0xDA);
    const size_t header = 2 + ((size_t{jpeg[sos + 2]} << 8) | jpeg[sos + 3]);
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(sos));
    const std::vector<uint8_t> comments = JpegComments(padding);
    out.insert(out.end(), comments.begin(), comments.end());
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(sos),
               jpeg.begin() + static_cast<std::ptrdiff_t>(sos + header));
    out.insert(out.end(), scan.begin(), scan.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// A grey JPEG of w x h whose frame says 16384 x 16384, `padding` bytes of
// comments before its scan, and not one coded byte in the scan.
inline std::vector<uint8_t> PaddedJpegEmptyScan(size_t padding) {
    std::vector<uint8_t> jpeg = Jpeg(8, 8, 1, std::vector<uint8_t>(64, 128));
    SetJpegSides(jpeg, 0xC0, 16384, 16384);
    return WithScan(jpeg, padding, {});
}

// A grey 16384 x 16384 JPEG whose scan is `bytes` zero bytes: enough bits
// for every block, but with the standard tables they code every block's 63
// coefficients at 3 bits each, so the data ends early.
inline std::vector<uint8_t> JpegScanOfZeros(size_t bytes) {
    std::vector<uint8_t> jpeg = Jpeg(8, 8, 1, std::vector<uint8_t>(64, 128));
    SetJpegSides(jpeg, 0xC0, 16384, 16384);
    return WithScan(jpeg, 0, std::vector<uint8_t>(bytes, 0));
}

// A progressive grey JPEG of w x h whose one scan codes the DC coefficients
// alone (each 8x8 block one flat shade), with Huffman tables made for it: a
// flat picture costs one bit a block.
inline std::vector<uint8_t> DcOnlyJpeg(int w, int h, const std::vector<uint8_t>& grey) {
    jpeg_scan_info dc{};
    dc.comps_in_scan = 1;
    dc.component_index[0] = 0;
    return CompressJpeg(w, h, 1, grey, [&](jpeg_compress_struct& c) {
        c.scan_info = &dc;
        c.num_scans = 1;
        c.optimize_coding = TRUE;
    });
}

// A GIF whose frame says 16384 x 16384, after `padding` bytes of comment
// extensions; its image data is the two bytes of HugeGif.
inline std::vector<uint8_t> CommentPaddedGif(size_t padding) {
    std::vector<uint8_t> gif = HugeGif();
    std::vector<uint8_t> comments = {0x21, 0xFE};
    while (padding > 0) {
        const size_t n = std::min<size_t>(padding, 255);
        comments.push_back(static_cast<uint8_t>(n));
        comments.insert(comments.end(), n, 'c');
        padding -= n;
    }
    comments.push_back(0);
    gif.insert(gif.begin() + 19, comments.begin(), comments.end()); // after the colour table
    return gif;
}

// A GIF of one flat colour, w x h, from giflib's encoder: LZW at its most
// compact (strings growing to the table's size, then a clear code).
inline std::vector<uint8_t> FlatGif(int w, int h) {
    std::vector<uint8_t> out;
    int err = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* d, int n) {
            auto* o = static_cast<std::vector<uint8_t>*>(g->UserData);
            o->insert(o->end(), d, d + n);
            return n;
        },
        &err);
    GifColorType colours[2] = {{0, 0, 0}, {40, 160, 90}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    EGifPutScreenDesc(gif, w, h, 1, 0, map);
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(w), 1);
    for (int y = 0; y < h; ++y)
        EGifPutLine(gif, line.data(), w);
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return out;
}

// A run-length true-colour TGA of w x h whose data is `bytes` bytes of
// packets: runs of 128 pixels, or raw packets of 128 pixels.
inline std::vector<uint8_t> RunLengthTga(uint16_t w, uint16_t h, uint8_t depth, size_t bytes,
                                         bool raw) {
    std::vector<uint8_t> tga = {0,
                                0,
                                10,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                static_cast<uint8_t>(w),
                                static_cast<uint8_t>(w >> 8),
                                static_cast<uint8_t>(h),
                                static_cast<uint8_t>(h >> 8),
                                depth,
                                0};
    const size_t value = depth / 8, packet = 1 + (raw ? 128 : 1) * value;
    const size_t header = tga.size();
    tga.resize(header + bytes / packet * packet);
    for (size_t i = 0; i + packet <= bytes; i += packet) {
        tga[header + i] = raw ? 0x7F : 0xFF;
        std::memset(&tga[header + i + 1], static_cast<int>(i / packet % 251), packet - 1);
    }
    return tga;
}

// A 1x1 RGBA PNG whose header says 16384 x 16384, with a text chunk of
// `padding` bytes before its image data.
inline std::vector<uint8_t> TextPaddedPng(size_t padding) {
    std::vector<uint8_t> png = HugePng();
    std::vector<uint8_t> chunk(8, 0);
    PutBe32(chunk, 0, static_cast<uint32_t>(padding));
    std::memcpy(&chunk[4], "tEXt", 4);
    static const char kKey[] = "Comment";
    chunk.insert(chunk.end(), kKey, kKey + sizeof kKey);
    chunk.resize(8 + padding, 't');
    chunk.resize(chunk.size() + 4);
    PutBe32(chunk, 8 + padding,
            static_cast<uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(4 + padding))));
    png.insert(png.begin() + 33, chunk.begin(), chunk.end()); // after the header chunk
    return png;
}

// The engine log of a test: emptied when the fixture starts.
struct LogCapture {
    LogCapture() { testlog::Clear(); }
    std::string Text() const { return testlog::Raw(); }
    void Clear() const { testlog::Clear(); }
};

} // namespace fixtures
