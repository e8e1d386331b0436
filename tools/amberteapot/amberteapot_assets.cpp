// Build-time generator of the roof-runner game's pictures, sounds and music:
// sprite sheets, the "no animation" sheet, two background layers, the game
// and splash logos, five WAV effects and the looping Ogg track. Everything
// is drawn from code in flat colours, so tests can check pixels.
//
//   amberteapot_assets OUT_DIR FACE.ttf     (writes OUT_DIR/data/...)
#include <cairo-ft.h>
#include <cairo.h>
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "ogg_writer.h"

namespace {

// main sets this from argv[1] before any asset is written, and Out joins every output path under
// it.
std::string g_out;
cairo_font_face_t* g_face = nullptr; // the logos' face, straight from its file

// Exits with status 1, so generation stops at the first asset that cannot be written.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "amberteapot_assets: %s\n", message.c_str());
    std::exit(1);
}

// Creates each prefix that ends at a slash, then the whole path. For example, "out/data/sound"
// makes "out", "out/data" and "out/data/sound". Starting at 1 skips the empty prefix of an
// absolute path. mkdir errors, such as a folder that already exists, are ignored.
void MakeDirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0755);
}

// The folder made is everything before the last slash of the joined path. For example,
// "data/na.png" gets g_out/data.
std::string Out(const std::string& relative) {
    std::string path = g_out + "/" + relative;
    MakeDirs(path.substr(0, path.rfind('/')));
    return path;
}

struct Rgb {
    double r, g, b;
};
// Converts 0-255 channel values to cairo's 0-1 range at compile time.
constexpr Rgb C(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0};
}

// Colours: flat and distinct.
constexpr Rgb kSkyFar = C(222, 190, 160), kCityFar = C(168, 130, 112);
constexpr Rgb kCityNear = C(120, 88, 74), kWindow = C(200, 170, 90);
constexpr Rgb kBody = C(40, 80, 200), kSkin = C(240, 200, 160), kLegs = C(30, 30, 60);
constexpr Rgb kBird = C(250, 250, 250), kBeak = C(255, 150, 0), kWing = C(150, 150, 160);
constexpr Rgb kBlood = C(200, 20, 20), kGold = C(252, 209, 79), kDark = C(36, 22, 13);
constexpr Rgb kSplashBack = C(30, 60, 120), kSplashPanel = C(60, 120, 200);

void Set(cairo_t* cr, Rgb c, double a = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
}

void Rect(cairo_t* cr, Rgb c, double x, double y, double w, double h) {
    Set(cr, c);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

void Circle(cairo_t* cr, Rgb c, double x, double y, double r) {
    Set(cr, c);
    cairo_arc(cr, x, y, r, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
}

// Round caps extend each end by half the width, so limbs drawn this way have rounded ends.
void Line(cairo_t* cr, Rgb c, double width, double x0, double y0, double x1, double y1) {
    Set(cr, c);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
}

// Draws into a fresh transparent (or opaque) surface and writes a PNG.
void Png(const std::string& name, int w, int h, bool opaque,
         const std::function<void(cairo_t*)>& draw) {
    // cairo clears new image surfaces to zero. An RGB24 sheet therefore starts black, and an
    // ARGB32 sheet starts fully transparent, so undrawn parts of sprite cells stay see-through.
    cairo_surface_t* s =
        cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    draw(cr);
    cairo_destroy(cr);
    if (cairo_surface_write_to_png(s, Out(name).c_str()) != CAIRO_STATUS_SUCCESS)
        Fail("cannot write " + name);
    cairo_surface_destroy(s);
}

// Centres the ink box of the text on (cx, cy). The extents give the drawn box relative to the pen,
// so the bearings are subtracted to place the pen. The 4-unit stroke is drawn first and the fill
// over it, leaving 2 units of outline outside the letters.
void Text(cairo_t* cr, const char* text, double size, double cx, double cy, Rgb fill, Rgb outline) {
    cairo_set_font_face(cr, g_face);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
    cairo_text_path(cr, text);
    Set(cr, outline);
    cairo_set_line_width(cr, 4);
    cairo_stroke_preserve(cr);
    Set(cr, fill);
    cairo_fill(cr);
}

// ---------------------------------------------------------------------------
// Pictures

// One runner pose in a 64 x 64 cell: body angle (degrees), legs apart, arms.
void Runner(cairo_t* cr, double ox, double oy, double angle, double stride, double arms) {
    // The origin moves to a point in the cell at (32, 34), and the rotation turns the whole figure
    // about it. save/restore keeps that transform from reaching the next cell. arms is in radians,
    // unlike angle, and points the arm upward for values between 0 and pi because y grows
    // downward.
    cairo_save(cr);
    cairo_translate(cr, ox + 32, oy + 34);
    cairo_rotate(cr, angle * std::numbers::pi / 180);
    Line(cr, kLegs, 6, 0, 8, -stride, 28);
    Line(cr, kLegs, 6, 0, 8, stride, 28);
    Rect(cr, kBody, -7, -14, 14, 24);
    Line(cr, kBody, 5, 0, -10, 12 * std::cos(arms), -10 - 12 * std::sin(arms));
    Circle(cr, kSkin, 0, -21, 8);
    cairo_restore(cr);
}

void Flint() {
    // 8 x 2 cells of 64: idle 0-1, run 2-7, flip 8-11, fall 12-13, superman 14-15
    Png("data/texture/flint.png", 512, 128, false, [](cairo_t* cr) {
        // Cell i sits in column i % 8 and row i / 8. For example, cell 13 lands at (320, 64).
        auto cell = [](int i, double& x, double& y) {
            x = (i % 8) * 64.0;
            y = (i / 8) * 64.0;
        };
        double x, y;
        for (int i = 0; i < 16; ++i) {
            cell(i, x, y);
            // Run poses 2-7 take the stride through one sine period: 0, 10.4, 10.4, 0, -10.4,
            // -10.4, so the legs cross over. Flip poses 8-11 rotate by 0, 90, 180 and 270 degrees.
            if (i < 2)
                Runner(cr, x, y, 0, 3 + i, 4.2);
            else if (i < 8)
                Runner(cr, x, y, 10, 12 * std::sin((i - 2) * std::numbers::pi / 3), 0.6 + i * 0.3);
            else if (i < 12)
                Runner(cr, x, y, (i - 8) * 90, 5, 1.2);
            else if (i < 14)
                Runner(cr, x, y, 0, 8 + (i - 12) * 4, 1.4 + (i - 12) * 0.3);
            else
                Runner(cr, x, y, 80, 3, 0.1 * (i - 13));
        }
    });
}

void BirdSheet() {
    // 4 x 2 cells of 32: walk 0-3, eat 4-5, death 6-7
    Png("data/texture/bird.png", 128, 64, false, [](cairo_t* cr) {
        for (int i = 0; i < 8; ++i) {
            const double x = (i % 4) * 32.0, y = (i / 4) * 32.0;
            // Cells 6 and 7 show a flattened body, scaled 1.4 wide and 0.5 tall, with a blood spot
            // that sits 4 units further right in cell 7.
            if (i >= 6) {
                cairo_save(cr);
                cairo_translate(cr, x + 16, y + 26);
                cairo_scale(cr, 1.4, 0.5);
                Circle(cr, kBird, 0, 0, 9);
                cairo_restore(cr);
                Circle(cr, kBlood, x + 16 + (i - 6) * 4, y + 26, 4);
                continue;
            }
            // Eating poses lower the head by 8 and then 11 units. The feet alternate with i % 2,
            // so even and odd cells form a two-step walk.
            const double head = i >= 4 ? 8 + (i - 4) * 3 : 0;
            Line(cr, kBeak, 2, x + 14, y + 22, x + 12 + (i % 2) * 4, y + 31);
            Line(cr, kBeak, 2, x + 18, y + 22, x + 20 - (i % 2) * 4, y + 31);
            Circle(cr, kBird, x + 15, y + 17, 8);
            Circle(cr, kWing, x + 13, y + 16, 4);
            Circle(cr, kBird, x + 23, y + 9 + head, 5);
            // The beak is a filled triangle pointing right from the head.
            Set(cr, kBeak);
            cairo_move_to(cr, x + 27, y + 8 + head);
            cairo_line_to(cr, x + 32, y + 10 + head);
            cairo_line_to(cr, x + 27, y + 12 + head);
            cairo_fill(cr);
        }
    });
}

void SplashSheet() {
    // 4 cells of 32, the bird's size and place: a growing splash at its feet;
    // the last one stays
    Png("data/texture/splash.png", 128, 32, false, [](cairo_t* cr) {
        for (int i = 0; i < 4; ++i) {
            // The splash radius grows 2, 3.5, 5, 6.5 across the four cells, each centred at the
            // same foot spot as in the bird cells.
            const double x = i * 32.0 + 16, r = 2 + i * 1.5;
            for (int k = 0; k < 6; ++k) {
                // Six droplets sit at angles from pi to 2pi in steps of pi/5. Because y grows
                // downward, that is the upper half of an ellipse, so the spray rises above the
                // pool.
                const double a = k * std::numbers::pi / 5 + std::numbers::pi;
                Circle(cr, kBlood, x + std::cos(a) * r * 2.2, 29 + std::sin(a) * r * 1.5,
                       1 + i * 0.5);
            }
            Circle(cr, kBlood, x, 30, r);
        }
    });
}

void NoAnimation() {
    Png("data/na.png", 64, 64, false, [](cairo_t* cr) {
        for (int i = 0; i < 4; ++i) {
            const double x = (i % 2) * 32.0, y = (i / 2) * 32.0;
            Rect(cr, C(255, 0, 255), x, y, 32, 32);
            // Each black bar sits 2 units further right than the one before (x + 8, 10, 12, 14),
            // so the four cells differ when cycled.
            Rect(cr, C(0, 0, 0), x + 8 + i * 2, y + 8, 8, 16);
        }
    });
}

void Backgrounds() {
    // 512 x 1024 tiles: the game shows their top 768 rows, repeated across.
    Png("data/texture/background-00.png", 512, 1024, true, [](cairo_t* cr) {
        // With antialiasing off, every edge falls on whole pixels in one flat colour, so a test
        // can match exact pixel values.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        Rect(cr, kSkyFar, 0, 0, 512, 1024);
        // Each far building is 60 wide in a 64-wide slot, with its top heights[i] above row 768.
        // Its height of 1024 runs past the bottom of the tile and is clipped by cairo.
        const int heights[] = {300, 360, 250, 420, 330, 280, 390, 310};
        for (int i = 0; i < 8; ++i)
            Rect(cr, kCityFar, i * 64, 768 - heights[i], 60, 1024);
    });
    // This layer stays transparent outside the near buildings, including the 28-unit gaps between
    // them, so the far layer shows through.
    Png("data/texture/background-01.png", 512, 1024, false, [](cairo_t* cr) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        const int heights[] = {180, 240, 150, 210};
        for (int i = 0; i < 4; ++i) {
            const double x = i * 128 + 10, top = 768 - heights[i];
            Rect(cr, kCityNear, x, top, 100, 1024);
            // Windows start 16 units below each roof and repeat every 32 rows while above row 760.
            // Across, they start 14 units in and repeat every 28 units while left of x + 90,
            // giving three columns at x + 14, 42 and 70.
            for (double wy = top + 16; wy < 760; wy += 32)
                for (double wx = x + 14; wx < x + 90; wx += 28)
                    Rect(cr, kWindow, wx, wy, 10, 14);
        }
    });
}

void GameLogo() {
    // Centres the text on (256, 55), the middle of the 512 x 110 sheet.
    Png("data/texture/gamelogo.png", 512, 110, false,
        [](cairo_t* cr) { Text(cr, "AMBER TEAPOT", 56, 256, 55, kGold, kDark); });
}

void ContestLogo() {
    const int w = 512, h = 256;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    Rect(cr, kSplashBack, 0, 0, w, h);
    Rect(cr, kSplashPanel, 32, 32, w - 64, h - 64);
    Text(cr, "ROOF RUNNER", 48, w / 2.0, h / 2.0, C(255, 255, 255), kSplashBack);
    cairo_destroy(cr);
    // The flush makes cairo finish pending drawing before the pixel memory is read directly below.
    cairo_surface_flush(s);

    const std::string name = Out("data/texture/contestlogo.jpg");
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f)
        Fail("cannot write " + name);
    jpeg_compress_struct jc;
    jpeg_error_mgr jerr;
    jc.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&jc);
    jpeg_stdio_dest(&jc, f);
    jc.image_width = w;
    jc.image_height = h;
    jc.input_components = 3;
    jc.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space has to be set before this call.
    jpeg_set_defaults(&jc);
    jpeg_set_quality(&jc, 95, TRUE);
    jpeg_start_compress(&jc, TRUE);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::vector<unsigned char> row(size_t(w) * 3);
    while (jc.next_scanline < jc.image_height) {
        // RGB24 keeps each pixel as a native-endian 32-bit word with red in bits 16-23, green in
        // 8-15, blue in 0-7 and the top byte unused. Shifting the word rather than reading bytes
        // keeps the channel order right on either byte order. Rows are stride bytes apart, which
        // may be more than w * 4.
        const auto* px = reinterpret_cast<const uint32_t*>(data + jc.next_scanline * stride);
        for (int x = 0; x < w; ++x) {
            row[size_t(x) * 3] = static_cast<unsigned char>(px[x] >> 16);
            row[size_t(x) * 3 + 1] = static_cast<unsigned char>(px[x] >> 8);
            row[size_t(x) * 3 + 2] = static_cast<unsigned char>(px[x]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&jc, rows, 1);
    }
    jpeg_finish_compress(&jc);
    jpeg_destroy_compress(&jc);
    // fclose writes out the remaining buffered JPEG bytes, so its result is checked.
    if (std::fclose(f) != 0)
        Fail("cannot write " + name);
    cairo_surface_destroy(s);
}

// ---------------------------------------------------------------------------
// Sounds

constexpr int kRate = 22050;

// A small deterministic noise source.
double Noise() {
    // Performs one linear congruential step on 32 bits, wrapping by unsigned overflow, and maps
    // the top 24 bits to [-1, 1). The state starts from a constant, so every run gives the same
    // bytes.
    static uint32_t state = 0x12345678;
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1 << 24) * 2 - 1;
}

// Builds a mono 16-bit PCM WAV at kRate in memory, calling sample with each sample's time in
// seconds, then writes the file in one call.
void Wav(const std::string& name, double seconds, const std::function<double(double)>& sample) {
    // The sample count truncates: 0.15 s at 22050 Hz gives 3307.
    const int n = int(seconds * kRate);
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // Mono 16-bit means 2 bytes per sample and per frame, giving a byte rate of 44100. The RIFF
    // size is 36 header bytes plus the data.
    u32(36 + uint32_t(n) * 2);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(uint32_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        // Each value is clamped to [-1, 1] and scaled to at most ±30000, which stays inside the
        // int16 range with headroom.
        const double v = std::max(-1.0, std::min(1.0, sample(double(i) / kRate)));
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 30000))));
    }
    const std::string path = Out(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0)
        Fail("cannot write " + path);
}

// A sine whose frequency slides from f0 to f1 over the sound.
std::function<double(double)> Sweep(double f0, double f1, double seconds, double decay) {
    // The phase lives in a shared_ptr because lambdas copy their captures. Every copy of the
    // returned function, such as thump captured below, therefore advances one phase. Adding up
    // phase from the current frequency keeps the pitch equal to f at each moment. This assumes one
    // call per sample, in order.
    auto phase = std::make_shared<double>(0);
    return [=](double t) {
        const double f = f0 + (f1 - f0) * t / seconds;
        *phase += 2 * std::numbers::pi * f / kRate;
        return std::sin(*phase) * std::exp(-t * decay);
    };
}

void Sounds() {
    // All sounds share one Noise state, so the bytes of each file depend on the order of these
    // calls.
    Wav("data/sound/step.wav", 0.04, [](double t) { return Noise() * std::exp(-t * 90) * 0.6; });
    Wav("data/sound/jump.wav", 0.15, Sweep(300, 900, 0.15, 8));
    auto thump = Sweep(120, 60, 0.09, 25);
    Wav("data/sound/land.wav", 0.09,
        [thump](double t) { return thump(t) * 0.9 + Noise() * std::exp(-t * 60) * 0.2; });
    Wav("data/sound/death.wav", 0.6, Sweep(600, 100, 0.6, 3));
    // Switches between 900 Hz and 1200 Hz every 1/40 s, with 900 Hz when int(t * 40) is odd. The
    // captured phase carries on across each switch, so the wave has no jumps.
    Wav("data/sound/die.wav", 0.2, [phase = 0.0](double t) mutable {
        phase += 2 * std::numbers::pi * (int(t * 40) % 2 ? 900 : 1200) / kRate;
        return std::sin(phase) * std::exp(-t * 10) * 0.8;
    });
}

// ---------------------------------------------------------------------------
// Music: a short looping tune, Ogg Vorbis

void Music() {
    const int rate = 44100;
    const double beat = 0.25;
    // Each note is a semitone offset from 261.63 Hz and lasts one 0.25 s beat, so the 32 notes
    // make 8 seconds.
    const int notes[] = {0, 4, 7,  12, 7, 4,  2, 5, 9, 14, 9, 5,  -3, 0,  4, 9,
                         4, 0, -1, 2,  7, 11, 7, 2, 0, 4,  7, 12, 16, 12, 7, 4};
    const int count = int(sizeof notes / sizeof notes[0]);
    // The total length is 32 * 0.25 * 44100 = 352800 samples.
    const int n = int(count * beat * rate);
    std::vector<float> pcm(size_t(n), 0);
    for (int k = 0; k < count; ++k) {
        // Each semitone multiplies the frequency by 2^(1/12). For example, 12 gives 523.26 Hz, one
        // octave up.
        const double f = 261.63 * std::pow(2.0, notes[k] / 12.0);
        const int start = int(k * beat * rate), len = int(beat * rate);
        for (int i = 0; i < len && start + i < n; ++i) {
            const double t = double(i) / rate;
            // The envelope rises linearly over the first 5 ms, since t * 200 reaches 1 at 0.005 s,
            // so notes start without a click. It then decays exponentially.
            const double env = std::min(1.0, t * 200) * std::exp(-t * 6);
            // The melody peaks at 0.35 * 1.3 = 0.455 and the bass at 0.2, so their sum stays below
            // 1. The weaker sine is the partial at twice f.
            pcm[size_t(start + i)] += float(0.35 * env *
                                            (std::sin(2 * std::numbers::pi * f * t) +
                                             0.3 * std::sin(4 * std::numbers::pi * f * t)));
        }
        // a soft bass note on every other beat
        if (k % 2 == 0)
            for (int i = 0; i < 2 * len && start + i < n; ++i) {
                // Each bass note spans two beats, so with one every other beat they tile the track
                // exactly and the last ends at sample n. Its 65.41 Hz is 261.63 Hz divided by 4.
                const double t = double(i) / rate;
                pcm[size_t(start + i)] +=
                    float(0.2 * std::exp(-t * 4) * std::sin(2 * std::numbers::pi * 65.41 * t));
            }
    }

    const std::string path = Out("data/music/01.ogg");
    if (!WriteOggVorbis(path, pcm, {.channels = 1, .rate = rate, .quality = 0.3f, .serial = 24}))
        Fail("cannot write " + path);
}

} // namespace

int main(int argc, char** argv) {
    // Usage is amberteapot_assets OUT_DIR FACE.ttf.
    if (argc != 3)
        Fail("usage: amberteapot_assets OUT_DIR FACE.ttf");
    g_out = argv[1];
    FT_Library ft;
    FT_Face face;
    // The face has to load before any logo is drawn, because Text draws with g_face.
    if (FT_Init_FreeType(&ft) || FT_New_Face(ft, argv[2], 0, &face))
        Fail(std::string("cannot open ") + argv[2]);
    // The cairo face uses the FreeType face without owning it, so it is destroyed before
    // FT_Done_Face and FT_Done_FreeType.
    g_face = cairo_ft_font_face_create_for_ft_face(face, 0);
    Flint();
    BirdSheet();
    SplashSheet();
    NoAnimation();
    Backgrounds();
    GameLogo();
    ContestLogo();
    Sounds();
    Music();
    cairo_font_face_destroy(g_face);
    // Frees cairo's internal caches, including font data that refers to the FreeType face, before
    // that face is freed.
    cairo_debug_reset_static_data();
    FT_Done_Face(face);
    FT_Done_FreeType(ft);
    return 0;
}
