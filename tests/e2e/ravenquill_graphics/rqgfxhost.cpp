// A host of libravenquill.so that draws one fixed scene with the drawing
// exports, so tests can check pixels:
//   (10,10) 40x40   frame 3 of a 2x2 sheet of the generated texture (yellow)
//   (60,10) 40x40   the whole texture flipped both ways
//   (110,10) 40x40  the clip of its bottom-left quadrant (blue)
//   (160,10) 128x20 a tile of a repeating copy, twice across
//   (10,60) 40x40   data\pic.png, (60,60) data/pic.tga, (110,60) data/pic.dds
//   "Hello" in white at (10,130); "Hi" in the 3D font in green at (200,150)
//   a magenta box at (10,200) once the console command "paint" ran;
//   the top-left 8x8 pixels stay black (draws without a texture or frames).
// The generated texture has four 32x32 quadrants: red, green / blue, yellow.
// The console opens with the backquote key; Escape ends the run.
#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ravenquill.h"

namespace {

rqTexture* g_quads = nullptr;
rqTexture* g_tiles = nullptr;
rqTexture* g_png = nullptr;
rqTexture* g_tga = nullptr;
rqTexture* g_dds = nullptr;
uint32_t g_font = 0, g_font3d = 0;
bool g_paint = false;
int32_t g_speed = 0;
long g_frames = 0;

void Say(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

void Paint(const char* arg) {
    g_paint = true;
    Say(std::string("paint [") + (arg ? arg : "nil") + "]");
}

std::vector<uint8_t> Quadrants() {
    static const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    std::vector<uint8_t> px(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* c = colours[(y >= 32 ? 2 : 0) + (x >= 32 ? 1 : 0)];
            uint8_t* p = &px[(y * 64 + x) * 4];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = 255;
        }
    return px;
}

void Init() {
    rqTextureParams(0, 0, 0);
    std::vector<uint8_t> px = Quadrants();
    g_quads = rqTextureCreate(64, 64, GL_RGBA8, GL_RGBA, px.data(), 0, 1);
    g_tiles = rqTextureCreate(64, 64, GL_RGBA8, GL_RGBA, px.data(), 0, 0);
    g_png = rqTextureLoad(nullptr, "data\\pic.png", 0, 1);
    rqTexture* again = rqTextureLoad(nullptr, "other/pic.png", 0, 1);
    Say("png " + std::string(g_png->name) + " shared=" + (again == g_png ? "1" : "0") +
        " refs=" + std::to_string(g_png->extraRefs));
    rqTextureUnload(again);
    g_tga = rqTextureLoad(nullptr, "data/pic.tga", 0, 1);
    Say("tga " + std::string(g_tga->name) + " " + std::to_string(g_tga->width) + "x" +
        std::to_string(g_tga->height));
    g_dds = rqTextureLoad(nullptr, "data/pic.dds", 0, 1);
    Say("dds " + std::string(g_dds->name));
    rqTexture* missing = rqTextureLoad(nullptr, "data/missing.jpg", 0, 0);
    Say("missing " + std::string(missing->name));
    g_font = rqGLFontInit(nullptr, 12);
    g_font3d = rqGLFontInit3D(nullptr);
    Say("fonts " + std::string(g_font ? "ok" : "none") + " " + (g_font3d ? "ok" : "none"));
    rqConsoleCreate(nullptr, 0x000040, 0xFFFFFF);
    rqConsoleRegCmd("paint", reinterpret_cast<void*>(&Paint), 0);
    rqConsoleRegCmd("speed", &g_speed, 1);
}

void Frame() {
    ++g_frames;
    glClearColor(0, 0, 0, 1);
    rqGLClearScreen(1, 1, 0);
    rqGLSetOrtho();
    rqGLSetBlend(0);
    rqGLSetColor(0xFFFFFF, 255);

    rqGLTexEnable(g_quads);
    glPushMatrix();
    rqGLDrawSprite(10, 10, 40, 40, 2, 2, 3, 0, 0);
    glPopMatrix();
    glPushMatrix();
    rqGLDrawTexture(60, 10, 40, 40, 0, 3);
    glPopMatrix();
    glPushMatrix();
    rqGLDrawClip(110, 10, 40, 40, 0, 32, 32, 32, 0);
    glPopMatrix();
    rqGLTexEnable(g_tiles);
    rqGLDrawTile(g_tiles, 160, 10, 128, 20, 0, 0);
    rqGLTexEnable(g_png);
    glPushMatrix();
    rqGLDrawTexture(10, 60, 40, 40, 0, 0);
    glPopMatrix();
    rqGLTexEnable(g_tga);
    glPushMatrix();
    rqGLDrawTexture(60, 60, 40, 40, 0, 0);
    glPopMatrix();
    rqGLTexEnable(g_dds);
    glPushMatrix();
    rqGLDrawTexture(110, 60, 40, 40, 0, 0);
    glPopMatrix();
    rqGLTexDisable();

    // Nothing bound, no texture, no frames: each draws nothing (a white
    // square at the top-left corner would show otherwise).
    rqGLTexEnable(nullptr);
    glPushMatrix();
    rqGLDrawClip(0, 0, 8, 8, 0, 0, 1, 1, 0);
    rqGLDrawSprite(0, 0, 8, 8, 0, 0, 0, 0, 0);
    rqGLDrawTile(nullptr, 0, 0, 8, 8, 0, 0);
    glPopMatrix();

    rqGLSetColor(0xFFFFFF, 255);
    rqGLFontDraw(g_font, 10, 130, "Hello");
    rqGLSetColor(0x00FF00, 255);
    glPushMatrix();
    glTranslatef(200, 150, 0);
    glScalef(30, -30, 1);
    rqGLFontRender3D(g_font3d, "Hi");
    glPopMatrix();

    if (g_paint) {
        rqGLSetColor(0xFF00FF, 255);
        glBegin(GL_QUADS);
        glVertex2f(10, 200);
        glVertex2f(40, 200);
        glVertex2f(40, 230);
        glVertex2f(10, 230);
        glEnd();
    }
    rqConsoleRender();
    if (g_frames == 2)
        Say("ready");
    if (rqInpKeyUp(0x1B))
        rqStop();
}

void Quit() {
    Say("speed " + std::to_string(g_speed));
    rqGLFontFree(g_font);
    rqGLFontFree(g_font3d);
}

} // namespace

int main() {
    rqRegProc(Init, nullptr, nullptr, Frame, Quit);
    rqSetCaption("RQ Graphics");
    rqStart(320, 240, 0, 0, 0, 0, 1);
    Say("returned");
    return 0;
}
