/*
 * Draws the common label and button with the style of a TGuiCommon root. The style file gives the
 * font and four colours, the root owns and frees that style, and widgets look it up through their
 * GUI on every draw. Buttons fill with a secondary colour and outline with a primary one,
 * switching to the active pair while the cursor is over them.
 */
#include "dgui_common.h"

#include <GL/gl.h>

#include "DDraw.h"
#include "dcolors.h"
#include "drect2i.h"
#include "dstreamfile.h"

TGuiCommon GuiCommon;

namespace {

void SetColor(uint32_t color) {
    glColor4ub(GetRed(color), GetGreen(color), GetBlue(color), GetAlpha(color));
}

TEngine EngineOf(const TWidget* w) {
    // A widget outside a GUI, or under a root with no engine, falls back to the global Eng.
    return w->FGui && w->FGui->FEng ? w->FGui->FEng : &Eng;
}

} // namespace

// ---------------------------------------------------------------------------
// TGuiStyle

void TGuiStyle::Init(const std::string& fileName) {
    FJson.Init();
    FMainFont = TGraphFont{};
    ParseJson(TData(fileName), FJson, false);
    FMainFont = UploadFont(Eng.FDraw, FJson.Get("font", GUI_DEFAULT_FONT));
    ReadColors();
}

void TGuiStyle::ReadColors() {
    PJson colors = FJson.Get("colors", EmptyJson());
    // Each key falls back to its default: primary-active is opaque white, and the other three are
    // opaque black.
    FColorPrimaryActive = StrToColor(colors->Get("primary-active", "ffffffff"));
    FColorPrimaryNormal = StrToColor(colors->Get("primary-normal", "000000ff"));
    FColorSecondaryActive = StrToColor(colors->Get("secondary-active", "000000ff"));
    FColorSecondaryNormal = StrToColor(colors->Get("secondary-normal", "000000ff"));
}

void TGuiStyle::Done() {
    // An id of 0 means no texture was uploaded; resetting afterwards makes a second Done free
    // nothing.
    if (FMainFont.Tex.Id != 0)
        FreeFont(Eng.FDraw, FMainFont);
    FMainFont = TGraphFont{};
    FJson.Done();
}

// ---------------------------------------------------------------------------
// Widgets

bool TWidgetCommon::IsMouseIn() const {
    return IsPointIn(GetWindowCursor(EngineOf(this)));
}

PGuiStyle TWidgetCommon::Style() const {
    // Under any other kind of root the cast gives null, and labels and buttons then draw nothing.
    auto* root = dynamic_cast<TGuiCommon*>(FGui);
    return root ? root->FStyle : nullptr;
}

void TCommonLabel::Init(PWidget parent, const TVec2i& pos, const std::string& caption) {
    TWidgetCommon::Init(parent);
    Pos = pos;
    Caption = caption;
}

void TCommonLabel::DoRender() {
    PGuiStyle style = Style();
    if (!style)
        return;
    SetColor(style->FColorPrimaryNormal);
    DrawText(EngineOf(this)->FDraw, style->FMainFont, Pos.ToFloat(), Caption, 0);
}

void TCommonButton::Init(PWidget parent, const TVec2i& pos, const TVec2i& size,
                         const std::string& caption, TOnPressed onPressed) {
    TWidgetCommon::Init(parent);
    Pos = pos;
    Size = size;
    Caption = caption;
    FOnPressed = std::move(onPressed);
}

void TCommonButton::DoRender() {
    PGuiStyle style = Style();
    if (!style)
        return;
    TDraw* draw = EngineOf(this)->FDraw;
    // Read once so the fill and the outline use the same pair.
    const bool in = IsMouseIn();
    SetColor(in ? style->FColorSecondaryActive : style->FColorSecondaryNormal);
    draw->RectFilled(Rect2i(Pos, Size));
    SetColor(in ? style->FColorPrimaryActive : style->FColorPrimaryNormal);
    draw->Width(2);
    draw->Rect(Rect2i(Pos, Size));
    draw->Width(1);
    const TVec2f t = GetTextSize(draw, style->FMainFont, Caption);
    // Centres the text: Pos (100, 50), Size (200, 40) and a text of 80 by 16 give (160, 62).
    const TVec2f at = Pos.ToFloat() + (Size.ToFloat() - t) * 0.5f;
    DrawText(draw, style->FMainFont, at, Caption, 0);
}

bool TCommonButton::DoOnLeftMouseClick(const TVec2i& pos) {
    // A press needs both a point inside the button, edges included, and a handler.
    if (IsPointIn(pos) && FOnPressed) {
        // A copy: the handler may end and release this very button.
        const TOnPressed pressed = FOnPressed;
        pressed(this);
    }
    return true;
}

// ---------------------------------------------------------------------------
// TGuiCommon

void TGuiCommon::Init() {
    TGui::Init(&Eng);
    FFont = TGraphFont{};
    // The style is the root's own keeper, flagged internal so Done releases only a style this root
    // read itself.
    FStyle = &FStyleKeeper;
    FStyleKeeper.Init(GUI_STYLE_FILE);
    FStyleInternal = true;
}

void TGuiCommon::Done() {
    if (FStyleInternal) {
        FStyleKeeper.Done();
        FStyleInternal = false;
    }
    // The style is dropped before TWidget::Done ends the children.
    FStyle = nullptr;
    TWidget::Done();
}
