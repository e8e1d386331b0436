// Pixel images: loaded from PNG files or drawn from a display subtree.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

#include "display/geom.h"

namespace display {

class DisplayObject;

class BitmapData {
public:
    // Throws std::invalid_argument for a size outside 1..16384 per side. The fill
    // colour is ARGB (opaque bitmaps ignore its alpha).
    BitmapData(int width, int height, bool transparent = true, uint32_t fillColor = 0xFFFFFFFF);
    ~BitmapData();
    BitmapData(const BitmapData&) = delete;
    BitmapData& operator=(const BitmapData&) = delete;

    // Reads a PNG file; throws std::runtime_error naming the file when it cannot.
    static std::shared_ptr<BitmapData> fromPng(const std::string& path);

    int width() const { return width_; }
    int height() const { return height_; }
    bool transparent() const { return transparent_; }
    Rectangle rect() const { return {0, 0, double(width_), double(height_)}; }

    // ARGB, not premultiplied; 0 outside the image.
    uint32_t getPixel32(int x, int y) const;
    // RGB only.
    uint32_t getPixel(int x, int y) const { return getPixel32(x, y) & 0xFFFFFF; }
    void setPixel32(int x, int y, uint32_t argb);
    void fillRect(const Rectangle& r, uint32_t argb);
    // Draws `source`'s content (its own transform ignored) through `matrix` onto
    // the image, over what is there.
    void draw(const DisplayObject& source, const Matrix& matrix = {}, bool smoothing = false);

    cairo_surface_t* surface() const { return surface_; }
    // Writes the image as PNG (for tools and test diagnostics).
    void savePng(const std::string& path) const;

private:
    explicit BitmapData(cairo_surface_t* adopt);
    int width_, height_;
    bool transparent_;
    cairo_surface_t* surface_;
};

} // namespace display
