// Fonts and text fields. Text is UTF-8; faces are TrueType files read with
// FreeType and drawn through Cairo.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"

namespace display {

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Reads a TrueType file; the font's name is the family name inside it.
    // Throws std::runtime_error naming the file when it cannot be read.
    static std::shared_ptr<Font> fromFile(const std::string& path);

    // The registry of fonts that text formats name.
    static void registerFont(const std::shared_ptr<Font>& font);
    static std::vector<std::shared_ptr<Font>> enumerateFonts();
    // The registered font of that family; falls back to the first registered
    // font, and null when none is registered.
    static std::shared_ptr<Font> find(const std::string& fontName);
    static void clearRegistry();

    std::string fontName;
    std::string fontFile;

    cairo_font_face_t* face() const { return face_; }
    // A scaled font at the size, with the kit's fixed font options; cached.
    cairo_scaled_font_t* scaled(double size) const;

private:
    Font() = default;
    cairo_font_face_t* face_ = nullptr;
    mutable std::map<double, cairo_scaled_font_t*> scaled_;
};

enum class TextFormatAlign { LEFT, CENTER, RIGHT };
enum class TextFieldAutoSize { NONE, LEFT, CENTER, RIGHT };

// Unset members leave the field's own value alone when a format is applied.
struct TextFormat {
    TextFormat() = default;
    TextFormat(std::string font, double size, uint32_t color)
        : font(std::move(font)), size(size), color(color) {}
    std::optional<std::string> font;
    std::optional<double> size;
    std::optional<uint32_t> color;
    std::optional<TextFormatAlign> align;
    std::optional<double> leading;
};

class TextField : public InteractiveObject {
public:
    TextField();

    const std::string& text() const { return text_; }
    void setText(const std::string& utf8);

    // The field's own format; text set later takes font, size and colour from it.
    TextFormat defaultTextFormat() const { return format_; }
    void setDefaultTextFormat(const TextFormat& f);
    // One format per field: applying a format to the text merges it into the
    // field's own format.
    void setTextFormat(const TextFormat& f) { setDefaultTextFormat(f); }

    uint32_t textColor() const { return *format_.color; }
    void setTextColor(uint32_t c);

    TextFieldAutoSize autoSize() const { return autoSize_; }
    void setAutoSize(TextFieldAutoSize a);

    bool multiline = false;
    bool selectable = true;

    // Size of the text itself; the field adds a 2 px gutter on every side.
    double textWidth() const;
    double textHeight() const;
    int numLines() const;

    double width() const override;
    double height() const override;
    void setWidth(double w) override;
    void setHeight(double h) override;

    Rectangle selfBounds() const override;
    void renderContent(cairo_t* cr, double alpha) const override;

    static constexpr double GUTTER = 2;

private:
    struct Line {
        std::vector<cairo_glyph_t> glyphs;
        double width = 0;
    };
    void relayout();

    std::string text_;
    TextFormat format_;
    TextFieldAutoSize autoSize_ = TextFieldAutoSize::NONE;
    double boxWidth_ = 100, boxHeight_ = 100;
    double textWidth_ = 0, textHeight_ = 0;
    std::vector<Line> lines_;
    std::shared_ptr<Font> font_;
};

} // namespace display
