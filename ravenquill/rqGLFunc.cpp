// The drawing caches, quad texture coordinates and the system fonts behind
// rqGLFontInit and rqGLFontInit3D: fontconfig picks the face, FreeType
// renders it into display lists (glBitmap glyphs, or outlines tessellated
// with the GLU tessellator and extruded).
#include "rqGLFunc.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "codepage.h"
#include "rqEngine.h"
#include "rqFiles.h"
#include "rqTextures.h"

namespace rq::gl {

// Returns null when the engine stored no pointer.
CompressedTexImage2DProc CompressedTexImage2D() {
    return reinterpret_cast<CompressedTexImage2DProc>(Engine().compressedTexImage2D);
}

// A function-local static built on first use. Its values stand for the GL state that the exports
// last set.
Caches& State() {
    static Caches caches;
    return caches;
}

// Called when a texture goes away, so the cache never matches a dead pointer and the next
// rqGLTexEnable binds again.
void ForgetTexture(const rqTexture* texture) {
    if (State().bound == texture)
        State().bound = nullptr;
}

void ResetCaches() {
    // Back to default-constructed values, so the next blend or texture call issues its GL calls
    // afresh.
    State() = Caches{};
}

Corners TextureCorners(uint8_t flip) {
    // The rows are indexed by flip value: 1 swaps u (mirrored left to right), 2 swaps v (upside
    // down) and 3 swaps both. Each row follows DrawQuad's corner order.
    static const Corners table[4] = {
        {{0, 1, 0, 1}, {0, 0, 1, 1}},
        {{1, 0, 1, 0}, {0, 0, 1, 1}},
        {{0, 1, 0, 1}, {1, 1, 0, 0}},
        {{1, 0, 1, 0}, {1, 1, 0, 0}},
    };
    // The table has four rows; other values draw unflipped, as sprites do.
    return table[flip <= 3 ? flip : 0];
}

Corners SpriteCorners(uint16_t cols, uint16_t rows, uint16_t frame, uint8_t flip) {
    // Frames count left to right, then top to bottom. With cols 4, rows 2 and frame 5, the frame
    // is at column 1, row 1, so u runs 0.25 to 0.5 and v runs 0.5 to 1.0. A frame past cols times
    // rows gives v above 1. cols and rows must be nonzero, which rqGLDrawSprite checks.
    const float du = 1.0f / cols, dv = 1.0f / rows;
    const int column = frame % cols, row = frame / cols;
    float uLeft = column * du, uRight = uLeft + du;
    float vTop = row * dv, vBottom = vTop + dv;
    if (flip == 1 || flip == 3)
        std::swap(uLeft, uRight);
    if (flip == 2 || flip == 3)
        std::swap(vTop, vBottom);
    return Corners{{uLeft, uRight, uLeft, uRight}, {vTop, vTop, vBottom, vBottom}};
}

Corners ClipCorners(int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint16_t tw, uint16_t th) {
    // Turns a texel rectangle into 0 to 1 coordinates: sx 16 and sw 32 on a 64-wide texture give u
    // from 0.25 to 0.75. tw and th must be nonzero, which rqGLDrawClip ensures.
    const float uLeft = static_cast<float>(sx) / tw, vTop = static_cast<float>(sy) / th;
    const float uRight = uLeft + static_cast<float>(sw) / tw;
    const float vBottom = vTop + static_cast<float>(sh) / th;
    return Corners{{uLeft, uRight, uLeft, uRight}, {vTop, vTop, vBottom, vBottom}};
}

// Asks fontconfig for a scalable, upright face of the family at regular or bold weight.
// FcFontMatch returns the closest installed font, so an unknown family yields another face. An
// empty result comes only from a failed init, pattern or lookup.
std::string FindFontFile(const std::string& family, bool bold) {
    if (!FcInit())
        return {};
    FcPattern* pat = FcPatternCreate();
    if (!pat)
        return {};
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Applies the user's configuration and fills unset fields before matching, as fontconfig
    // expects.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    std::string file;
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return file;
}

namespace {

// The character a code of the library's code page stands for; 0 for none.
uint32_t AnsiToUnicode(unsigned code) {
    // The cast keeps the low byte, so code is always taken as 0 to 255.
    return win::CodePageToUnicode(kCodePage, static_cast<uint8_t>(code));
}

// Owns the FreeType library and face, and frees the face before the library it belongs to. Open
// fails without initialising anything when no font file was found.
struct FreeTypeFace {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeFace() {
        if (face)
            FT_Done_Face(face);
        if (lib)
            FT_Done_FreeType(lib);
    }
    bool Open(const std::string& file) {
        if (file.empty() || FT_Init_FreeType(&lib))
            return false;
        return FT_New_Face(lib, file.c_str(), 0, &face) == 0;
    }
};

const char kQuote = '"';

// --- Outline glyphs ----------------------------------------------------------

using Point = std::array<double, 2>;
using Contour = std::vector<Point>;

// Collects a glyph outline as polygons in em units. last is the pen point, kept because FreeType
// gives curves only their control and end points. Each curve becomes kCurveSteps straight pieces.
struct OutlineSink {
    std::vector<Contour> contours;
    double scale = 1.0;
    Point last{};
    static constexpr int kCurveSteps = 8;

    void Add(const FT_Vector* v) {
        // Needs an open contour. FreeType begins each contour with move_to, which creates it.
        last = {v->x * scale, v->y * scale};
        contours.back().push_back(last);
    }
};

int MoveTo(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->contours.emplace_back();
    s->Add(to);
    return 0;
}

int LineTo(const FT_Vector* to, void* user) {
    static_cast<OutlineSink*>(user)->Add(to);
    return 0;
}

int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    const Point p0 = s->last, p1{c->x * s->scale, c->y * s->scale},
                p2{to->x * s->scale, to->y * s->scale};
    // Starts at 1 because the curve's start point is already in the contour, and t = 1 lands
    // exactly on the end point.
    for (int i = 1; i <= OutlineSink::kCurveSteps; ++i) {
        const double t = static_cast<double>(i) / OutlineSink::kCurveSteps, m = 1 - t;
        s->contours.back().push_back({m * m * p0[0] + 2 * m * t * p1[0] + t * t * p2[0],
                                      m * m * p0[1] + 2 * m * t * p1[1] + t * t * p2[1]});
    }
    s->last = p2;
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    const Point p0 = s->last, p1{c1->x * s->scale, c1->y * s->scale},
                p2{c2->x * s->scale, c2->y * s->scale}, p3{to->x * s->scale, to->y * s->scale};
    // Samples the curve as ConicTo does, using the cubic Bézier weights.
    for (int i = 1; i <= OutlineSink::kCurveSteps; ++i) {
        const double t = static_cast<double>(i) / OutlineSink::kCurveSteps, m = 1 - t;
        s->contours.back().push_back(
            {m * m * m * p0[0] + 3 * m * m * t * p1[0] + 3 * m * t * t * p2[0] + t * t * t * p3[0],
             m * m * m * p0[1] + 3 * m * m * t * p1[1] + 3 * m * t * t * p2[1] +
                 t * t * t * p3[1]});
    }
    s->last = p3;
    return 0;
}

// Vertices the tessellator makes at crossings live until the polygon ends.
std::deque<std::array<double, 3>>* g_combined = nullptr;

void TessBegin(GLenum type) {
    glBegin(type);
}
void TessEnd() {
    glEnd();
}
void TessVertex(void* data) {
    glVertex3dv(static_cast<const GLdouble*>(data));
}
// Stores the crossing point in the deque that TessellateFace set up. A deque keeps earlier
// elements in place as it grows, so pointers already handed to the tessellator stay valid. The
// weights go unused because a vertex is only its position.
void TessCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out) {
    g_combined->push_back({coords[0], coords[1], coords[2]});
    *out = g_combined->back().data();
}
// Tessellation errors are not reported.
void TessError(GLenum) {}

// One face of the glyph at depth z, facing along normalZ.
void TessellateFace(GLUtesselator* tess, const std::vector<Contour>& contours, double z,
                    float normalZ) {
    // points holds every vertex fed in. The tessellator keeps pointers into it until
    // gluTessEndPolygon, so it is a deque that lives for the whole polygon.
    std::deque<std::array<double, 3>> points;
    std::deque<std::array<double, 3>> combined;
    g_combined = &combined;
    glNormal3f(0.0f, 0.0f, normalZ);
    // Giving the normal spares the tessellator from computing one and fixes the orientation of its
    // output.
    gluTessNormal(tess, 0, 0, normalZ);
    gluTessBeginPolygon(tess, nullptr);
    for (const Contour& c : contours) {
        // Contours of fewer than three points enclose no area and are left out.
        if (c.size() < 3)
            continue;
        gluTessBeginContour(tess);
        for (const Point& p : c) {
            points.push_back({p[0], p[1], z});
            gluTessVertex(tess, points.back().data(), points.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    g_combined = nullptr;
}

// Joins each edge of each contour, last point back to first included, with a quad from z 0 to
// -depth. The normal (dy, -dx) lies in the glyph plane at right angles to the edge, and its side
// follows the contour's direction. A zero-length edge keeps the previous normal.
void ExtrudeSides(const std::vector<Contour>& contours, double depth) {
    glBegin(GL_QUADS);
    for (const Contour& c : contours) {
        const size_t n = c.size();
        if (n < 2)
            continue;
        for (size_t i = 0; i < n; ++i) {
            const Point& a = c[i];
            const Point& b = c[(i + 1) % n];
            const double dx = b[0] - a[0], dy = b[1] - a[1];
            const double len = std::sqrt(dx * dx + dy * dy);
            if (len > 0)
                glNormal3d(dy / len, -dx / len, 0.0);
            glVertex3d(a[0], a[1], 0.0);
            glVertex3d(a[0], a[1], -depth);
            glVertex3d(b[0], b[1], -depth);
            glVertex3d(b[0], b[1], 0.0);
        }
    }
    glEnd();
}

} // namespace

} // namespace rq::gl

using namespace rq;
using rq::gl::kQuote;

RQ_API uint32_t rqGLFontInit(const char* face, uint8_t size) {
    try {
        // A null face name uses "Tahoma", and fontconfig still substitutes when that face is not
        // installed.
        const std::string name = face ? face : "Tahoma";
        gl::FreeTypeFace ft;
        // Point size at the 96 pixels per inch of the engine's device
        // context, rounded as MulDiv rounds.
        // Size 0 asks for the system's default height.
        const int pixels = size ? (size * 96 + 36) / 72 : 16;
        // For size 11, (1056 + 36) / 72 gives 15, the nearest whole value of 14.67. Any failure to
        // find, open or size the face logs one line and returns 0, the value that the draw and
        // free exports treat as no font.
        if (!ft.Open(gl::FindFontFile(name, false)) || pixels <= 0 ||
            FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(pixels))) {
            Log(LogError,
                std::string("System Font > Cannot be Created: ") + kQuote + name + kQuote);
            return 0;
        }
        // One list per code from 0 to 255, so a text byte maps straight to base plus its value. 0
        // means GL could not allocate the range.
        const GLuint base = glGenLists(256);
        if (base == 0) {
            Log(LogError,
                std::string("System Font > Cannot be Created: ") + kQuote + name + kQuote);
            return 0;
        }
        // Rows are copied packed at rowBytes, so unpack alignment 1 is needed while the lists
        // compile. The old value is restored after the loop.
        GLint alignment = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        std::vector<GLubyte> bits;
        for (unsigned code = 0; code < 256; ++code) {
            float advance = 0;
            GLsizei w = 0, h = 0;
            float xorig = 0, yorig = 0;
            bits.clear();
            // A code the code page has no character for stays empty.
            const uint32_t ch = gl::AnsiToUnicode(code);
            if (ch != 0 &&
                FT_Load_Char(ft.face, ch,
                             FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
                const FT_GlyphSlot g = ft.face->glyph;
                const FT_Bitmap& bm = g->bitmap;
                // advance.x is in 1/64 pixel, and adding 32 before the shift rounds to the nearest
                // pixel: 700 gives 11.
                advance = static_cast<float>((g->advance.x + 32) >> 6);
                w = static_cast<GLsizei>(bm.width);
                h = static_cast<GLsizei>(bm.rows);
                // glBitmap places the origin at (xorig, yorig) from the bitmap's lower-left
                // corner. With h 12 and bitmap_top 10, yorig is 2, so the two lowest rows sit
                // below the baseline.
                xorig = static_cast<float>(-g->bitmap_left);
                yorig = static_cast<float>(h - g->bitmap_top);
                // A mono bitmap has one bit per pixel, so a row of 10 pixels takes 2 bytes.
                const size_t rowBytes = (static_cast<size_t>(w) + 7) / 8;
                bits.resize(rowBytes * static_cast<size_t>(h));
                // glBitmap rows go bottom-up; FreeType's top-down.
                for (GLsizei r = 0; r < h; ++r) {
                    const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
                    std::copy(src, src + rowBytes, bits.data() + (h - 1 - r) * rowBytes);
                }
            }
            glNewList(base + code, GL_COMPILE);
            // A code without a glyph compiles an empty bitmap with no advance, so every list in
            // the range is defined.
            glBitmap(w, h, xorig, yorig, advance, 0.0f, bits.empty() ? nullptr : bits.data());
            glEndList();
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        Log(LogStep, std::string("System Font > Create Successful: ") + kQuote + name + kQuote);
        return base;
    } catch (...) {
        return 0;
    }
}

RQ_API uint32_t rqGLFontInit3D(const char* face) {
    try {
        // A null face name uses "Impact".
        const std::string name = face ? face : "Impact";
        gl::FreeTypeFace ft;
        // The request's weight field is 0 (don't care): the regular face.
        if (!ft.Open(gl::FindFontFile(name, false)) || !FT_IS_SCALABLE(ft.face)) {
            Log(LogError, std::string("Font 3D > Cannot be Created: ") + kQuote + name + kQuote);
            return 0;
        }
        const GLuint base = glGenLists(256);
        GLUtesselator* tess = gluNewTess();
        // On a partial failure, whichever of the two was made is released before returning 0.
        if (base == 0 || !tess) {
            if (tess)
                gluDeleteTess(tess);
            if (base)
                glDeleteLists(base, 256);
            Log(LogError, std::string("Font 3D > Cannot be Created: ") + kQuote + name + kQuote);
            return 0;
        }
        using TessCallback = void (*)();
        // GLU takes every callback as a plain void() pointer and calls it with the signature its
        // type expects.
        gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<TessCallback>(&gl::TessBegin));
        gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<TessCallback>(&gl::TessEnd));
        gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<TessCallback>(&gl::TessVertex));
        gluTessCallback(tess, GLU_TESS_COMBINE, reinterpret_cast<TessCallback>(&gl::TessCombine));
        gluTessCallback(tess, GLU_TESS_ERROR, reinterpret_cast<TessCallback>(&gl::TessError));
        // Nonzero winding fills overlapping contours as one shape, while a contour running the
        // other way cuts a hole.
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);

        // Glyphs in em units (the em square is 1.0), extruded 0.2 towards -z.
        constexpr double kExtrusion = 0.2;
        // FT_LOAD_NO_SCALE below yields coordinates in font units, so dividing by units per em
        // makes the em 1.0. 2048 is used when the face reports 0.
        const double scale = 1.0 / (ft.face->units_per_EM ? ft.face->units_per_EM : 2048);
        FT_Outline_Funcs funcs{};
        funcs.move_to = &gl::MoveTo;
        funcs.line_to = &gl::LineTo;
        funcs.conic_to = &gl::ConicTo;
        funcs.cubic_to = &gl::CubicTo;
        for (unsigned code = 0; code < 256; ++code) {
            gl::OutlineSink sink;
            sink.scale = scale;
            double advance = 0;
            const uint32_t ch = gl::AnsiToUnicode(code);
            // Only outline glyphs are decomposed. Anything else leaves the list with just a zero
            // advance.
            if (ch != 0 && FT_Load_Char(ft.face, ch, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
                ft.face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                FT_Outline_Decompose(&ft.face->glyph->outline, &funcs, &sink);
                // The advance uses the same scale, so 1.0 is one em.
                advance = ft.face->glyph->advance.x * scale;
            }
            // Closing points that repeat the first would make empty sides.
            for (gl::Contour& c : sink.contours)
                if (c.size() > 1 && c.front() == c.back())
                    c.pop_back();
            glNewList(base + code, GL_COMPILE);
            // Draws the front face at z 0 facing +z, the back face at -0.2 facing -z, and then the
            // sides between them.
            if (!sink.contours.empty()) {
                gl::TessellateFace(tess, sink.contours, 0.0, 1.0f);
                gl::TessellateFace(tess, sink.contours, -kExtrusion, -1.0f);
                gl::ExtrudeSides(sink.contours, kExtrusion);
            }
            // Each list moves the matrix by its own advance, so calling the lists for a string
            // lays the glyphs side by side.
            glTranslated(advance, 0.0, 0.0);
            glEndList();
        }
        gluDeleteTess(tess);
        Log(LogStep, std::string("Font 3D > Create Successful: ") + kQuote + name + kQuote);
        return base;
    } catch (...) {
        return 0;
    }
}
