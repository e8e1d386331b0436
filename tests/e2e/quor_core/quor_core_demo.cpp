// Opens a 320 x 240 window titled "Quor core demo", draws a red filled
// rectangle at (10, 10, 50, 30), a green 3-pixel outline at (100, 20, 40, 40)
// and a blue 1-pixel outline at (200, 100, 20, 20) on black, and a yellow
// 40 x 20 rectangle drawn at half scale from (250, 150), a white rectangle of
// negative size from (300, 230), dark red added over dark blue at (150, 180)
// and (160, 180), a swatch of each blend mode over grey along y = 70, and a
// cyan triangle (10, 200), (50, 200), (10, 230); logs
// every key and
// button that becomes held or released with its code, the frames per second
// when they change, and ends with exit code 0 when Escape is held.
// "--fullscreen" asks for the full-screen display mode; "--size WxH" asks for
// another window size.
#include <GL/gl.h>

#include <cstdio>
#include <string>

#include "DControl.h"
#include "DDraw.h"
#include "Quor.h"

namespace {

bool held[256];
int32_t lastFps = -1;

void Init(TEngine e) {
    e->Log("G", "init " + std::to_string(e->FUpdateInterval));
}

void Update(TEngine e) {
    for (int code = 0; code < 256; ++code) {
        const bool now = e->FControl->Pressed(static_cast<uint8_t>(code));
        if (now != held[code]) {
            held[code] = now;
            e->Log("G", std::string(now ? "pressed " : "released ") + std::to_string(code));
        }
    }
    if (e->FFps != lastFps) {
        lastFps = e->FFps;
        e->Log("G", "fps " + std::to_string(lastFps));
    }
    if (e->FControl->Pressed(KEY_ESC)) {
        e->Log("G", "bye");
        e->StopLoop();
    }
}

void Render(TEngine e) {
    TDraw& d = *e->FDraw;
    d.BeginRender();
    d.ClearScreen({0, 0, 0, 1});
    d.Start2D();
    d.BlendMode(BM_NO);
    glColor4f(1, 0, 0, 1);
    d.RectFilled({{10, 10}, {50, 30}});
    glColor4f(0, 1, 0, 1);
    d.Width(3).Rect({{100, 20}, {40, 40}});
    glColor4f(0, 0, 1, 1);
    d.Width(1).Rect({{200, 100}, {20, 20}});
    // A negative size is drawn towards the top left: (290, 220) .. (299, 229).
    glColor4f(1, 1, 1, 1);
    d.RectFilled({{300, 230}, {-10, -10}});
    // Additive blending: dark red added over dark blue where they overlap.
    glColor4f(0, 0, 0.5f, 1);
    d.RectFilled({{150, 180}, {20, 20}});
    d.BlendMode(BM_ADD);
    glColor4f(0.5f, 0, 0, 1);
    d.RectFilled({{160, 180}, {20, 20}});
    d.BlendMode(BM_NO);
    // Each blend mode over mid grey, left to right BM_NO .. BM_ALPHA_ADD: a
    // 15 x 15 swatch of (1, 0.5, 0, 0.5) from (10 + 20 i, 70).
    for (int i = 0; i <= BM_ALPHA_ADD; ++i) {
        const TRect2i swatch{{10 + 20 * i, 70}, {15, 15}};
        d.BlendMode(BM_NO);
        glColor4f(0.5f, 0.5f, 0.5f, 1);
        d.RectFilled(swatch);
        d.BlendMode(static_cast<TBlendMode>(i));
        glColor4f(1, 0.5f, 0, 0.5f);
        d.RectFilled(swatch);
    }
    d.BlendMode(BM_NO);
    // A filled triangle in the current colour.
    glColor4f(0, 1, 1, 1);
    d.Triangle({10, 200}, {50, 200}, {10, 230});
    // Half scale after the offset: covers (250, 150) .. (269, 159).
    d.Start2D({250, 150}, 0.5f);
    glColor4f(1, 1, 0, 1);
    d.RectFilled({{0, 0}, {40, 20}});
    d.EndRender();
}

} // namespace

int main(int argc, char** argv) {
    bool fullscreen = false;
    int width = 320, height = 240;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--fullscreen")
            fullscreen = true;
        else if (arg == "--size" && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &width, &height);
    }
    Eng.InitDisplayMode(width, height, QUOR_GL | (fullscreen ? QUOR_FULLSCREEN : 0), 32);
    Eng.InitTitle("Quor core demo");
    Eng.InitInitFunc(&Init);
    Eng.InitRenderFunc(&Render);
    Eng.InitUpdateFunc(&Update, 30);
    Eng.Run();
    return 0;
}
