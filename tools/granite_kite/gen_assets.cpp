// Writes the tank game's pictures, sound effects and music into a stage folder:
//   images/background.png, tank3.png, barrier.png, bullet.png, parametrs.png
//   Sound/Effects/pencil.wav, bubble.wav, button.wav
//   Sound/Music/CedarNotes.ogg, WillowHum.ogg
// Everything is drawn or synthesised here; the output is the same on every run.
#include <SFML/Audio.hpp>
#include <SFML/Graphics.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr unsigned kRate = 22050;

bool save(const sf::Image& image, const fs::path& path) {
    if (!image.saveToFile(path.string())) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// A light paper with a faint grid, tinted by the game for menus and the match.
sf::Image background() {
    sf::Image img;
    img.create(1920, 1080, sf::Color(236, 232, 222));
    for (unsigned y = 0; y < 1080; ++y) {
        for (unsigned x = 0; x < 1920; ++x) {
            if (x % 40 == 0 || y % 40 == 0)
                img.setPixel(x, y, sf::Color(220, 214, 200));
            else if ((x + y) % 80 < 2)
                img.setPixel(x, y, sf::Color(228, 224, 212));
        }
    }
    return img;
}

// White body so the player tints show clearly; barrel toward +x, centre (18, 25).
sf::Image tank() {
    sf::Image img;
    img.create(50, 50, sf::Color::Transparent);
    auto rect = [&img](int x0, int y0, int x1, int y1, sf::Color c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                img.setPixel(static_cast<unsigned>(x), static_cast<unsigned>(y), c);
    };
    // tracks with treads
    for (int top : {3, 39}) {
        rect(1, top, 38, top + 8, sf::Color(60, 60, 60));
        for (int x = 3; x < 38; x += 5)
            rect(x, top + 1, x + 1, top + 7, sf::Color(105, 105, 105));
    }
    // hull
    rect(4, 11, 36, 39, sf::Color(150, 150, 150));
    rect(5, 12, 35, 38, sf::Color::White);
    // barrel
    rect(18, 22, 49, 28, sf::Color(120, 120, 120));
    rect(19, 23, 47, 27, sf::Color(210, 210, 210));
    // turret
    for (int y = 14; y <= 36; ++y) {
        for (int x = 7; x <= 29; ++x) {
            double d = std::hypot(x - 18.0, y - 25.0);
            if (d <= 8.0)
                img.setPixel(static_cast<unsigned>(x), static_cast<unsigned>(y),
                             sf::Color(235, 235, 235));
            else if (d <= 10.0)
                img.setPixel(static_cast<unsigned>(x), static_cast<unsigned>(y),
                             sf::Color(110, 110, 110));
        }
    }
    return img;
}

// Opaque white: the game tints it to the floor and wall colours.
sf::Image barrier() {
    sf::Image img;
    img.create(50, 50, sf::Color::White);
    return img;
}

// A white ball of radius 8 in the middle of a 50 x 50 picture.
sf::Image bullet() {
    sf::Image img;
    img.create(50, 50, sf::Color::Transparent);
    for (unsigned y = 0; y < 50; ++y) {
        for (unsigned x = 0; x < 50; ++x) {
            double d = std::hypot(x + 0.5 - 25.0, y + 0.5 - 25.0);
            if (d <= 6.5)
                img.setPixel(x, y, sf::Color::White);
            else if (d <= 8.0)
                img.setPixel(x, y, sf::Color(170, 170, 170));
        }
    }
    return img;
}

// Status panel pieces:
//   (0, 0, 40, 30) frame (two clear rows at the bottom), whose top (0, 0, 40, 20) is also the HP
//   bar (tinted); (40, 19, 40, 11) reload bar; (0, 29, 30, 30) turn arrow pointing clockwise.
sf::Image panel() {
    sf::Image img;
    img.create(80, 60, sf::Color::Transparent);
    // Rows 28 and 29 stay clear: smoothing samples the row above the arrow.
    for (unsigned y = 0; y < 28; ++y) {
        for (unsigned x = 0; x < 40; ++x) {
            bool border = x == 0 || x == 39 || y == 0 || y == 27;
            sf::Color c = border   ? sf::Color(40, 40, 40)
                          : y < 20 ? sf::Color::White
                                   : sf::Color(70, 70, 70);
            img.setPixel(x, y, c);
        }
    }
    for (unsigned y = 19; y < 30; ++y) {
        for (unsigned x = 40; x < 80; ++x) {
            bool edge = y == 19 || y == 29;
            img.setPixel(x, y, edge ? sf::Color(20, 90, 140) : sf::Color(90, 200, 255));
        }
    }
    // Arc over the top from left to right, head pointing down on the right.
    const double cx = 15, cy = 45;
    for (unsigned y = 29; y < 60; ++y) {
        for (unsigned x = 0; x < 31; ++x) {
            double px = x + 0.5, py = y + 0.5;
            double d = std::hypot(px - cx, py - cy);
            bool arc = d >= 7 && d <= 11 && py <= cy + 1;
            bool head = py >= cy - 1 && py <= cy + 9 && std::fabs(px - 24) <= (cy + 9 - py) * 0.7;
            if (arc || head) {
                bool rim = (arc && (d < 8 || d > 10)) && !head;
                img.setPixel(x, y, rim ? sf::Color(120, 60, 0) : sf::Color(255, 190, 30));
            }
        }
    }
    return img;
}

using Samples = std::vector<std::int16_t>;

Samples synth(double seconds, const std::function<double(double)>& wave) {
    Samples out(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < out.size(); ++i) {
        double v = wave(static_cast<double>(i) / kRate);
        v = std::fmax(-1.0, std::fmin(1.0, v));
        out[i] = static_cast<std::int16_t>(v * 32000);
    }
    return out;
}

bool writeSound(const fs::path& path, const Samples& s) {
    sf::OutputSoundFile file;
    if (!file.openFromFile(path.string(), kRate, 1)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    file.write(s.data(), s.size());
    return true;
}

// Small deterministic noise for the pencil scratch.
double noise(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
}

double note(double t, double freq, double start, double length) {
    double u = t - start;
    if (u < 0 || u >= length)
        return 0;
    double env = std::fmin(1.0, u / 0.02) * std::exp(-3.0 * u / length);
    return env * (std::sin(2 * kPi * freq * u) + 0.3 * std::sin(4 * kPi * freq * u));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s STAGE_FOLDER\n", argv[0]);
        return 2;
    }
    fs::path root = argv[1];
    fs::create_directories(root / "images");
    fs::create_directories(root / "Sound" / "Effects");
    fs::create_directories(root / "Sound" / "Music");

    bool ok = save(background(), root / "images" / "background.png") &&
              save(tank(), root / "images" / "tank3.png") &&
              save(barrier(), root / "images" / "barrier.png") &&
              save(bullet(), root / "images" / "bullet.png") &&
              save(panel(), root / "images" / "parametrs.png");

    std::uint32_t seed = 12345;
    ok = ok && writeSound(root / "Sound" / "Effects" / "pencil.wav", synth(0.18, [&seed](double t) {
                              return 0.6 * noise(seed) * std::exp(-t * 18) *
                                     (0.6 + 0.4 * std::sin(2 * kPi * 45 * t));
                          }));
    ok = ok && writeSound(root / "Sound" / "Effects" / "bubble.wav", synth(0.14, [](double t) {
                              double f = 300 + 4000 * t;
                              return 0.7 * std::sin(2 * kPi * f * t) * std::exp(-t * 20);
                          }));
    ok = ok && writeSound(root / "Sound" / "Effects" / "button.wav", synth(0.05, [](double t) {
                              return 0.5 * std::sin(2 * kPi * 1200 * t) * std::exp(-t * 60);
                          }));

    // Menu tune: a slow pentatonic phrase, 8 s, loops cleanly.
    static const double melody[16] = {392, 440, 523, 587, 523, 440, 392, 330,
                                      294, 330, 392, 440, 392, 330, 294, 262};
    ok = ok && writeSound(root / "Sound" / "Music" / "CedarNotes.ogg", synth(8.0, [](double t) {
                              double v = 0;
                              for (int i = 0; i < 16; ++i)
                                  v += note(t, melody[i], i * 0.5, 0.6);
                              v += 0.5 * note(t, 131, 0, 4) + 0.5 * note(t, 98, 4, 4);
                              return 0.3 * v;
                          }));
    // Match tune: a low hum with a pulse, 8 s.
    ok = ok && writeSound(root / "Sound" / "Music" / "WillowHum.ogg", synth(8.0, [](double t) {
                              double pulse = 0.6 + 0.4 * std::sin(2 * kPi * 2 * t);
                              double v = std::sin(2 * kPi * 82.4 * t) +
                                         0.5 * std::sin(2 * kPi * 123.5 * t) +
                                         0.25 * std::sin(2 * kPi * 164.8 * t);
                              double fade = std::fmin(1.0, std::fmin(t / 0.05, (8.0 - t) / 0.05));
                              return 0.25 * v * pulse * fade;
                          }));
    return ok ? 0 : 1;
}
