/*
 * Loads fonts from memory into FreeType and cairo and keeps a process-wide registry that text
 * fields search by family name. Each Font caches one cairo scaled font per size.
 * TextField::relayout turns its UTF-8 text into lines of positioned glyphs with that scaled font,
 * sizes the box when auto-size is on, and aligns each line inside it. renderContent then draws
 * those glyphs with the same face, size and font options. The setters for text, format, auto-size
 * and box size call relayout, while the colour is read only when drawing.
 */
#include "display/text.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "regular_file.h"

namespace display {

namespace {

// Created on first use and kept for the process; if the init throws, the static stays
// uninitialised and the next call tries again.
FT_Library ftLibrary() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            throw std::runtime_error("FreeType cannot start");
        return l;
    }();
    return lib;
}

// Only its address matters: it identifies the FaceData attached to a cairo face.
const cairo_user_data_key_t kFaceKey{};

// A FreeType face made from memory, with the memory it reads.
struct FaceData {
    std::string bytes;
    FT_Face face = nullptr;
    // The destructor body runs before bytes is destroyed, so the face is done while the memory it
    // reads still exists.
    ~FaceData() {
        if (face)
            FT_Done_Face(face);
    }
};

std::vector<std::shared_ptr<Font>>& registry() {
    static auto* fonts = new std::vector<std::shared_ptr<Font>>; // never destroyed
    return *fonts;
}

cairo_font_options_t* fontOptions() {
    // Unhinted metrics keep advances proportional to the size at every scale.
    static cairo_font_options_t* o = [] {
        // Used both to create scaled fonts for layout and when drawing, so drawn glyphs follow the
        // metrics measured in layout.
        cairo_font_options_t* opt = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(opt, CAIRO_ANTIALIAS_GRAY);
        return opt;
    }();
    return o;
}

} // namespace

Font::~Font() {
    // The scaled fonts are released before the face they were made from.
    for (auto& [size, sf] : scaled_)
        cairo_scaled_font_destroy(sf);
    if (face_)
        cairo_font_face_destroy(face_);
}

std::shared_ptr<Font> Font::fromFile(const std::string& path) {
    // Read through the file rule, not opened by FreeType: a FIFO in the
    // font's place would hold the game before its first frame.
    auto bytes = std::make_unique<FaceData>();
    FT_Face ft = nullptr;
    // A failed read, a failed face creation or a null face all throw; bytes still owns the
    // FaceData then and frees it.
    if (!regular_file::ReadAll(path, bytes->bytes) ||
        FT_New_Memory_Face(ftLibrary(), reinterpret_cast<const FT_Byte*>(bytes->bytes.data()),
                           static_cast<FT_Long>(bytes->bytes.size()), 0, &ft) != 0 ||
        !ft)
        throw std::runtime_error("Cannot read font \"" + path + "\"");
    bytes->face = ft;
    std::shared_ptr<Font> f(new Font());
    f->fontFile = path;
    // family_name may be null; the name is then empty, and find("") matches it.
    f->fontName = ft->family_name ? ft->family_name : "";
    f->face_ = cairo_ft_font_face_create_for_ft_face(ft, 0);
    // The FreeType face and the bytes it reads live as long as cairo's face does.
    if (cairo_font_face_set_user_data(f->face_, &kFaceKey, bytes.get(), [](void* p) {
            delete static_cast<FaceData*>(p);
        }) != CAIRO_STATUS_SUCCESS) {
        // On failure the cairo face goes here, and bytes, which still owns FaceData, frees the
        // FreeType face and its memory as the exception leaves.
        cairo_font_face_destroy(f->face_);
        f->face_ = nullptr;
        throw std::runtime_error("Cannot use font \"" + path + "\"");
    }
    // Ownership passes to cairo: its destroy callback deletes FaceData when the cairo face is
    // destroyed.
    bytes.release();
    return f;
}

cairo_scaled_font_t* Font::scaled(double size) const {
    // Keyed by the exact double, so 12 and 12.0000001 make two entries; each stays until the Font
    // is destroyed.
    auto it = scaled_.find(size);
    if (it != scaled_.end())
        return it->second;
    cairo_matrix_t fm, ctm;
    cairo_matrix_init_scale(&fm, size, size);
    // An identity device matrix keeps metrics in user units, unaffected by any scale the field is
    // drawn at.
    cairo_matrix_init_identity(&ctm);
    cairo_scaled_font_t* sf = cairo_scaled_font_create(face_, &fm, &ctm, fontOptions());
    scaled_[size] = sf;
    return sf;
}

void Font::registerFont(const std::shared_ptr<Font>& font) {
    // Null is ignored. Duplicates and repeated names are both kept, and find returns the earliest.
    if (font)
        registry().push_back(font);
}

std::vector<std::shared_ptr<Font>> Font::enumerateFonts() {
    // Returns a copy, so later registrations do not change it.
    return registry();
}

std::shared_ptr<Font> Font::find(const std::string& name) {
    for (auto& f : registry())
        if (f->fontName == name)
            return f;
    // An unknown name falls back to the first registered font; the result is null only when none
    // is registered.
    return registry().empty() ? nullptr : registry().front();
}

void Font::clearRegistry() {
    registry().clear();
}

// ---------------------------------------------------------------------------

TextField::TextField() {
    // Defaults are size 12, black, left-aligned and no leading; relayout then gives the empty
    // field one empty line.
    format_.font = "";
    format_.size = 12;
    format_.color = 0x000000;
    format_.align = TextFormatAlign::LEFT;
    format_.leading = 0;
    relayout();
}

void TextField::setText(const std::string& utf8) {
    text_ = utf8;
    relayout();
}

void TextField::setDefaultTextFormat(const TextFormat& f) {
    // Only the fields of f that test true replace the current ones; the rest stay.
    if (f.font)
        format_.font = f.font;
    if (f.size)
        format_.size = f.size;
    if (f.color)
        format_.color = f.color;
    if (f.align)
        format_.align = f.align;
    if (f.leading)
        format_.leading = f.leading;
    relayout();
}

void TextField::setTextColor(uint32_t c) {
    // Only the low 24 bits (0xRRGGBB) are kept. There is no relayout, since colour affects only
    // drawing.
    format_.color = c & 0xFFFFFF;
}

void TextField::setAutoSize(TextFieldAutoSize a) {
    autoSize_ = a;
    relayout();
}

double TextField::textWidth() const {
    return textWidth_;
}
double TextField::textHeight() const {
    return textHeight_;
}
int TextField::numLines() const {
    return static_cast<int>(lines_.size());
}

double TextField::width() const {
    // The box size times the scale, taken as an absolute value so a mirrored field still has a
    // positive size.
    return std::abs(boxWidth_ * scaleX());
}
double TextField::height() const {
    return std::abs(boxHeight_ * scaleY());
}

void TextField::setWidth(double w) {
    // Negative sizes become 0; with auto-size on, relayout replaces the box size again.
    boxWidth_ = std::max(0.0, w);
    relayout();
}

void TextField::setHeight(double h) {
    boxHeight_ = std::max(0.0, h);
    relayout();
}

Rectangle TextField::selfBounds() const {
    return {0, 0, boxWidth_, boxHeight_};
}

static bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

void TextField::relayout() {
    // The font is looked up again on each layout, so one registered after the format was set is
    // picked up. With no fonts, font_ is null and every line is empty.
    font_ = Font::find(*format_.font);
    double size = std::max(0.0, *format_.size);
    double ascent = 0, descent = 0;
    cairo_scaled_font_t* sf = nullptr;
    if (font_ && size > 0) {
        sf = font_->scaled(size);
        cairo_font_extents_t fe;
        cairo_scaled_font_extents(sf, &fe);
        ascent = fe.ascent;
        descent = fe.descent;
    }
    // Lines are spaced by ascent plus descent plus leading.
    double lineHeight = ascent + descent + *format_.leading;

    // One line per line break ("\r\n" counts once). The lines and their
    // glyph arrays are reused from the last layout, so a field whose text
    // changes every frame (a counter) lays it out without allocating.
    size_t count = 0;
    textWidth_ = 0;
    size_t start = 0;
    // i runs one past the end so the last line is closed there: "" gives one empty line, "a\nb"
    // two, "a\n" two with the second empty, and "a\r\nb" two.
    for (size_t i = 0; i <= text_.size(); ++i) {
        if (i < text_.size() && !isLineBreak(text_[i]))
            continue;
        if (count == lines_.size())
            lines_.emplace_back();
        Line& line = lines_[count++];
        line.width = 0;
        size_t len = i - start;
        if (sf && len > 0) {
            // At most one glyph per byte of UTF-8: the buffer given is always
            // big enough, so cairo fills it instead of allocating its own.
            line.glyphs.resize(len);
            cairo_glyph_t* glyphs = line.glyphs.data();
            int n = int(len);
            if (cairo_scaled_font_text_to_glyphs(sf, 0, 0, text_.data() + start, int(len), &glyphs,
                                                 &n, nullptr, nullptr,
                                                 nullptr) == CAIRO_STATUS_SUCCESS) {
                // Cairo returns its own array only when ours was too small; its glyphs are then
                // copied in and the array freed.
                if (glyphs != line.glyphs.data()) {
                    line.glyphs.assign(glyphs, glyphs + n);
                    cairo_glyph_free(glyphs);
                }
                // n is the real glyph count, fewer than len where a character takes several bytes.
                // Positions are relative to a line start at 0,0 until the alignment pass below.
                line.glyphs.resize(size_t(n));
                cairo_text_extents_t te;
                cairo_scaled_font_glyph_extents(sf, line.glyphs.data(), n, &te);
                line.width = te.x_advance;
            } else {
                // Text that cairo refuses, such as invalid UTF-8, leaves the line empty and zero
                // wide.
                line.glyphs.clear();
            }
        } else {
            line.glyphs.clear();
        }
        textWidth_ = std::max(textWidth_, line.width);
        // The \n of a \r\n is skipped, so the pair ends one line.
        if (i < text_.size() && text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Drops lines left over from a longer earlier text.
    lines_.resize(count);
    // For example, 3 lines with ascent 10, descent 3 and leading 2 give 3*13 + 2*2 = 43; no
    // leading is added after the last line.
    textHeight_ = text_.empty()
                      ? 0
                      : lines_.size() * (ascent + descent) + (lines_.size() - 1) * *format_.leading;

    if (autoSize_ != TextFieldAutoSize::NONE) {
        double oldW = boxWidth_;
        boxWidth_ = textWidth_ + 2 * GUTTER;
        // An empty auto-sized field still keeps room for one line.
        boxHeight_ = (text_.empty() ? lineHeight : textHeight_) + 2 * GUTTER;
        // The growth in parent units: a box going from 100 to 140 at scaleX 1 moves x left by 20
        // for CENTER and by 40 for RIGHT, keeping that edge or centre in place; LEFT keeps x.
        double grow = (boxWidth_ - oldW) * scaleX();
        if (autoSize_ == TextFieldAutoSize::CENTER)
            setX(x() - grow / 2);
        else if (autoSize_ == TextFieldAutoSize::RIGHT)
            setX(x() - grow);
    }
    // Final glyph positions: each line aligned inside the box, baselines stacked.
    double inner = boxWidth_ - 2 * GUTTER;
    for (size_t i = 0; i < lines_.size(); ++i) {
        Line& l = lines_[i];
        double lx = GUTTER;
        if (*format_.align == TextFormatAlign::CENTER)
            lx += (inner - l.width) / 2;
        else if (*format_.align == TextFormatAlign::RIGHT)
            lx += inner - l.width;
        // With ascent 10 and lineHeight 15, the second line's baseline is GUTTER + 25.
        double baseline = GUTTER + ascent + i * lineHeight;
        for (auto& g : l.glyphs) {
            // The offsets are added to the positions cairo gave in this layout; each relayout
            // makes fresh glyphs, so they are never shifted twice.
            g.x += lx;
            g.y += baseline;
        }
    }
}

void TextField::renderContent(cairo_t* cr, double alpha) const {
    if (!font_ || lines_.empty())
        return;
    uint32_t c = *format_.color;
    // save and restore keep the clip, font and source from leaking into the caller's drawing.
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, boxWidth_, boxHeight_);
    cairo_clip(cr);
    cairo_set_font_face(cr, font_->face());
    // The same face, size and options as the scaled font used in layout, so what is drawn matches
    // the measured positions.
    cairo_set_font_size(cr, *format_.size);
    cairo_set_font_options(cr, fontOptions());
    // 0xFF8000 gives red 1.0, green 128/255 ≈ 0.502 and blue 0, with the caller's alpha.
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                          (c & 0xFF) / 255.0, alpha);
    for (const auto& l : lines_)
        if (!l.glyphs.empty())
            cairo_show_glyphs(cr, l.glyphs.data(), int(l.glyphs.size()));
    cairo_restore(cr);
}

} // namespace display
