// Generates the train game's pictures (PNG) and sounds (Ogg Vorbis) into a
// folder: flat, distinct colours that are easy to tell apart in pixel checks.
//
//   larkspur_assets OUT_DIR     (writes OUT_DIR/assets/s/... and OUT_DIR/assets/snd/...)
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ogg_writer.h"

namespace fs = std::filesystem;

namespace {

void rgb(cairo_t* cr, uint32_t c, double a = 1) {
    cairo_set_source_rgba(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0,
                          (c & 255) / 255.0, a);
}

bool png(const fs::path& path, int w, int h, const std::function<void(cairo_t*)>& draw) {
    fs::create_directories(path.parent_path());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE); // crisp edges, exact colours
    draw(cr);
    cairo_destroy(cr);
    fs::path tmp = path;
    tmp += ".tmp";
    bool ok = cairo_surface_write_to_png(s, tmp.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    if (ok)
        fs::rename(tmp, path);
    return ok;
}

void rect(cairo_t* cr, double x, double y, double w, double h, uint32_t c) {
    rgb(cr, c);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

bool ogg(const fs::path& path, const std::vector<float>& mono) {
    fs::create_directories(path.parent_path());
    return WriteOggVorbis(path.string(), mono,
                          {.channels = 1, .rate = 44100, .quality = 0.3f, .serial = 7});
}

std::vector<float> synth(double seconds, const std::function<float(double, std::mt19937&)>& fn) {
    std::mt19937 gen(42);
    std::vector<float> out(size_t(seconds * 44100));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = fn(i / 44100.0, gen);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: larkspur_assets OUT_DIR\n");
        return 2;
    }
    fs::path s = fs::path(argv[1]) / "assets" / "s";
    fs::path snd = fs::path(argv[1]) / "assets" / "snd";
    bool ok = true;

    // A sleeper with its two pieces of rail, lying across a track that runs
    // along the image's x axis. The rails reach 35 px either way: sleepers lie
    // 35 px apart, but up to about 65 px where one segment ends and the next
    // begins, and the rails must join there too.
    ok &= png(s / "sleeper.png", 70, 90, [](cairo_t* cr) {
        rect(cr, 29, 0, 12, 90, 0x8B5A2B);
        rect(cr, 0, 18, 70, 6, 0x505050);
        rect(cr, 0, 66, 70, 6, 0x505050);
    });
    ok &= png(s / "bogie.png", 40, 70, [](cairo_t* cr) { rect(cr, 0, 0, 40, 70, 0x303030); });
    // A car body, drawn along x (the direction of travel).
    ok &= png(s / "car.png", 210, 80, [](cairo_t* cr) {
        rect(cr, 0, 0, 210, 80, 0x2060C0);
        rect(cr, 10, 25, 190, 30, 0x6FA8E8);
    });
    ok &= png(s / "deadend.png", 100, 40, [](cairo_t* cr) {
        rect(cr, 0, 0, 100, 40, 0xC00000);
        for (int x = 10; x < 100; x += 30)
            rect(cr, x, 0, 12, 40, 0xFFFFFF);
    });
    ok &= png(s / "tunnel-enter.png", 160, 60, [](cairo_t* cr) {
        rect(cr, 0, 0, 160, 60, 0x606060);
        rect(cr, 30, 0, 100, 60, 0x202020);
    });
    auto arrow = [](bool left) {
        return [left](cairo_t* cr) {
            rgb(cr, 0xFFC000);
            if (left) {
                cairo_move_to(cr, 0, 20);
                cairo_line_to(cr, 40, 0);
                cairo_line_to(cr, 40, 40);
            } else {
                cairo_move_to(cr, 40, 20);
                cairo_line_to(cr, 0, 0);
                cairo_line_to(cr, 0, 40);
            }
            cairo_close_path(cr);
            cairo_fill(cr);
        };
    };
    ok &= png(s / "switch-indicator-left.png", 40, 40, arrow(true));
    ok &= png(s / "switch-indicator-right.png", 40, 40, arrow(false));
    // The dial: a half disc whose bottom centre is the needle's pivot.
    ok &= png(s / "gauge" / "bg.png", 300, 160, [](cairo_t* cr) {
        rgb(cr, 0x404040);
        cairo_arc(cr, 150, 160, 150, M_PI, 2 * M_PI);
        cairo_close_path(cr);
        cairo_fill(cr);
        rgb(cr, 0xE0E0E0);
        cairo_arc(cr, 150, 160, 140, M_PI, 2 * M_PI);
        cairo_close_path(cr);
        cairo_fill(cr);
    });
    ok &= png(s / "gauge" / "needle.png", 10, 140,
              [](cairo_t* cr) { rect(cr, 0, 0, 10, 140, 0xE00000); });
    struct Lamp {
        const char* name;
        int lit;
        uint32_t color;
    };
    for (Lamp l :
         {Lamp{"red", 0, 0xFF2020}, Lamp{"yellow", 1, 0xFFD000}, Lamp{"green", 2, 0x20D040}}) {
        ok &= png(s / "light" / (std::string(l.name) + ".png"), 40, 100, [l](cairo_t* cr) {
            rect(cr, 16, 80, 8, 20, 0x202020); // the post; its foot is the light's point
            rect(cr, 0, 0, 40, 80, 0x202020);
            for (int i = 0; i < 3; ++i)
                rect(cr, 8, 4 + i * 26, 24, 22, i == l.lit ? l.color : 0x505050);
        });
    }

    ok &= ogg(snd / "wheels.ogg", synth(1.0, [](double t, std::mt19937& g) {
                  // Two clacks per second, as wheels over rail joints.
                  double p = std::fmod(t, 0.5);
                  double env = p < 0.05 ? std::exp(-p * 80) : 0;
                  return float(env * std::uniform_real_distribution<double>(-0.6, 0.6)(g) +
                               0.05 * std::sin(2 * M_PI * 60 * t));
              }));
    ok &= ogg(snd / "grinding.ogg", synth(0.6, [](double t, std::mt19937& g) {
                  double env = std::min(1.0, t * 20) * std::max(0.0, 1 - t / 0.6);
                  return float(env * (0.3 * std::sin(2 * M_PI * 2400 * t) +
                                      0.1 * std::uniform_real_distribution<double>(-1, 1)(g)));
              }));
    // The loudest of the three by far (tests pick it out of a recording).
    ok &= ogg(snd / "wreck.ogg", synth(1.2, [](double t, std::mt19937& g) {
                  return float(std::exp(-t * 2) * std::uniform_real_distribution<double>(-1, 1)(g));
              }));

    if (!ok) {
        std::fprintf(stderr, "larkspur_assets: could not write every file\n");
        return 1;
    }
    return 0;
}
