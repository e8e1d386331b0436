// The test host of libravenquill.so, bound at load time as a game binds it.
// It prints each callback it receives, so tests can follow the engine's
// order, and by default paints its window in two flat halves (red over blue)
// so screenshots show which way up they are.
//
//   rqhost [--caption TEXT] [--size WxH] [--stop-frame N] [--stop-in init|load]
//          [--aa N] [--vsync] [--fullscreen] [--nolog] [--log NAME]
//          [--throw-load] [--throw-frame N] [--throw-quit] [--capture TEXT]
//          [--no-callbacks] [--scene] [--media ARCHIVE OGG WAV URL OUTDIR]
//
// Escape (held) ends the run; M moves the cursor to (10, 20) in the window;
// key-ups, button-ups (with the cursor), double clicks, wheel notches and the
// captured text (also as hex bytes) are printed as they are read.
//
// --scene draws one fixed scene with the drawing exports instead of the
// halves, so tests can check pixels (the generated texture has four 32x32
// quadrants: red, green / blue, yellow):
//   (10,10) 40x40   frame 3 of a 2x2 sheet of the generated texture (yellow)
//   (60,10) 40x40   the whole texture flipped both ways
//   (110,10) 40x40  the clip of its bottom-left quadrant (blue)
//   (160,10) 128x20 a tile of a repeating copy, twice across
//   (10,60) 40x40   data\pic.png, (60,60) data/pic.tga, (110,60) data/pic.dds
//   "Hello" in white at (10,130); "Hi" in the 3D font in green at (200,150)
//   the captured text in white at (10,175) with the bitmap font
//   a magenta box at (10,200) once the console command "paint" ran;
//   the top-left 8x8 pixels stay black (draws without a texture or frames).
// The console opens with the backquote key.
//
// --media reads an archive, plays a sample from it, streams the Ogg file,
// plays the WAV as looping MCI music, extracts the archive and downloads URL
// into OUTDIR from LoadProc, then runs until the sample has finished (the
// loop's housekeeping notices it), says whether vorbisfile was loaded, and
// stops.
#include <GL/gl.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "ravenquill.h"

namespace {

std::string g_caption = "RQ Host";
int g_width = 320, g_height = 240;
long g_stopFrame = 0;
std::string g_stopIn;
int g_aa = 0;
bool g_vsync = false, g_fullscreen = false, g_log = true, g_throwLoad = false;
bool g_capture = false, g_throwQuit = false, g_scene = false, g_media = false;
long g_throwFrame = 0;
std::string g_captureText;
std::string g_lastCapture;
long g_frames = 0;

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vprintf(format, ap);
    va_end(ap);
    std::putchar('\n');
    std::fflush(stdout);
}

std::string Hex(const std::string& bytes) {
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// --- the scene -----------------------------------------------------------------

namespace scene {

rqTexture* quads = nullptr;
rqTexture* tiles = nullptr;
rqTexture* png = nullptr;
rqTexture* tga = nullptr;
rqTexture* dds = nullptr;
uint32_t font = 0, font3d = 0;
bool paint = false;
int32_t speed = 0;

void Paint(const char* arg) {
    paint = true;
    Say("paint [%s]", arg ? arg : "nil");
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
    quads = rqTextureCreate(64, 64, GL_RGBA8, GL_RGBA, px.data(), 0, 1);
    tiles = rqTextureCreate(64, 64, GL_RGBA8, GL_RGBA, px.data(), 0, 0);
    png = rqTextureLoad(nullptr, "data\\pic.png", 0, 1);
    rqTexture* again = rqTextureLoad(nullptr, "other/pic.png", 0, 1);
    Say("png %s shared=%d refs=%u", png->name, again == png ? 1 : 0, png->extraRefs);
    rqTextureUnload(again);
    tga = rqTextureLoad(nullptr, "data/pic.tga", 0, 1);
    Say("tga %s %ux%u", tga->name, tga->width, tga->height);
    dds = rqTextureLoad(nullptr, "data/pic.dds", 0, 1);
    Say("dds %s", dds->name);
    rqTexture* missing = rqTextureLoad(nullptr, "data/missing.jpg", 0, 0);
    Say("missing %s", missing->name);
    font = rqGLFontInit(nullptr, 12);
    font3d = rqGLFontInit3D(nullptr);
    Say("fonts %s %s", font ? "ok" : "none", font3d ? "ok" : "none");
    rqConsoleCreate(nullptr, 0x000040, 0xFFFFFF);
    rqConsoleRegCmd("paint", reinterpret_cast<void*>(&Paint), rqCmdProc);
    rqConsoleRegCmd("speed", &speed, rqCmdInteger);
}

void Frame() {
    glClearColor(0, 0, 0, 1);
    rqGLClearScreen(1, 1, 0);
    rqGLSetOrtho();
    rqGLSetBlend(0);
    rqGLSetColor(0xFFFFFF, 255);

    rqGLTexEnable(quads);
    glPushMatrix();
    rqGLDrawSprite(10, 10, 40, 40, 2, 2, 3, 0, 0);
    glPopMatrix();
    glPushMatrix();
    rqGLDrawTexture(60, 10, 40, 40, 0, 3);
    glPopMatrix();
    glPushMatrix();
    rqGLDrawClip(110, 10, 40, 40, 0, 32, 32, 32, 0);
    glPopMatrix();
    rqGLTexEnable(tiles);
    rqGLDrawTile(tiles, 160, 10, 128, 20, 0, 0);
    rqGLTexEnable(png);
    glPushMatrix();
    rqGLDrawTexture(10, 60, 40, 40, 0, 0);
    glPopMatrix();
    rqGLTexEnable(tga);
    glPushMatrix();
    rqGLDrawTexture(60, 60, 40, 40, 0, 0);
    glPopMatrix();
    rqGLTexEnable(dds);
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
    rqGLFontDraw(font, 10, 130, "Hello");
    if (g_capture)
        rqGLFontDraw(font, 10, 175, rqInpGetReadKeys());
    rqGLSetColor(0x00FF00, 255);
    glPushMatrix();
    glTranslatef(200, 150, 0);
    glScalef(30, -30, 1);
    rqGLFontRender3D(font3d, "Hi");
    glPopMatrix();

    if (paint) {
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
}

void Quit() {
    Say("speed %d", speed);
    rqGLFontFree(font);
    rqGLFontFree(font3d);
}

} // namespace scene

// --- the media families ----------------------------------------------------------

namespace media {

const char* archive;
const char* ogg;
const char* wav;
const char* url;
std::string out;
uint16_t channel = 0xFFFF;
std::chrono::steady_clock::time_point start;

void Load() {
    Say("list %s", rqPackGetFileList(archive, ';'));
    uint32_t size = 0;
    uint8_t* text = rqPackLoadInMem(archive, "readme.txt", &size, nullptr);
    Say("readme %.*s", static_cast<int>(size), text ? reinterpret_cast<char*>(text) : "");
    rqPackReset(1);
    rqPackExtractFiles(archive, nullptr, -1, out.c_str());
    Say("sound %d", rqSoundInit(4));
    uint16_t id = rqSoundLoad(archive, "beep.wav");
    channel = rqSoundPlay(id, 0);
    Say("beep id %u channel %u playing %d", id, channel, rqSoundIsPlaying(channel));
    Say("ogg %d", rqOggLoad(ogg));
    rqOggPlay(1);
    Say("ogg playing %d", rqOggIsPlaying());
    rqMCIPlayFile(wav, 1);
    Say("session %d", rqInetSessionOpen());
    std::string file = out + "dl.bin";
    int ok = rqInetDownload(url, file.c_str());
    Say("download %d percent %u", ok, rqInetCurrentPercent());
    rqInetSessionClose();
    start = std::chrono::steady_clock::now();
}

// Whether a library of that name is in the process's address space.
int Mapped(const char* name) {
    FILE* f = std::fopen("/proc/self/maps", "r");
    if (!f)
        return -1;
    char line[4096];
    int found = 0;
    while (std::fgets(line, sizeof line, f))
        found |= std::strstr(line, name) != nullptr;
    std::fclose(f);
    return found;
}

void Frame() {
    // A bound on the run, not a measurement: a sample that never ends is
    // reported as such.
    bool timeUp = std::chrono::steady_clock::now() - start > std::chrono::seconds(20);
    if (!rqSoundIsPlaying(channel) || timeUp) {
        Say("beep finished %d ogg playing %d", !timeUp, rqOggIsPlaying());
        Say("vorbisfile mapped %d", Mapped("libvorbisfile"));
        rqStop();
    }
}

} // namespace media

// --- the callbacks -----------------------------------------------------------------

void Init() {
    // The engine thread runs pinned to processor 0, and callbacks run on it.
    cpu_set_t set;
    CPU_ZERO(&set);
    const bool pinned = pthread_getaffinity_np(pthread_self(), sizeof set, &set) == 0 &&
                        CPU_COUNT(&set) == 1 && CPU_ISSET(0, &set);
    Say("init handle=%s cpu0=%d", rqGetHandle() ? "yes" : "no", pinned ? 1 : 0);
    if (g_scene)
        scene::Init();
    if (g_stopIn == "init")
        rqStop();
}

void Load() {
    Say("load delta=%g", rqDeltaTime());
    if (g_capture)
        rqInpBeginReadKeys(g_captureText.c_str());
    if (g_media)
        media::Load();
    if (g_stopIn == "load")
        rqStop();
    if (g_throwLoad)
        throw std::runtime_error("the level file is missing");
}

void PaintHalves() {
    glViewport(0, 0, g_width, g_height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f); // blue: lower half
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, g_height / 2, g_width, g_height - g_height / 2);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f); // red: upper half
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

void Frame() {
    ++g_frames;
    if (g_frames <= 3)
        Say("frame %ld delta-ok=%d", g_frames, rqDeltaTime() >= 0.0 ? 1 : 0);
    if (g_scene)
        scene::Frame();
    else
        PaintHalves();
    for (int vk = 1; vk < 256; ++vk) {
        if (!rqInpKeyUp(static_cast<uint8_t>(vk)))
            continue;
        Say("keyup %d", vk);
        if (vk == 'M')
            rqInpSetMousePos(10, 20);
    }
    for (uint8_t b = 1; b <= 5; ++b) {
        if (rqInpMouseUp(b)) {
            rqPoint at{};
            rqInpGetMousePos(&at);
            Say("buttonup %d at %d,%d", b, at.x, at.y);
        }
        if (rqInpMouseDblClick(b))
            Say("dblclick %d", b);
    }
    if (uint16_t w = rqInpMouseWheel()) {
        Say("wheel %d", static_cast<int16_t>(w));
        rqInpReset();
    }
    if (g_capture && g_lastCapture != rqInpGetReadKeys()) {
        g_lastCapture = rqInpGetReadKeys();
        Say("text [%s] caret %u hex %s", g_lastCapture.c_str(), rqInpGetCaretPos(),
            Hex(g_lastCapture).c_str());
    }
    if (g_media)
        media::Frame();
    if (rqInpKeyPress(0x1B))
        rqStop();
    if (g_throwFrame > 0 && g_frames == g_throwFrame)
        throw std::runtime_error("frame failed");
    if (g_stopFrame > 0 && g_frames == g_stopFrame) {
        Say("stop at %ld", g_frames);
        rqStop();
    }
}

void Quit() {
    if (g_scene)
        scene::Quit();
    Say("quit frames=%ld", g_frames);
    if (g_throwQuit)
        throw std::runtime_error("quit failed");
}

} // namespace

int main(int argc, char** argv) {
    bool callbacks = true;
    std::string logName;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "rqhost: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--caption")
            g_caption = next();
        else if (a == "--size")
            std::sscanf(next().c_str(), "%dx%d", &g_width, &g_height);
        else if (a == "--stop-frame")
            g_stopFrame = std::atol(next().c_str());
        else if (a == "--stop-in")
            g_stopIn = next();
        else if (a == "--aa")
            g_aa = std::atoi(next().c_str());
        else if (a == "--vsync")
            g_vsync = true;
        else if (a == "--fullscreen")
            g_fullscreen = true;
        else if (a == "--nolog")
            g_log = false;
        else if (a == "--log")
            logName = next();
        else if (a == "--throw-load")
            g_throwLoad = true;
        else if (a == "--throw-frame")
            g_throwFrame = std::atol(next().c_str());
        else if (a == "--throw-quit")
            g_throwQuit = true;
        else if (a == "--capture") {
            g_capture = true;
            g_captureText = next();
        } else if (a == "--no-callbacks")
            callbacks = false;
        else if (a == "--scene")
            g_scene = true;
        else if (a == "--media") {
            g_media = true;
            static std::string args[5];
            for (std::string& s : args)
                s = next();
            media::archive = args[0].c_str();
            media::ogg = args[1].c_str();
            media::wav = args[2].c_str();
            media::url = args[3].c_str();
            media::out = args[4];
        } else {
            std::fprintf(stderr, "rqhost: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (callbacks)
        rqRegProc(Init, Load, nullptr, Frame, Quit);
    rqSetCaption(g_caption.c_str());
    if (!logName.empty())
        rqSetLogFileName(logName.c_str());
    Say("version %s timer %u", rqVersion(), rqGetTimer());
    rqStart(static_cast<uint16_t>(g_width), static_cast<uint16_t>(g_height), 0,
            static_cast<uint8_t>(g_aa), g_fullscreen, g_vsync, g_log);
    Say("returned");
    return 0;
}
