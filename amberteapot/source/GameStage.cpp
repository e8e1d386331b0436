/*
 * The game stage builds the sprite manager, the runner, the level and the GUI controls, then runs
 * one of three modes on each Update: menu, playing or totals. SetMode swaps the panels and the
 * heads-up display, and it turns sprite updates on when play starts and off in the menu. The
 * player's death callback fills the totals panel and switches to it. While playing, the landing
 * check compares the positions after this frame's movement with the step start recorded before
 * that movement, so the call order in Update matters.
 */
#include "GameStage.h"

#include <GL/gl.h>

#include <cmath>

#include "Particles.h"
#include "Program.h"
#include "Texts.h"

namespace amber {

namespace {

// Converts 0–255 channels to the 0–1 floats the controls use; 252 becomes about 0.988.
void SetRGBA(float (&to)[4], int r, int g, int b, int a) {
    to[0] = r / 255.0f;
    to[1] = g / 255.0f;
    to[2] = b / 255.0f;
    to[3] = a / 255.0f;
}

template <class T>
T* Place(const char* name, TGUIElement* parent, int32_t left, int32_t top, int32_t width = 0,
         int32_t height = 0) {
    // Size is set before position; width and height default to 0 for plain labels.
    T* e = NewElement<T>(GUIManager, name, parent);
    e->SetWidth(width);
    e->SetHeight(height);
    e->SetLeft(left);
    e->SetTop(top);
    return e;
}

// Centred on its parent (integer halves).
int32_t Centred(const TGUIElement* parent, int32_t width) {
    // Parent width 512 and width 200 give 156; with 301 and 201 the integer halves give 150 − 100
    // = 50.
    return parent->Width / 2 - width / 2;
}

TGUIFrame* ScreenFrame(const char* name, int32_t width, int32_t height) {
    // With a half screen of 512 × 384, a 512 × 400 frame gets left 256 and top 184.
    auto* f = Place<TGUIFrame>(name, nullptr, ScreenHalfWidth - width / 2,
                               ScreenHalfHeight - height / 2, width, height);
    SetRGBA(f->BackColor, 36, 22, 13, 240);
    return f;
}

} // namespace

TGameStage::TGameStage() {
    SpriteManager = std::make_unique<TSpriteManager>();
    SpriteManager->Create();
    SpriteManager->LoadFromXML("data\\sprites.xml");
    Player = NewThing<TPlayer>(SpriteManager->GetAnimationSet("Flint"));
    // Only death is acted on; see OnPlayerState.
    Player->OnStateChange = [this](TPlayer& p, uint8_t state) { OnPlayerState(p, state); };
    // A step that takes the runner past a roof's top and below the screen
    // at once still ends on that roof.
    Player->LandingAhead = [this](const TPlayer& p) {
        return !p.OnGround() && PassedRoof() != nullptr;
    };
    Player->Y = ScreenHalfHeight - 32;
    SpriteManager->AddSprite(Player);
    // One fifth of the screen height is both the camera's follow line and the highest roof top the
    // level allows; 768 gives 153.6.
    Level = std::make_unique<TLevel>(SpriteManager.get(), ScreenHeight / 5.0f);
    CreateControls();
}

TGameStage::~TGameStage() {
    // The GUI manager has already taken the controls with it.
    Level.reset();
    // The level keeps raw pointers to birds owned by the sprite manager, so the level is released
    // first.
    SpriteManager.reset();
}

void TGameStage::CreateControls() {
    RoofLabel = Place<TGUIControl>("lblRoof", nullptr, 20, 35);
    RoofLabel->Text = texts::Roofs;
    // The roof counter stays hidden until play starts and ShowDisplay shows it.
    RoofLabel->Hide();
    RoofValue = Place<TGUIControl>("lblRoofVal", nullptr, 110, 35);
    RoofValue->Hide();
    SetRGBA(RoofValue->TextColor, 252, 209, 79, 255);
    // The left position is a placeholder; Update right-aligns this label every frame from its text
    // width.
    DistanceValue = Place<TGUIControl>("lblDist", nullptr, 0, 20);
    DistanceValue->Font = GUIManager->Fonts.GetFontByName("digits");
    SetRGBA(DistanceValue->TextColor, 167, 17, 17, 255);

    MenuFrame = ScreenFrame("frmMenu", 512, 400);
    auto* logo = Place<TGUIImage>("logo", MenuFrame, 0, 20);
    logo->SetPicture("data\\texture\\gamelogo.png");
    auto button = [&](const char* name, TGUIElement* parent, int32_t left, int32_t top,
                      int32_t width, const char* text, TGUICallback onClick) {
        auto* b = Place<TGUIButton>(name, parent, left, top, width, 40);
        b->Text = text;
        b->OnClick = std::move(onClick);
        return b;
    };
    button("btnPlay", MenuFrame, Centred(MenuFrame, 200), 140, 200, texts::Play,
           [this](TGUIButton&) { SetMode(ModePlaying); });
    SoundsButton = button("btnSounds", MenuFrame, Centred(MenuFrame, 200), 200, 200,
                          texts::SoundsOn, [this](TGUIButton& b) { ToggleSounds(b); });
    // ToggleSounds and ToggleMusic read Toggled, so this button keeps an on/off state.
    SoundsButton->ToggleMode = true;
    MusicButton = button("btnMusic", MenuFrame, Centred(MenuFrame, 200), 260, 200, texts::MusicOn,
                         [this](TGUIButton& b) { ToggleMusic(b); });
    MusicButton->ToggleMode = true;
    button("btnExit", MenuFrame, Centred(MenuFrame, 200), 320, 200, texts::Exit,
           [](TGUIButton&) { rqStop(); });

    TotalsFrame = ScreenFrame("frmTotals", 300, 210);
    Place<TGUIControl>("lblGameover", TotalsFrame, 80, 10)->Text = texts::GameOver;
    Place<TGUIControl>("lblRoofs", TotalsFrame, 20, 70)->Text = texts::Roofs;
    TotalRoofs = Place<TGUIControl>("lblRoofsVal", TotalsFrame, 110, 70);
    SetRGBA(TotalRoofs->TextColor, 252, 209, 79, 255);
    Place<TGUIControl>("lblDist", TotalsFrame, 20, 100)->Text = texts::Distance;
    TotalDistance = Place<TGUIControl>("lblDistVal", TotalsFrame, 160, 100);
    SetRGBA(TotalDistance->TextColor, 167, 17, 17, 255);
    button("btnReplay", TotalsFrame, 20, 150, 110, texts::Again,
           [this](TGUIButton&) { SetMode(ModePlaying); });
    button("btnReplay", TotalsFrame, 170, 150, 110, texts::Menu,
           [this](TGUIButton&) { SetMode(ModeMenu); });
    TotalsFrame->Hide();
}

void TGameStage::ToggleSounds(TGUIButton& button) {
    // Sound is on exactly when the button is not toggled, and the label follows.
    SoundOn = !button.Toggled;
    rqSoundEnable(SoundOn);
    button.Text = SoundOn ? texts::SoundsOn : texts::SoundsOff;
}

void TGameStage::ToggleMusic(TGUIButton& button) {
    // Toggled pauses the music; untoggling starts playback again through rqOggPlay(1).
    if (button.Toggled) {
        rqOggPause();
        button.Text = texts::MusicOff;
    } else {
        rqOggPlay(1);
        button.Text = texts::MusicOn;
    }
}

void TGameStage::ShowDisplay(bool show) {
    // The roof label, the roof count and the distance are shown and hidden together.
    for (TGUIControl* c : {RoofLabel, RoofValue, DistanceValue}) {
        if (show)
            c->Show();
        else
            c->Hide();
    }
}

void TGameStage::SetMode(uint8_t mode) {
    // Mode starts as ModeNone, so the first SetMode(ModeMenu) from Enter still runs.
    if (mode == Mode)
        return;
    switch (mode) {
    case ModeMenu:
        TotalsFrame->Hide();
        MenuFrame->Show();
        ShowDisplay(false);
        SpriteManager->SetActive(false);
        break;
    case ModePlaying:
        if (Mode == ModeMenu)
            MenuFrame->Hide();
        if (Mode == ModeTotals)
            TotalsFrame->Hide();
        // Restart only after a death; coming back from the menu mid-run keeps the current run.
        if (Player->State == PlayerDead)
            Restart();
        ShowDisplay(true);
        SpriteManager->SetActive(true);
        break;
    // Sprites keep their active state here, but Update in totals mode only advances particles, so
    // the world stays frozen while the blood keeps falling.
    case ModeTotals:
        MenuFrame->Hide();
        TotalsFrame->Show();
        ShowDisplay(false);
        break;
    }
    Mode = mode;
}

void TGameStage::Restart() {
    // The roofs are re-placed below, so the recorded step would belong to the old layout and must
    // not feed the next landing check.
    StepStart.Valid = false;
    ParticleManager->StopAll();
    Level->Reset();
    Player->ResetRun();
    Player->X = 150;
    const TGround* first = Level->Grounds.Count() ? Level->Grounds.Roof(0) : nullptr;
    // Starts the runner two heights above the first roof's top: with the top at 384 and height 64,
    // Y is 256. With no roofs, 0 stands in for the top.
    Player->Y = (first ? first->Y : 0) - 2.0f * Player->Height;
    Player->SetVisible(true);
}

void TGameStage::Enter() {
    Restart();
    SetMode(ModeMenu);
}

void TGameStage::OnPlayerState(TPlayer& player, uint8_t state) {
    if (state != PlayerDead)
        return;
    ParticleManager->Emit("blood", {player.X, player.Y});
    player.SetVisible(false);
    // The totals are filled before SetMode shows the panel.
    TotalRoofs->Text = IntToText(player.RoofCount);
    TotalDistance->Text = FloatToText(player.Distance, 2);
    SetMode(ModeTotals);
}

void TGameStage::CameraFollow() {
    // Camera.Y stays 0 while the runner is at or below the threshold. Above it, the world shifts
    // down by the difference: threshold 153.6 and Y 100 give 53.6, which keeps the runner drawn at
    // the threshold line.
    Camera.Y = Player->Y >= Level->CameraThreshold ? 0 : Level->CameraThreshold - Player->Y;
    Camera.UpdateMove();
}

void TGameStage::CheckLanding() {
    // The first matching roof wins and ends the check.
    for (int32_t i = 0; i < Level->Grounds.Count(); ++i) {
        TGround* roof = Level->Grounds.Roof(i);
        if (roof == Player->LeftRoof)
            continue;
        const bool passed = PassedTop(i);
        if (!passed && !TThingManager::Overlap(*roof, *Player))
            continue;
        // A landing needs the runner's Y to be at least half its height above the roof top: with
        // the top at 400 and height 64, Y 368 lands and Y 380 falls. In both cases the roof
        // becomes the player's ground.
        if (passed || roof->Y - Player->Height / 2.0f >= Player->Y)
            Player->SetState(PlayerRunning);
        else
            Player->SetState(PlayerFalling);
        Player->SetGround(roof);
        return;
    }
}

void TGameStage::RecordStepStart() {
    StepStart.Valid = true;
    StepStart.PlayerX = Player->X;
    StepStart.Feet = Player->Y + Player->Height;
    // Resized on every call so that PassedTop's bounds check matches the current roof count.
    StepStart.RoofX.resize(static_cast<size_t>(Level->Grounds.Count()));
    for (int32_t i = 0; i < Level->Grounds.Count(); ++i)
        StepStart.RoofX[static_cast<size_t>(i)] = Level->Grounds.Roof(i)->X;
}

bool TGameStage::PassedTop(int32_t index) const {
    // Nothing counts as passed before the first recorded step, for example right after Restart.
    if (!StepStart.Valid || static_cast<size_t>(index) >= StepStart.RoofX.size())
        return false;
    const TGround& roof = *Level->Grounds.Roof(index);
    const float startX = StepStart.RoofX[static_cast<size_t>(index)];
    // Roofs only move left; one further right was placed anew during the step.
    if (roof.X > startX)
        return false;
    const float before = StepStart.Feet;
    const float after = Player->Y + Player->Height;
    // The feet must start at or above the top and end below it. That also makes after > before, so
    // the division below never divides by zero. Example: before 395, after 410 and top 400 give t
    // = 5/15 ≈ 0.33.
    if (!(before <= roof.Y && after > roof.Y))
        return false;
    // Over the roof from the moment the feet reached its top to the end of
    // the step: the runner's left edge relative to the roof's, at both ends.
    const float t = (roof.Y - before) / (after - before);
    const float from = StepStart.PlayerX - startX;
    const float to = Player->X - roof.X;
    // Horizontal overlap of the runner's span with the roof span [0, roof.Width), in the roof's
    // own coordinates.
    auto over = [&](float left) { return left < roof.Width && left + Player->Width > 0; };
    return over(from + (to - from) * t) && over(to);
}

TGround* TGameStage::PassedRoof() const {
    for (int32_t i = 0; i < Level->Grounds.Count(); ++i) {
        TGround* roof = Level->Grounds.Roof(i);
        // Same exclusion as CheckLanding, so the roof just left cannot catch the runner again.
        if (roof != Player->LeftRoof && PassedTop(i))
            return roof;
    }
    return nullptr;
}

bool TGameStage::KeyDown() const {
    // Any key except Escape, key code 27, which is handled on release by EscReleased; one Escape
    // press therefore never also counts as a start or a jump.
    return !InputLatched() && rqInpPressAnyKey() && !rqInpKeyPress(27);
}

bool TGameStage::EscReleased() const {
    return !InputLatched() && rqInpKeyUp(27);
}

void TGameStage::Update() {
    switch (Mode) {
    case ModeMenu:
        if (EscReleased())
            rqStop();
        else if (KeyDown())
            SetMode(ModePlaying);
        break;
    case ModePlaying: {
        CameraFollow();
        if (EscReleased())
            SetMode(ModeMenu);
        else if (KeyDown())
            Player->Jump();
        // This must run before RecordStepStart overwrites the step that this frame's positions are
        // compared with.
        if (!Player->OnGround())
            CheckLanding();
        RecordStepStart();
        Level->Update(Player->Speed);
        Level->CheckBirds(*Player);
        SpriteManager->Update();
        // Effects drift left at an eighth of the runner's speed: speed 400 moves them 50 units per
        // second.
        ParticleManager->Drift(-Player->Speed / 8);
        ParticleManager->Update();
        RoofValue->Text = IntToText(Player->RoofCount);
        // Rounded to the nearest integer under the default rounding mode, where halves go to even:
        // 12.5 shows 12.
        DistanceValue->Text = IntToText(static_cast<int64_t>(std::nearbyint(Player->Distance)));
        const int32_t width =
            DistanceValue->Font ? FontTextWidth(*DistanceValue->Font, DistanceValue->Text) : 0;
        // Right-aligns 20 units from the edge: text width 80 on a 1024-wide screen gives left 924.
        // A label without a font counts as width 0.
        DistanceValue->SetLeft(ScreenWidth - width - 20);
        break;
    }
    case ModeTotals:
        if (EscReleased())
            SetMode(ModeMenu);
        else if (KeyDown())
            SetMode(ModePlaying);
        // Only the particles move in this mode; the world stays still behind the panel.
        ParticleManager->Update();
        break;
    }
}

void TGameStage::Frame() {
    TStage::Frame();
    glClearColor(0.79f, 0.713f, 0.65f, 1);
    rqGLClearScreen(1, 0, 0);
    rqGLSetBlend(1);
    rqGLSetOrtho();
    // Drawn before Camera.Apply, so the background ignores the camera's offset and zoom.
    Level->RenderBackground();
    Camera.Apply();
    Level->RenderRoofs();
    SpriteManager->Render();
    ParticleManager->Render();
    // Resets the camera transform so the GUI is drawn in screen coordinates.
    glLoadIdentity();
    GUIManager->Frame();
}

} // namespace amber
