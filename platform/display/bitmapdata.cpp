/*
 * Wraps a cairo image surface as a pixel bitmap of 1 to 16384 pixels per side, made blank with a
 * fill colour or loaded from a PNG file. Cairo keeps alpha premultiplied, so pixel reads divide it
 * back out and pixel writes multiply it in. Fills go through cairo with the SOURCE operator, so
 * they replace pixels rather than blend. Direct pixel access flushes the surface first and marks
 * it dirty after a write, which keeps cairo's drawing and raw memory in step. An opaque bitmap
 * forces alpha to 0xFF on every write and read.
 */
#include "display/bitmapdata.h"

#include <cstdio>
#include <stdexcept>

#include "display/display.h"
#include "regular_file.h"

namespace display {

namespace {
constexpr int kMaxSide = 16384;

// Scales each colour channel by alpha/255 with rounding and leaves alpha as it is; for example
// 0x80FF0000 has a=128, so red becomes (255*128+127)/255 = 128, giving 0x80800000.
uint32_t premultiply(uint32_t argb) {
    uint32_t a = argb >> 24;
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul((argb >> 16) & 0xFF) << 16) | (mul((argb >> 8) & 0xFF) << 8) |
           mul(argb & 0xFF);
}
} // namespace

BitmapData::BitmapData(int width, int height, bool transparent, uint32_t fillColor)
    : width_(width), height_(height), transparent_(transparent), surface_(nullptr) {
    // Sizes outside 1..kMaxSide on either side are rejected before any surface is allocated.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        throw std::invalid_argument("Invalid BitmapData size " + std::to_string(width) + "x" +
                                    std::to_string(height));
    surface_ = cairo_image_surface_create(transparent ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                          width, height);
    // A failed cairo surface is still an object that has to be destroyed before throwing.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface_);
        throw std::runtime_error("Out of memory for a BitmapData");
    }
    if (!transparent)
        fillColor |= 0xFF000000u;
    // Fills the whole surface, so a new bitmap starts as exactly this colour, with its alpha kept
    // because fillRect replaces pixels.
    fillRect(rect(), fillColor);
}

// Takes ownership of the surface, which the destructor releases. Size and transparency come from
// the surface itself, and any format other than ARGB32 counts as opaque.
BitmapData::BitmapData(cairo_surface_t* adopt)
    : width_(cairo_image_surface_get_width(adopt)), height_(cairo_image_surface_get_height(adopt)),
      transparent_(cairo_image_surface_get_format(adopt) == CAIRO_FORMAT_ARGB32), surface_(adopt) {}

BitmapData::~BitmapData() {
    if (surface_)
        cairo_surface_destroy(surface_);
}

std::shared_ptr<BitmapData> BitmapData::fromPng(const std::string& path) {
    // Only a regular file: a FIFO in its place would hold the game.
    std::FILE* f = regular_file::OpenStream(path);
    if (!f)
        throw std::runtime_error("Cannot read image \"" + path + "\"");
    // The read callback treats any short read as an error, so a truncated file gives a failed
    // surface instead of part of an image.
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
        [](void* file, unsigned char* data, unsigned int length) {
            return std::fread(data, 1, length, static_cast<std::FILE*>(file)) == length
                       ? CAIRO_STATUS_SUCCESS
                       : CAIRO_STATUS_READ_ERROR;
        },
        f);
    // The stream is no longer needed here because cairo has decoded the whole image into memory by
    // this point.
    std::fclose(f);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        throw std::runtime_error("Cannot read image \"" + path + "\"");
    }
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
        cairo_surface_destroy(s);
        throw std::runtime_error("Image \"" + path + "\" has an unusable size");
    }
    // A PNG can decode to another cairo format. Painting it onto a fresh ARGB32 surface converts
    // it, so every loaded image is a transparent bitmap.
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
        // Keep one pixel format for every bitmap.
        cairo_surface_t* conv = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(conv);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        s = conv;
    }
    return std::shared_ptr<BitmapData>(new BitmapData(s));
}

uint32_t BitmapData::getPixel32(int x, int y) const {
    // Coordinates outside the bitmap read as 0, which is fully transparent black; no error is
    // raised.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    // The flush moves any pending cairo drawing into memory before it is read directly.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    // Each pixel is one native 32-bit word at byte offset y*stride + x*4. Stride can be wider than
    // width*4, so rows are never indexed by width.
    uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    // The high byte of an RGB24 pixel carries no alpha, so opaque bitmaps report it as 0xFF.
    if (!transparent_)
        return 0xFF000000u | (p & 0xFFFFFF);
    uint32_t a = p >> 24;
    if (a == 0)
        return 0;
    // Undoes premultiplication with rounding; stored red 128 at a=128 gives (128*255+64)/128 =
    // 255. The min caps stored channels that exceed alpha.
    auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

void BitmapData::setPixel32(int x, int y, uint32_t argb) {
    // Writes outside the bitmap are ignored without error.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    if (!transparent_)
        argb |= 0xFF000000u;
    *reinterpret_cast<uint32_t*>(data + y * stride + x * 4) = premultiply(argb);
    // Tells cairo that memory changed behind its back, so later drawing and reading use the new
    // pixel.
    cairo_surface_mark_dirty(surface_);
}

void BitmapData::fillRect(const Rectangle& r, uint32_t argb) {
    if (!transparent_)
        argb |= 0xFF000000u;
    cairo_t* cr = cairo_create(surface_);
    // SOURCE replaces the destination, alpha included, so a translucent colour makes the area
    // translucent instead of tinting what was there.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // cairo takes straight, unpremultiplied components and premultiplies them itself.
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_fill(cr);
    cairo_destroy(cr);
}

void BitmapData::draw(const DisplayObject& source, const Matrix& m, bool /*smoothing*/) {
    // A singular matrix would leave cairo in an error state, so it draws nothing.
    if (!m.invertible())
        return;
    cairo_t* cr = cairo_create(surface_);
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
    cairo_set_matrix(cr, &cm);
    // Only the object's content is drawn, at alpha 1. Its own position, rotation, visibility and
    // alpha are not applied, so m alone places it.
    source.renderContent(cr, 1);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
}

void BitmapData::savePng(const std::string& path) const {
    if (cairo_surface_write_to_png(surface_, path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("Cannot write \"" + path + "\"");
}

} // namespace display
