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

// --- PNG files written chunk by chunk, with image data that libpng's writer
// would not make: data that breaks, ends or runs out before the image does.

inline void PutChunk(std::vector<uint8_t>& png, const char* type, const uint8_t* data, size_t n) {
    const size_t at = png.size();
    png.resize(at + 8);
    PutBe32(png, at, static_cast<uint32_t>(n));
    std::memcpy(&png[at + 4], type, 4);
    png.insert(png.end(), data, data + n);
    png.resize(png.size() + 4);
    PutBe32(png, png.size() - 4,
            static_cast<uint32_t>(crc32(0, &png[at + 4], static_cast<uInt>(4 + n))));
}

// An 8-bit RGB PNG of w x h whose IDAT chunks hold `data`, cut into chunks
// of at most `chunk` bytes.
inline std::vector<uint8_t> PngWithImageData(uint32_t w, uint32_t h, bool interlaced,
                                             const std::vector<uint8_t>& data,
                                             size_t chunk = 8192) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header(13, 0);
    PutBe32(header, 0, w);
    PutBe32(header, 4, h);
    header[8] = 8;
    header[9] = PNG_COLOR_TYPE_RGB;
    header[12] = interlaced ? 1 : 0;
    PutChunk(png, "IHDR", header.data(), header.size());
    size_t at = 0;
    do {
        const size_t n = std::min(chunk, data.size() - at);
        PutChunk(png, "IDAT", data.data() + at, n);
        at += n;
    } while (at < data.size());
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}

// Where each pass of an interlaced image starts and how far it steps,
// across and down.
struct Adam7Pass {
    uint32_t x0, dx, y0, dy;
};
inline constexpr Adam7Pass kAdam7[7] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                        {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};

// What the IDAT data of an 8-bit RGB image inflates to: each row behind a
// filter type of 0 (none), pass by pass when interlaced. `rgb` is the
// picture, top row first.
inline std::vector<uint8_t> FilteredRows(uint32_t w, uint32_t h, bool interlaced,
                                         const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> out;
    const Adam7Pass whole[] = {{0, 1, 0, 1}};
    for (const Adam7Pass& p : interlaced ? std::vector<Adam7Pass>(kAdam7, kAdam7 + 7)
                                         : std::vector<Adam7Pass>(whole, whole + 1)) {
        if (w <= p.x0 || h <= p.y0)
            continue; // an empty pass has no rows at all
        for (uint32_t y = p.y0; y < h; y += p.dy) {
            out.push_back(0);
            for (uint32_t x = p.x0; x < w; x += p.dx)
                out.insert(out.end(), rgb.begin() + (size_t{y} * w + x) * 3,
                           rgb.begin() + (size_t{y} * w + x) * 3 + 3);
        }
    }
    return out;
}

// The bytes FilteredRows gives for an interlaced 8-bit RGB image, without
// making them.
inline uint64_t InterlacedRowBytes(uint32_t w, uint32_t h) {
    uint64_t total = 0;
    for (const Adam7Pass& p : kAdam7)
        if (w > p.x0 && h > p.y0)
            total +=
                uint64_t{(h - p.y0 + p.dy - 1) / p.dy} * (1 + 3 * ((w - p.x0 + p.dx - 1) / p.dx));
    return total;
}

// zlib data of `size` zero bytes, but the byte at `at` (when below size)
// holds `value`; deflated at `level` from a small buffer, and closed with
// `flush` (Z_FINISH ends the stream, Z_SYNC_FLUSH leaves it open).
inline std::vector<uint8_t> DeflatedZeros(uint64_t size, int level, int flush,
                                          uint64_t at = UINT64_MAX, uint8_t value = 0) {
    z_stream z{};
    deflateInit(&z, level);
    std::vector<uint8_t> out;
    std::vector<uint8_t> zeros(1 << 16, 0), buf(1 << 16);
    auto feed = [&](const uint8_t* in, uint64_t n, int mode) {
        do {
            const uInt take = static_cast<uInt>(std::min<uint64_t>(n, zeros.size()));
            z.next_in = const_cast<Bytef*>(in);
            z.avail_in = take;
            n -= take;
            const int step = n == 0 ? mode : Z_NO_FLUSH;
            do {
                z.next_out = buf.data();
                z.avail_out = static_cast<uInt>(buf.size());
                deflate(&z, step);
                out.insert(out.end(), buf.data(), buf.data() + (buf.size() - z.avail_out));
            } while (z.avail_out == 0);
        } while (n > 0);
    };
    if (at < size) {
        feed(zeros.data(), at, Z_NO_FLUSH);
        feed(&value, 1, Z_NO_FLUSH);
        feed(zeros.data(), size - at - 1, flush);
    } else {
        feed(zeros.data(), size, flush);
    }
    deflateEnd(&z);
    return out;
}

// The most bytes deflate can turn one compressed byte into.
constexpr uint64_t kDeflateBestRatio = 1032;

// An interlaced 8-bit RGB PNG of side x side whose image data gives a few
// rows of the first pass and then breaks: a block type deflate does not
// have (Breaks), the end of the stream and zeros behind it (Ends), or more
// rows stored uncompressed until the data runs out (RunsOut). Its IDAT
// chunks hold as many bytes as deflate needs at best for the whole image.
enum class ImageDataFault { Breaks, Ends, RunsOut };
inline std::vector<uint8_t> BrokenInterlacedPng(uint32_t side, ImageDataFault fault) {
    const uint64_t firstPassRow = 1 + 3 * uint64_t{(side + 7) / 8};
    const size_t needed = static_cast<size_t>(
        (uint64_t{side} * (1 + 3 * uint64_t{side}) + kDeflateBestRatio - 1) / kDeflateBestRatio);
    std::vector<uint8_t> data;
    switch (fault) {
    case ImageDataFault::Breaks:
        data = DeflatedZeros(4 * firstPassRow, 9, Z_SYNC_FLUSH);
        data.resize(std::max(needed, data.size()), 0xFF); // final block of type 3
        break;
    case ImageDataFault::Ends:
        data = DeflatedZeros(4 * firstPassRow, 9, Z_FINISH);
        data.resize(std::max(needed, data.size()), 0);
        break;
    case ImageDataFault::RunsOut:
        data = DeflatedZeros(needed, 0, Z_SYNC_FLUSH);
        break;
    }
    return PngWithImageData(side, side, true, data);
}

// An interlaced 8-bit RGB PNG of side x side black pixels, its image data
// whole, then spoilt where libpng finds out last: the CRC of its last IDAT
// chunk, or the filter type of its last row (5, which no filter has).
enum class WholeDataDamage { LastChunkCrc, LastRowFilter };
inline std::vector<uint8_t> DamagedInterlacedPng(uint32_t side, WholeDataDamage damage) {
    const uint64_t total = InterlacedRowBytes(side, side);
    if (damage == WholeDataDamage::LastRowFilter)
        return PngWithImageData(side, side, true,
                                DeflatedZeros(total, 9, Z_FINISH, total - (1 + 3 * side), 5));
    std::vector<uint8_t> png =
        PngWithImageData(side, side, true, DeflatedZeros(total, 9, Z_FINISH));
    png[png.size() - 12 - 1] ^= 1; // the last byte of the CRC before IEND
    return png;
}

// The engine log of a test: emptied when the fixture starts.
struct LogCapture {
    LogCapture() { testlog::Clear(); }
    std::string Text() const { return testlog::Raw(); }
    void Clear() const { testlog::Clear(); }
};

} // namespace fixtures
