// Opens a 320 x 240 window titled "Quor media demo" on black and draws, in
// white with alpha blending:
//   - the sprite sheet's test card (cell 15) with DrawTex, 64 x 64 centred on (60, 60);
//   - the same card with Tex, half-side 32, mirrored left to right, centred on (160, 60);
//   - the same card with Tex along dir (0, 32), a quarter turn, centred on (260, 60);
//   - the text "AB" followed by glyph 127 at (40, 150) and glyph 1 at (200, 150).
// At start it loads and plays "data/sound/door.wav", logs the sizes it got and
// whether the door plays, and uploads the WAV as a texture (no format reads it).
// Escape ends it with exit code 0.
#include <GL/gl.h>

#include <string>

#include "DAudio.h"
#include "DControl.h"
#include "DDraw.h"
#include "DGraphFont.h"
#include "DGraphTex.h"
#include "Quor.h"

namespace {

TGraphTex sprite;
TGraphFont font;
TSound door;
bool logged = false;

const TVec2i CARD_POS(384, 384);
const TVec2i CARD_SIZE(128, 128);

void Init(TEngine e) {
    sprite = UploadTex(e->FDraw, TData("data/tex/sprite.tga"), true);
    font = UploadFont(e->FDraw, "data/font/c256.bit");
    TGraphTex bogus = UploadTex(e->FDraw, TData("data/sound/door.wav"), false);
    e->Log("G", "sprite " + std::to_string(sprite.Width) + "x" + std::to_string(sprite.Height));
    e->Log("G", "font cell " + std::to_string(font.Size.X) + "x" + std::to_string(font.Size.Y));
    e->Log("G", "bogus id " + std::to_string(bogus.Id));
    door = e->FAudio->LoadSound("data/sound/door.wav");
    e->FAudio->Play(door);
    e->Log("G", std::string("door playing ") + (e->FAudio->IsPlaying(door) ? "1" : "0"));
}

void Update(TEngine e) {
    if (e->FControl->Pressed(KEY_ESC)) {
        e->Log("G", "bye");
        e->StopLoop();
    }
}

void Render(TEngine e) {
    TDraw* d = e->FDraw;
    d->BeginRender();
    d->ClearScreen({0, 0, 0, 1});
    d->Start2D();
    d->BlendMode(BM_ALPHA);
    glColor4f(1, 1, 1, 1);
    DrawTex(d, sprite, {60, 60}, {64, 64}, CARD_POS, CARD_SIZE);
    Tex(d, sprite, {160, 60}, {32, 0}, CARD_POS, CARD_SIZE, true, false);
    Tex(d, sprite, {260, 60}, {0, 32}, CARD_POS, CARD_SIZE, false, false);
    TVec2f end = DrawText(d, font, {40, 150}, "AB\x7F", 0);
    DrawText(d, font, {200, 150}, "\x01", 0);
    d->EndRender();
    if (!logged) {
        logged = true;
        e->Log("G",
               "text ends at " + std::to_string(int(end.X)) + "," + std::to_string(int(end.Y)));
    }
}

} // namespace

int main() {
    Eng.InitDisplayMode(320, 240, QUOR_GL, 32);
    Eng.InitTitle("Quor media demo");
    Eng.InitInitFunc(&Init);
    Eng.InitRenderFunc(&Render);
    Eng.InitUpdateFunc(&Update, 30);
    Eng.Run();
    Eng.FAudio->FreeSound(door);
    FreeFont(Eng.FDraw, font);
    FreeTex(Eng.FDraw, sprite);
    return 0;
}
