#include "rqTextures.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h> // after jpeglib.h
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "TARGA.h"
#include "regular_file.h"
#include "rqEngine.h"
#include "rqFiles.h"
#include "rqGLFunc.h"
#include "rqPack.h"
#include "rqResources.h"
#include "rqUtils.h"

namespace rq {
namespace {

struct TextureList {
    rqTexture* head = nullptr;
    rqTexture* tail = nullptr;
    uint32_t count = 0;
};

struct Settings {
    uint8_t filter = 0;
    uint8_t anisotropy = 0;
    bool compress = false;
};

TextureList g_list;
Settings g_settings;
rqTexture* g_default = nullptr;

const char kQuote = '"';

std::string Quoted(const std::string& s) {
    return kQuote + s + kQuote;
}

rqTexture* Register(uint32_t glName, const std::string& name, uint32_t w, uint32_t h) {
    auto* t = new rqTexture{};
    t->glName = glName;
    t->name = new char[name.size() + 1];
    std::memcpy(t->name, name.c_str(), name.size() + 1);
    t->width = static_cast<uint16_t>(w);
    t->height = static_cast<uint16_t>(h);
    t->prev = g_list.tail;
    if (g_list.tail)
        g_list.tail->next = t;
    else
        g_list.head = t;
    g_list.tail = t;
    ++g_list.count;
    return t;
}

void Unlink(rqTexture* t) {
    if (t->prev)
        t->prev->next = t->next;
    else
        g_list.head = t->next;
    if (t->next)
        t->next->prev = t->prev;
    else
        g_list.tail = t->prev;
    --g_list.count;
}

void FreeRecord(rqTexture* t) {
    gl::ForgetTexture(t);
    delete[] t->name;
    delete t;
}

// The name of a texture made without one: "tex" + its GL name, logged.
rqTexture* RegisterUnnamed(uint32_t glName, uint32_t w, uint32_t h) {
    std::string name = "tex" + std::to_string(glName);
    rqTexture* t = Register(glName, name, w, h);
    LogF(LogStep, "Texture: Create - \"%s\" Size(%ux%u)", name.c_str(), w, h);
    return t;
}

// --- GL side -------------------------------------------------------------

void SetFilters(GLenum target, bool mipmaps, uint8_t filter, uint8_t anisotropy) {
    GLint minF = 0, magF = 0;
    float aniso = 0;
    if (mipmaps) {
        switch (filter) {
        case 0:
            minF = GL_NEAREST_MIPMAP_NEAREST;
            magF = GL_NEAREST;
            aniso = 1;
            break;
        case 1:
            minF = GL_LINEAR_MIPMAP_NEAREST;
            magF = GL_LINEAR;
            aniso = 1;
            break;
        case 2:
            minF = GL_LINEAR_MIPMAP_LINEAR;
            magF = GL_LINEAR;
            aniso = 1;
            break;
        case 3:
            minF = GL_LINEAR_MIPMAP_LINEAR;
            magF = GL_LINEAR;
            aniso = static_cast<float>(std::min<int32_t>(anisotropy, MaxAnisotropy()));
            break;
        default:
            return;
        }
    } else {
        switch (filter) {
        case 0:
            minF = magF = GL_NEAREST;
            break;
        case 1:
        case 2:
        case 3:
            minF = magF = GL_LINEAR;
            break;
        default:
            return;
        }
    }
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minF);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magF);
    // Without the extension the driver maximum reads 0: nothing to set.
    if (aniso > 0 && MaxAnisotropy() > 0)
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::max(1.0f, aniso));
}

void SetWrap(GLenum target, bool clamp) {
    const GLint wrap = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
}

uint32_t GLUpload(const Image& img, bool mipmaps, bool clamp, uint8_t filter, uint8_t aniso) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    SetWrap(GL_TEXTURE_2D, clamp);
    SetFilters(GL_TEXTURE_2D, mipmaps, filter, aniso);
    const auto w = static_cast<GLsizei>(img.width), h = static_cast<GLsizei>(img.height);
    if (mipmaps)
        gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(img.internalFormat), w, h, img.format,
                          GL_UNSIGNED_BYTE, img.pixels.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(img.internalFormat), w, h, 0, img.format,
                     GL_UNSIGNED_BYTE, img.pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

uint32_t GLUploadDds(const DdsImage& dds, bool clamp, uint8_t filter, uint8_t aniso) {
    auto compressed = gl::CompressedTexImage2D();
    if (!compressed)
        return 0;
    const GLenum target = dds.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(target, id);
    for (const DdsLevel& l : dds.images) {
        const GLenum faceTarget =
            dds.cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + l.face : GL_TEXTURE_2D;
        compressed(faceTarget, static_cast<GLint>(l.level), dds.format,
                   static_cast<GLsizei>(l.width), static_cast<GLsizei>(l.height), 0,
                   static_cast<GLsizei>(l.size), l.data);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (dds.levels > 1) {
        glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(dds.levels - 1));
    }
    SetWrap(target, clamp);
    SetFilters(target, false, filter, aniso);
    glBindTexture(target, 0);
    return id;
}

void GLDestroy(uint32_t glName) {
    GLuint id = glName;
    glDeleteTextures(1, &id);
}

// --- Upload through the backend ---------------------------------------------

rqTexture* Upload(Image& img, bool mipmaps, bool clamp, const std::string* name) {
    if (img.width == 0 || img.height == 0 || img.width > kMaxTextureSide ||
        img.height > kMaxTextureSide)
        return nullptr;
    if (g_settings.compress)
        img.internalFormat = CompressedInternalFormat(img.internalFormat);
    uint32_t id = Backend().upload(img, mipmaps, clamp, g_settings.filter, g_settings.anisotropy);
    if (name)
        return Register(id, *name, img.width, img.height);
    return RegisterUnnamed(id, img.width, img.height);
}

// --- Readers ------------------------------------------------------------------

// The one libjpeg error handler of the library: errors jump back to the
// caller's setjmp, and so do the warnings that the data ended early (libjpeg
// would fill the rest of the image with grey and call it a success); other
// warnings are dropped.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void OnJpegError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void OnJpegEmit(j_common_ptr cinfo, int level) {
    const int code = cinfo->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
        OnJpegError(cinfo);
}

jpeg_error_mgr* JpegErrorTrap(JpegError& err) {
    jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegError;
    err.mgr.emit_message = OnJpegEmit;
    return &err.mgr;
}

uint32_t Be16(const uint8_t* p) {
    return (p[0] << 8) | p[1];
}

// Reads a JPEG's markers before libjpeg does, and says whether its
// entropy-coded data can cover every block of its frame. Each scan that codes
// DC coefficients (every scan of a sequential file, the DC scans of a
// progressive one) spends at least one bit on each block of its components;
// comment, application and other segments and bytes between them code
// nothing. So a frame is refused when, for one of its components, no such
// scan holds enough bits, and so is a file whose markers run out before the
// end-of-image marker: its data ended early.
bool JpegDataCoversFrame(const uint8_t* data, size_t size) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    struct Component {
        uint8_t id = 0, h = 0, v = 0;
        uint64_t blocks = 0;
        bool covered = false;
    };
    std::vector<Component> comps;
    size_t i = 2;
    for (;;) {
        // Stray bytes and fill bytes before a marker are skipped, as libjpeg does.
        while (i < size && data[i] != 0xFF)
            ++i;
        while (i < size && data[i] == 0xFF)
            ++i;
        if (i >= size)
            return false;
        const uint8_t marker = data[i++];
        if (marker == 0xD9) // end of image
            break;
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 ||
            (marker >= 0xD0 && marker <= 0xD7))
            continue; // no segment follows
        if (size - i < 2)
            return false;
        const size_t length = Be16(data + i);
        if (length < 2 || length > size - i)
            return false;
        const uint8_t* seg = data + i + 2;
        const size_t segLength = length - 2;
        i += length;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (!comps.empty() || segLength < 6)
                return false;
            const uint32_t height = Be16(seg + 1), width = Be16(seg + 3), count = seg[5];
            if (count == 0 || segLength < 6 + 3 * size_t{count})
                return false;
            uint32_t hMax = 0, vMax = 0;
            for (uint32_t k = 0; k < count; ++k) {
                Component c;
                c.id = seg[6 + 3 * k];
                c.h = seg[7 + 3 * k] >> 4;
                c.v = seg[7 + 3 * k] & 15;
                if (c.h == 0 || c.v == 0)
                    return false;
                hMax = std::max<uint32_t>(hMax, c.h);
                vMax = std::max<uint32_t>(vMax, c.v);
                comps.push_back(c);
            }
            for (Component& c : comps) {
                const uint64_t w = (uint64_t{width} * c.h + hMax - 1) / hMax;
                const uint64_t h = (uint64_t{height} * c.v + vMax - 1) / vMax;
                c.blocks = (w + 7) / 8 * ((h + 7) / 8);
            }
            continue;
        }
        if (marker != 0xDA) // start of scan
            continue;
        if (comps.empty() || segLength < 1 || segLength < 4 + 2 * size_t{seg[0]})
            return false;
        // The entropy-coded bytes run to the next marker other than a
        // restart; a stuffed 0xFF 0x00 is one byte of data.
        uint64_t bytes = 0;
        while (i < size) {
            if (data[i] != 0xFF) {
                ++bytes;
                ++i;
            } else if (i + 1 < size && data[i + 1] == 0x00) {
                ++bytes;
                i += 2;
            } else if (i + 1 < size && data[i + 1] >= 0xD0 && data[i + 1] <= 0xD7) {
                i += 2;
            } else {
                break;
            }
        }
        const uint32_t scanComponents = seg[0];
        const uint8_t ss = seg[1 + 2 * scanComponents];
        if (ss != 0)
            continue; // AC coefficients only: may code no block at all
        uint64_t blocks = 0;
        std::vector<Component*> inScan;
        for (uint32_t k = 0; k < scanComponents; ++k)
            for (Component& c : comps)
                if (c.id == seg[1 + 2 * k]) {
                    blocks += c.blocks;
                    inScan.push_back(&c);
                    break;
                }
        if (blocks > bytes * 8)
            return false;
        for (Component* c : inScan)
            c->covered = true;
    }
    return !comps.empty() &&
           std::all_of(comps.begin(), comps.end(), [](const Component& c) { return c.covered; });
}

// Only plain locals here: libjpeg reports errors by longjmp.
bool JpegEncodeInto(const uint8_t* rgb, int width, int height, unsigned char** mem,
                    unsigned long* memSize) {
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = JpegErrorTrap(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, mem, memSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(cinfo.next_scanline) *
                                                      static_cast<size_t>(width) * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Only plain locals here: libjpeg reports errors by longjmp.
bool JpegDecodeInto(const uint8_t* data, size_t size, Image* out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = JpegErrorTrap(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool grey = cinfo.num_components == 1;
    if (!grey && cinfo.jpeg_color_space != JCS_YCbCr && cinfo.jpeg_color_space != JCS_RGB) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > kMaxTextureSide ||
        cinfo.image_height > kMaxTextureSide) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    const size_t stride = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
    const size_t height = cinfo.output_height;
    out->width = cinfo.output_width;
    out->height = cinfo.output_height;
    // The rows are taken as they are decoded: data that ends early is
    // refused having cost only the rows it gave.
    out->pixels.clear();
    out->pixels.reserve(stride * height);
    while (cinfo.output_scanline < height) {
        const size_t first = cinfo.output_scanline;
        const size_t count = std::min<size_t>(4, height - first);
        out->pixels.resize((first + count) * stride);
        JSAMPROW rows[4];
        for (size_t i = 0; i < count; ++i)
            rows[i] = out->pixels.data() + (first + i) * stride;
        jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out->internalFormat = grey ? GL_LUMINANCE8 : GL_RGB8;
    out->format = grey ? GL_LUMINANCE : GL_BGR;
    return true;
}

// Colour key: the top-left pixel's colour is transparent everywhere.
void ApplyColorKey(const uint8_t* rgb, uint32_t w, uint32_t h, Image& out) {
    out.width = w;
    out.height = h;
    out.internalFormat = GL_RGBA;
    out.format = GL_RGBA;
    const size_t n = size_t{w} * h;
    out.pixels.resize(n * 4);
    const uint8_t kr = rgb[0], kg = rgb[1], kb = rgb[2];
    uint8_t* d = out.pixels.data();
    for (size_t i = 0; i < n; ++i, rgb += 3, d += 4) {
        d[0] = rgb[0];
        d[1] = rgb[1];
        d[2] = rgb[2];
        d[3] = (rgb[0] == kr && rgb[1] == kg && rgb[2] == kb) ? 0 : 255;
    }
}

struct GifSource {
    const uint8_t* data;
    size_t size, pos;
};

int GifRead(GifFileType* gif, GifByteType* buf, int len) {
    auto* s = static_cast<GifSource*>(gif->UserData);
    size_t n = std::min(static_cast<size_t>(len < 0 ? 0 : len), s->size - s->pos);
    std::memcpy(buf, s->data + s->pos, n);
    s->pos += n;
    return static_cast<int>(n);
}

struct PngSource {
    const uint8_t* data;
    size_t size, pos;
};

void OnPngRead(png_structp png, png_bytep dst, png_size_t n) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (n > src->size - src->pos)
        png_error(png, "truncated");
    std::memcpy(dst, src->data + src->pos, n);
    src->pos += n;
}

void OnPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Only plain locals here: libpng reports errors by longjmp. Rows come out
// top first as B, G, R (greyscale expanded to three equal bytes), plus the
// alpha byte when asked.
bool PngDecodeInto(const uint8_t* data, size_t size, bool alpha, Image* out) {
    PngSource src{data, size, 0};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnPngError, &OnPngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, &OnPngRead);
    png_set_user_limits(png, kMaxTextureSide, kMaxTextureSide);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const int type = png_get_color_type(png, info);
    if (w == 0 || h == 0 || w > kMaxTextureSide || h > kMaxTextureSide ||
        (type & PNG_COLOR_MASK_PALETTE) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_strip_16(png);
    if (png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if ((type & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t channels = alpha ? 4 : 3;
    const size_t stride = size_t{w} * channels;
    if (png_get_rowbytes(png, info) != stride) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (passes == 1) {
        // Rows are taken as they are decoded: data that ends early is refused
        // having cost only the rows it gave.
        out->pixels.clear();
        out->pixels.reserve(stride * h);
        for (png_uint_32 y = 0; y < h; ++y) {
            out->pixels.resize((size_t{y} + 1) * stride);
            png_read_row(png, out->pixels.data() + size_t{y} * stride, nullptr);
        }
    } else {
        // Each pass of an interlaced image adds to rows of the one before.
        out->pixels.assign(stride * h, 0);
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < h; ++y)
                png_read_row(png, out->pixels.data() + size_t{y} * stride, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    out->width = w;
    out->height = h;
    return true;
}

uint32_t Be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

uint32_t Le16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}
uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The bytes of a PNG's image data chunks (IDAT), as far as the file holds them.
uint64_t PngImageDataBytes(const uint8_t* data, size_t size) {
    uint64_t bytes = 0;
    size_t i = 8;
    while (size - i >= 12) {
        const uint64_t length = Be32(data + i);
        if (length > size - i - 12)
            break;
        if (std::memcmp(data + i + 4, "IDAT", 4) == 0)
            bytes += length;
        i += 12 + static_cast<size_t>(length);
    }
    return bytes;
}

// Whether an interlaced PNG's image data gives every row its header claims.
// It is inflated into a small buffer and thrown away, chunk by chunk through
// the first run of IDAT chunks (as libpng reads them), each chunk's CRC and
// each row's filter type checked on the way, until the seven passes' rows
// are all there; what follows them is left to libpng, which takes extra data
// with a warning. Data that breaks, ends or runs out early is so refused at
// the cost of what it holds.
bool InterlacedRowsPresent(const uint8_t* data, size_t size, uint32_t w, uint32_t h,
                           uint32_t pixelBits) {
    // Where each pass starts and how far it steps, across and down.
    static const uint8_t kAdam7[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                         {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
    // Rows and filtered bytes per row (filter type included) of the passes
    // that hold pixels: an empty pass has no rows at all.
    uint64_t rows[7], rowBytes[7], total = 0;
    int passes = 0;
    for (const auto& p : kAdam7) {
        if (w <= p[0] || h <= p[2])
            continue;
        const uint64_t passW = (w - p[0] + p[1] - 1) / p[1];
        rows[passes] = (h - p[2] + p[3] - 1) / p[3];
        rowBytes[passes] = 1 + (passW * pixelBits + 7) / 8;
        total += rows[passes] * rowBytes[passes];
        ++passes;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    uint8_t out[32768];
    uint64_t produced = 0, nextFilter = 0, rowsLeft = rows[0];
    int pass = 0;
    bool broken = false, inRun = false;
    size_t i = 8;
    while (produced < total && !broken && size - i >= 12) {
        const uint32_t length = Be32(data + i);
        if (length > size - i - 12)
            break;
        const uint8_t* chunk = data + i + 4; // type, then data
        i += 12 + size_t{length};
        if (std::memcmp(chunk, "IDAT", 4) != 0) {
            if (inRun)
                break;
            continue;
        }
        inRun = true;
        if (crc32(0, chunk, 4 + length) != Be32(chunk + 4 + length))
            break;
        z.next_in = const_cast<Bytef*>(chunk + 4);
        z.avail_in = length;
        for (;;) {
            const auto room = static_cast<uInt>(std::min<uint64_t>(sizeof out, total - produced));
            z.next_out = out;
            z.avail_out = room;
            const int r = inflate(&z, Z_NO_FLUSH);
            const uint64_t end = produced + (room - z.avail_out);
            while (nextFilter < end) {
                if (out[nextFilter - produced] > PNG_FILTER_VALUE_PAETH) {
                    broken = true;
                    break;
                }
                nextFilter += rowBytes[pass];
                if (--rowsLeft == 0 && ++pass < passes)
                    rowsLeft = rows[pass];
            }
            produced = end;
            if (broken || produced == total)
                break;
            if (r != Z_OK && r != Z_BUF_ERROR) {
                broken = true; // the stream ended or its data is bad
                break;
            }
            // Out of input: the next chunk goes on, unless the buffer was
            // filled and more may be waiting.
            if (r == Z_BUF_ERROR || (z.avail_in == 0 && z.avail_out > 0))
                break;
        }
    }
    inflateEnd(&z);
    return !broken && produced == total;
}

} // namespace

// ------------------------------------------------------------------------------

uint32_t CompressedInternalFormat(uint32_t f) {
    switch (f) {
    case GL_RGBA:
        return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case GL_LUMINANCE8:
    case GL_RGB8:
        return GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
    case GL_RGBA8:
        return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    default:
        return f;
    }
}

TextureBackend GLBackend() {
    return TextureBackend{&GLUpload, &GLUploadDds, &GLDestroy};
}

TextureBackend& Backend() {
    static TextureBackend backend = GLBackend();
    return backend;
}

bool EncodeJpeg(const uint8_t* rgb, int width, int height, std::vector<uint8_t>& out) {
    out.clear();
    if (!rgb || width <= 0 || height <= 0)
        return false;
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    const bool ok = JpegEncodeInto(rgb, width, height, &mem, &memSize);
    if (ok && mem)
        out.assign(mem, mem + memSize);
    std::free(mem);
    return ok && !out.empty();
}

bool DecodeJpeg(const uint8_t* data, size_t size, Image& out) {
    // Nothing is allocated for a frame its coded data cannot fill.
    if (!JpegDataCoversFrame(data, size))
        return false;
    if (!JpegDecodeInto(data, size, &out)) {
        out.pixels = {};
        return false;
    }
    return true;
}

bool DecodePng(const uint8_t* data, size_t size, const char* fileName, Image& out) {
    // The colour type sits in the IHDR chunk, which must come first.
    if (size < 33 || png_sig_cmp(data, 0, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    const uint8_t colorType = data[25];
    if (colorType != 0 && colorType != 2 && colorType != 4 && colorType != 6) {
        LogF(LogError, "Texture > Color Type \"Palette\" Not Supported: \"%s\"",
             fileName ? fileName : "");
        return false;
    }
    const bool alpha = colorType == 4 || colorType == 6;
    const uint32_t w = Be32(data + 16), h = Be32(data + 20);
    const uint32_t bits = data[24];
    const uint32_t channels = colorType == 0 ? 1 : colorType == 2 ? 3 : colorType == 4 ? 2 : 4;
    if (w == 0 || h == 0 || w > kMaxTextureSide || h > kMaxTextureSide)
        return false;
    // The rows inflate from the image data chunks, and deflate expands at
    // most about 1032:1: a header asking for more than those chunks can hold
    // is refused before its rows are allocated (text and other chunks code
    // no pixels).
    const uint64_t rowBytes = (uint64_t{w} * channels * bits + 7) / 8;
    if (uint64_t{h} * (1 + rowBytes) > PngImageDataBytes(data, size) * kDeflateMaxRatio)
        return false;
    // An interlaced image is allocated whole before its first pass is read:
    // its rows must be there first.
    if (data[28] == PNG_INTERLACE_ADAM7 &&
        !InterlacedRowsPresent(data, size, w, h, channels * bits))
        return false;
    // The stored samples as they are: no gamma correction, and a tRNS chunk
    // does not turn pixels of its colour into anything else.
    if (!PngDecodeInto(data, size, alpha, &out)) {
        out.pixels.clear();
        return false;
    }
    out.internalFormat = alpha ? GL_RGBA8 : GL_RGB8;
    out.format = alpha ? GL_BGRA : GL_BGR;
    return true;
}

namespace {

// The bytes of LZW data in the first frame of a GIF (its data sub-blocks, not
// the extensions, colour tables or anything after it). False when the file
// ends before that frame's data does, or has no frame.
bool GifFirstFrameDataBytes(const uint8_t* data, size_t size, uint64_t& bytes) {
    bytes = 0;
    if (size < 13)
        return false;
    size_t i = 13;
    if (data[10] & 0x80) // global colour table
        i += size_t{3} << ((data[10] & 7) + 1);
    auto skipBlocks = [&](uint64_t* count) {
        for (;;) {
            if (i >= size)
                return false;
            const size_t n = data[i++];
            if (n == 0)
                return true;
            if (n > size - i)
                return false;
            if (count)
                *count += n;
            i += n;
        }
    };
    for (;;) {
        if (i >= size)
            return false;
        const uint8_t kind = data[i++];
        if (kind == 0x21) { // extension: label, then sub-blocks
            if (i++ >= size || !skipBlocks(nullptr))
                return false;
        } else if (kind == 0x2C) { // image: descriptor, local table, code size, sub-blocks
            if (size - i < 9)
                return false;
            const uint8_t flags = data[i + 8];
            i += 9;
            if (flags & 0x80)
                i += size_t{3} << ((flags & 7) + 1);
            if (i++ >= size)
                return false;
            return skipBlocks(&bytes);
        } else {
            return false;
        }
    }
}

// The first frame's colour indices, rows top first (interlaced frames are
// put in order). Only that frame is read: a file may declare any number of
// frames of any size after it.
bool GifFirstFrame(GifFileType* gif, uint64_t dataBytes, std::unique_ptr<uint8_t[]>& indices,
                   uint32_t& w, uint32_t& h, const ColorMapObject*& map) {
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK)
            return false;
        if (type == TERMINATE_RECORD_TYPE)
            return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                return false;
            while (block)
                if (DGifGetExtensionNext(gif, &block) != GIF_OK)
                    return false;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK)
            return false;
        const GifImageDesc& desc = gif->Image;
        if (desc.Width <= 0 || desc.Height <= 0)
            return false;
        w = static_cast<uint32_t>(desc.Width);
        h = static_cast<uint32_t>(desc.Height);
        // A string of the LZW table grows by one pixel per code read while
        // the code width grows with the table, so a code of b bits stands
        // for at most 2^b pixels (4096 at the widest, 12 bits). A frame its
        // image data cannot fill is refused before its indices are allocated.
        const uint64_t pixels = uint64_t{w} * h;
        if (w > kMaxTextureSide || h > kMaxTextureSide || pixels > dataBytes * 8 * 4097 / 12 + 4097)
            return false;
        // Left unwritten until decoded, so a frame whose data fails part-way
        // has cost only the rows it gave.
        indices.reset(new uint8_t[pixels]);
        if (desc.Interlace) {
            static const uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (uint32_t y = kStart[pass]; y < h; y += kStep[pass])
                    if (DGifGetLine(gif, indices.get() + size_t{y} * w, desc.Width) != GIF_OK)
                        return false;
        } else {
            for (uint32_t y = 0; y < h; ++y)
                if (DGifGetLine(gif, indices.get() + size_t{y} * w, desc.Width) != GIF_OK)
                    return false;
        }
        map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        return true;
    }
}

} // namespace

bool DecodeGif(const uint8_t* data, size_t size, Image& out) {
    uint64_t dataBytes = 0;
    if (!GifFirstFrameDataBytes(data, size, dataBytes))
        return false;
    GifSource src{data, size, 0};
    int err = 0;
    GifFileType* gif = DGifOpen(&src, GifRead, &err);
    if (!gif)
        return false;
    std::unique_ptr<uint8_t[]> indices;
    uint32_t w = 0, h = 0;
    const ColorMapObject* map = nullptr;
    const bool ok = GifFirstFrame(gif, dataBytes, indices, w, h, map);
    if (ok) {
        const size_t n = size_t{w} * h;
        std::vector<uint8_t> rgb(n * 3, 0);
        for (size_t i = 0; i < n; ++i) {
            const int idx = indices[i];
            if (map && idx < map->ColorCount) {
                rgb[i * 3] = map->Colors[idx].Red;
                rgb[i * 3 + 1] = map->Colors[idx].Green;
                rgb[i * 3 + 2] = map->Colors[idx].Blue;
            }
        }
        indices.reset();
        ApplyColorKey(rgb.data(), w, h, out);
    }
    DGifCloseFile(gif, &err);
    return ok;
}

namespace {

constexpr uint32_t kBmpRle8 = 1;
constexpr uint32_t kBmpRle4 = 2;

// The colour indices of a run-length coded bitmap (RLE8 or RLE4), rows top
// first. Pixels the data skips (end of line, end of bitmap, a delta move)
// keep index 0; a run or literal that goes past its row or the image is cut
// there, and decoding ends once nothing more can land in the image. A
// two-byte run fills at most 255 pixels, so an image larger than its data
// could fill is refused before the indices are allocated.
bool DecodeBmpRle(const uint8_t* p, size_t n, uint32_t bpp, uint32_t w, uint32_t h,
                  std::vector<uint8_t>& indices) {
    if (uint64_t{w} * h > (uint64_t{n} / 2 + 1) * 255)
        return false;
    indices.assign(size_t{w} * h, 0);
    uint32_t x = 0, row = 0; // row 0 is the bottom row of the image
    auto put = [&](unsigned idx) {
        if (x < w && row < h)
            indices[size_t{h - 1 - row} * w + x] = static_cast<uint8_t>(idx);
        ++x;
    };
    size_t i = 0;
    while (i + 1 < n && row < h) {
        const uint8_t count = p[i], value = p[i + 1];
        i += 2;
        if (count > 0) {
            for (uint32_t k = 0; k < count && x < w; ++k)
                put(bpp == 8 ? value : (k % 2 == 0 ? value >> 4 : value & 0x0F));
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            if (i + 1 >= n)
                break;
            x += p[i];
            row += p[i + 1];
            i += 2;
        } else { // literal pixels, padded to a 16-bit boundary
            const size_t bytes = bpp == 8 ? value : (value + 1u) / 2;
            if (bytes > n - i)
                break;
            for (uint32_t k = 0; k < value && x < w; ++k)
                put(bpp == 8 ? p[i + k] : (k % 2 == 0 ? p[i + k / 2] >> 4 : p[i + k / 2] & 0x0F));
            i += bytes + (bytes & 1);
        }
    }
    return true;
}

} // namespace

bool DecodeBmp(const uint8_t* data, size_t size, Image& out) {
    if (size < 26 || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint32_t pixelOffset = Le32(data + 10);
    const uint32_t headerSize = Le32(data + 14);
    int64_t w = 0, h = 0;
    uint32_t bpp = 0, compression = 0, colors = 0;
    size_t paletteEntry = 4;
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (headerSize == 12) {
        w = Le16(data + 18);
        h = static_cast<int16_t>(Le16(data + 20));
        bpp = Le16(data + 24);
        paletteEntry = 3;
    } else if (headerSize >= 40 && size >= 14 + size_t{headerSize}) {
        w = static_cast<int32_t>(Le32(data + 18));
        h = static_cast<int32_t>(Le32(data + 22));
        bpp = Le16(data + 28);
        compression = Le32(data + 30);
        colors = Le32(data + 46);
        if (compression == 3) {
            const size_t at = headerSize >= 52 ? 54 : 14 + headerSize;
            if (size < at + 12)
                return false;
            for (int i = 0; i < 3; ++i)
                masks[i] = Le32(data + at + 4 * i);
        } else if (bpp == 32) {
            masks[0] = 0xFF0000;
            masks[1] = 0xFF00;
            masks[2] = 0xFF;
        }
    } else {
        return false;
    }
    const bool topDown = h < 0;
    if (topDown)
        h = -h;
    if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide)
        return false;
    // Run-length images are stored bottom-up only.
    const bool rle = (compression == kBmpRle8 && bpp == 8) || (compression == kBmpRle4 && bpp == 4);
    if (compression != 0 && !rle && !(compression == 3 && (bpp == 16 || bpp == 32)))
        return false;
    if (rle && topDown)
        return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;

    const uint8_t* palette = data + 14 + headerSize;
    size_t paletteCount = bpp <= 8 ? (colors ? colors : (1u << bpp)) : 0;
    if (paletteCount > 256)
        paletteCount = 256;
    if (bpp <= 8 && (palette + paletteCount * paletteEntry > data + size))
        return false;

    const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
    std::vector<uint8_t> indices;
    if (rle) {
        if (pixelOffset > size ||
            !DecodeBmpRle(data + pixelOffset, size - pixelOffset, bpp, static_cast<uint32_t>(w),
                          static_cast<uint32_t>(h), indices))
            return false;
    } else if (pixelOffset > size || size - pixelOffset < stride * static_cast<size_t>(h)) {
        return false;
    }

    auto shiftOf = [](uint32_t m) {
        int s = 0;
        while (m && !(m & 1)) {
            m >>= 1;
            ++s;
        }
        return s;
    };
    // A channel of max steps onto 0..255, rounded to the nearest (rounding
    // down left most 5- and 6-bit values one step dark).
    auto scale = [&](uint32_t v, uint32_t mask) -> uint8_t {
        if (!mask)
            return 0;
        const uint64_t max = mask >> shiftOf(mask);
        const uint64_t value = (v & mask) >> shiftOf(mask);
        return static_cast<uint8_t>((value * 255 + max / 2) / max);
    };

    const auto W = static_cast<size_t>(w), H = static_cast<size_t>(h);
    std::vector<uint8_t> rgb(W * H * 3);
    for (size_t y = 0; y < H; ++y) {
        const uint8_t* row =
            rle ? nullptr : data + pixelOffset + (topDown ? y : H - 1 - y) * stride;
        uint8_t* d = rgb.data() + y * W * 3;
        for (size_t x = 0; x < W; ++x, d += 3) {
            if (bpp <= 8) {
                const size_t bit = x * bpp;
                const unsigned idx =
                    rle ? indices[y * W + x]
                        : (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                if (idx < paletteCount) {
                    const uint8_t* p = palette + idx * paletteEntry;
                    d[0] = p[2];
                    d[1] = p[1];
                    d[2] = p[0];
                } else {
                    d[0] = d[1] = d[2] = 0;
                }
            } else if (bpp == 24) {
                d[0] = row[x * 3 + 2];
                d[1] = row[x * 3 + 1];
                d[2] = row[x * 3];
            } else {
                const uint32_t v = bpp == 16 ? Le16(row + x * 2) : Le32(row + x * 4);
                d[0] = scale(v, masks[0]);
                d[1] = scale(v, masks[1]);
                d[2] = scale(v, masks[2]);
            }
        }
    }
    ApplyColorKey(rgb.data(), static_cast<uint32_t>(W), static_cast<uint32_t>(H), out);
    return true;
}

bool DecodeTga(const uint8_t* data, size_t size, Image& out) {
    TgaImage tga;
    if (!TgaDecode(data, size, tga) || tga.pixels.empty())
        return false;
    out.width = tga.header.width;
    out.height = tga.header.height;
    const bool alpha = tga.header.pixelDepth == 32;
    out.internalFormat = alpha ? GL_RGBA8 : GL_RGB8;
    out.format = alpha ? GL_BGRA : GL_BGR;
    out.pixels = std::move(tga.pixels);
    return true;
}

bool ParseDds(const uint8_t* data, size_t size, DdsImage& out) {
    if (size < 128 || std::memcmp(data, "DDS ", 4) != 0)
        return false;
    const uint8_t* hdr = data + 4;
    out.height = Le32(hdr + 8);
    out.width = Le32(hdr + 12);
    uint32_t count = Le32(hdr + 24);
    const uint8_t* fourCC = hdr + 80;
    const uint32_t caps2 = Le32(hdr + 108);
    uint32_t block = 0;
    if (std::memcmp(fourCC, "DXT1", 4) == 0) {
        block = 8;
        out.format = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    } else if (std::memcmp(fourCC, "DXT3", 4) == 0) {
        block = 16;
        out.format = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    } else if (std::memcmp(fourCC, "DXT5", 4) == 0) {
        block = 16;
        out.format = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    } else {
        return false;
    }
    if (out.width == 0 || out.height == 0 || out.width > kMaxTextureSide ||
        out.height > kMaxTextureSide)
        return false;
    if (count == 0)
        count = 1;
    // More levels than halvings down to 1x1 (plus one) cannot be real.
    if (count > 32)
        return false;
    out.levels = count;
    out.cube = (caps2 & 0x200) != 0;
    const uint32_t faces = out.cube ? 6 : 1;
    size_t pos = 128;
    out.images.clear();
    for (uint32_t f = 0; f < faces; ++f) {
        uint32_t w = out.width, h = out.height;
        for (uint32_t l = 0; l < count; ++l) {
            const uint64_t bytes = uint64_t{(w + 3) / 4} * ((h + 3) / 4) * block;
            if (bytes > size - pos)
                return false;
            out.images.push_back(DdsLevel{f, l, w, h, data + pos, static_cast<uint32_t>(bytes)});
            pos += bytes;
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
    }
    return true;
}

bool ReadTextureSource(const char* archive, const char* file, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (archive) {
        std::unique_ptr<PackStream> s = PackEntryStream(archive, file, nullptr);
        if (!s)
            return false;
        bytes.assign(s->Data(), s->Data() + s->Size());
        return true;
    }
    // Only a regular file is read: a FIFO would block the game.
    std::string data;
    if (regular_file::ReadAll(SystemPath(file), data))
        bytes.assign(data.begin(), data.end());
    return true;
}

namespace {

std::string BaseName(const std::string& file) {
    size_t cut = file.find_last_of(":\\/");
    return cut == std::string::npos ? file : file.substr(cut + 1);
}

rqTexture* LoadWithLoader(const char* archive, const std::string& file, const std::string& key,
                          bool mipmaps, bool clamp) {
    std::string lower = file;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() < 3)
        return nullptr;
    const std::string ext = lower.substr(lower.size() - 3);
    if (ext != "jpg" && ext != "png" && ext != "dds" && ext != "tga" && ext != "gif" &&
        ext != "bmp")
        return nullptr;
    std::vector<uint8_t> bytes;
    if (!ReadTextureSource(archive, file.c_str(), bytes))
        throw std::runtime_error("the archive cannot be opened");
    // A file that could not be read has nothing to decode.
    if (!archive && bytes.empty())
        return nullptr;
    if (ext == "dds") {
        DdsImage dds;
        if (!ParseDds(bytes.data(), bytes.size(), dds))
            return nullptr;
        uint32_t id = Backend().uploadDds(dds, clamp, g_settings.filter, g_settings.anisotropy);
        if (!id)
            return nullptr;
        return Register(id, key, dds.width, dds.height);
    }
    Image img;
    bool ok = false;
    if (ext == "jpg")
        ok = DecodeJpeg(bytes.data(), bytes.size(), img);
    else if (ext == "png")
        ok = DecodePng(bytes.data(), bytes.size(), file.c_str(), img);
    else if (ext == "gif")
        ok = DecodeGif(bytes.data(), bytes.size(), img);
    else if (ext == "bmp")
        ok = DecodeBmp(bytes.data(), bytes.size(), img);
    else if (ext == "tga")
        ok = DecodeTga(bytes.data(), bytes.size(), img);
    if (!ok)
        return nullptr;
    return Upload(img, mipmaps, clamp, &key);
}

rqTexture* MakeDefault() {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!FindResource("TEXDEFAULT", &data, &size))
        return nullptr;
    Image img;
    if (!DecodeJpeg(data, size, img))
        return nullptr;
    static const std::string name = "TEXDEFAULT";
    return Upload(img, true, false, &name);
}

} // namespace

rqTexture* LoadResourceTexture(const char* name) {
    try {
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (!FindResource(name, &data, &size))
            return nullptr;
        Image img;
        if (!DecodePng(data, size, name, img))
            return nullptr;
        std::string key = name;
        rqTexture* t = Upload(img, false, false, &key);
        if (t)
            Log(LogStep, "Texture > Load Successful: " + Quoted(key));
        return t;
    } catch (...) {
        return nullptr;
    }
}

rqTexture* DefaultTexture() {
    return g_default;
}

rqTexture* FirstTexture() {
    return g_list.head;
}

uint32_t TextureCount() {
    return g_list.count;
}

void ReleaseAllTextures() {
    if (g_list.head) {
        const uint32_t count = g_list.count;
        for (rqTexture* t = g_list.head; t;) {
            rqTexture* next = t->next;
            Backend().destroy(t->glName);
            FreeRecord(t);
            t = next;
        }
        Log(LogStep, "All Textures Unloaded (" + std::to_string(count) + ")");
    }
    g_list = TextureList{};
    g_default = nullptr;
    // The context goes next; a new one starts with the caches clear.
    gl::ResetCaches();
}

namespace {
const bool g_hooked = [] {
    Hooks().texturesRelease = &ReleaseAllTextures;
    return true;
}();
} // namespace

} // namespace rq

using namespace rq;

RQ_API void rqTextureParams(uint8_t filter, uint8_t anisotropy, rqBool compress) {
    g_settings.filter = filter;
    g_settings.anisotropy = anisotropy;
    g_settings.compress = compress != 0;
}

RQ_API rqTexture* rqTextureByName(const char* name) {
    if (!name)
        return nullptr;
    for (rqTexture* t = g_list.head; t; t = t->next)
        if (std::strcmp(t->name, name) == 0)
            return t;
    return nullptr;
}

RQ_API rqTexture* rqTextureCreate(uint16_t width, uint16_t height, uint32_t internalFormat,
                                  uint32_t format, const void* data, rqBool mipmaps, rqBool clamp) {
    try {
        if (g_settings.compress)
            internalFormat = CompressedInternalFormat(internalFormat);
        Image img;
        img.width = width;
        img.height = height;
        img.internalFormat = internalFormat;
        img.format = format;
        {
            // The host's rows, tightly packed (unpack alignment 1); without
            // pixels the texture starts black rather than from unread memory.
            size_t channels = 4;
            switch (format) {
            case GL_LUMINANCE:
            case GL_ALPHA:
            case GL_RED:
                channels = 1;
                break;
            case GL_LUMINANCE_ALPHA:
                channels = 2;
                break;
            case GL_RGB:
            case GL_BGR:
                channels = 3;
                break;
            default:
                channels = 4;
                break;
            }
            const size_t bytes = size_t{width} * height * channels;
            const auto* p = static_cast<const uint8_t*>(data);
            if (p)
                img.pixels.assign(p, p + bytes);
            else
                img.pixels.assign(bytes, 0);
        }
        const uint32_t id = Backend().upload(img, mipmaps != 0, clamp != 0, g_settings.filter,
                                             g_settings.anisotropy);
        return RegisterUnnamed(id, width, height);
    } catch (...) {
        return nullptr;
    }
}

RQ_API rqTexture* rqTextureLoad(const char* archive, const char* file, rqBool mipmaps,
                                rqBool clamp) {
    try {
        const std::string fileName = file ? file : "";
        const std::string key = BaseName(fileName);
        if (rqTexture* shared = rqTextureByName(key.c_str())) {
            if (shared->extraRefs < 0xFFFF)
                ++shared->extraRefs;
            return shared;
        }
        rqTexture* t = nullptr;
        try {
            t = LoadWithLoader(archive, fileName, key, mipmaps != 0, clamp != 0);
            if (!t)
                Log(LogError,
                    "Texture > Error of Reading or Format Not Supported: " + Quoted(fileName));
            else if (!archive)
                Log(LogStep, "Texture > Load Successful: " + Quoted(fileName));
            else
                Log(LogStep, "Texture > Load Successful From Package: " + Quoted(archive) + " - " +
                                 Quoted(fileName));
        } catch (...) {
            if (archive)
                Log(LogError,
                    "Texture > Not Loaded: " + Quoted(archive) + " - " + Quoted(fileName));
            else
                Log(LogError, "Texture > Not Loaded: " + Quoted(fileName));
            t = nullptr;
        }
        if (t)
            return t;
        if (!g_default)
            g_default = MakeDefault();
        return g_default;
    } catch (...) {
        return g_default;
    }
}

RQ_API void rqTextureUnload(rqTexture* texture) {
    if (!texture)
        return;
    // Every failed load holds the default texture without counting: it stays
    // until shutdown.
    if (texture == g_default)
        return;
    if (texture->extraRefs > 0) {
        --texture->extraRefs;
        return;
    }
    try {
        Backend().destroy(texture->glName);
        Log(LogStep,
            std::string("Texture > Unload Successful: ") + kQuote + texture->name + kQuote);
    } catch (...) {
    }
    Unlink(texture);
    FreeRecord(texture);
}
