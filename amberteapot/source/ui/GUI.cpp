/*
 * Implements a small GUI of elements in a tree under the manager's "root" element. Each element
 * keeps its position both relative to its parent and absolute, and Destroy deletes its whole
 * subtree. Each frame the manager polls the mouse, turns position changes and button edges into
 * move, down and up events, and sends them from the root to the topmost element under the cursor.
 * It then updates and draws the tree in child order. Controls add text and colours, frames draw a
 * box with cut corners, and buttons track their state and call OnClick on release. Fonts are
 * looked up by case-folded name, and the first one loaded is the default.
 */
#include "GUI.h"

#include <GL/gl.h>

#include <algorithm>

#include "../Program.h"
#include "../StageController.h"

namespace amber {

// ---------------------------------------------------------------------------
// Elements

TGUIElement* TGUIElement::Holder() const {
    // An element without a parent hangs from the manager's root.
    return Parent ? Parent : (Manager ? Manager->Root : nullptr);
}

void TGUIElement::Create(TGUIManager* manager, std::string_view name, TGUIElement* parent) {
    Manager = manager;
    Parent = parent;
    Children.clear();
    Name = std::string(name);
    NameHash = amber::NameHash(Name);
    // The root joins no list. Every other element is appended to its holder, which places it on
    // top of its earlier siblings.
    if (Name != "root")
        if (TGUIElement* holder = Holder())
            holder->Children.push_back(this);
    // Reset runs after Manager is set, so TGUIControl::Reset can take the manager's default font.
    Reset();
    OnCreate();
}

void TGUIElement::Destroy() {
    OnDestroy();
    // The children are moved out first because each child's Destroy erases itself from this
    // element's list. With that list empty, the erase finds nothing and the loop here is not
    // disturbed.
    std::vector<TGUIElement*> children = std::move(Children);
    Children.clear();
    for (TGUIElement* child : children)
        child->Destroy();
    if (!Manager || Manager->Root != this)
        if (TGUIElement* holder = Holder())
            std::erase(holder->Children, this);
    // Elements must live on the heap, and every pointer to this element is dangling from here on.
    delete this;
}

void TGUIElement::Reset() {
    Left = Top = Width = Height = 0;
    RelLeft = RelTop = 0;
    Visible = Enabled = true;
}

void TGUIElement::SetLeft(int32_t x) {
    // Absolute position is the element's own offset plus the RelLeft of every ancestor: 10 inside
    // a parent at 100 inside a root at 0 gives Left 110. The children are then recomputed from
    // their own offsets.
    RelLeft = x;
    Left = x;
    for (TGUIElement* a = Parent; a; a = a->Parent)
        Left += a->RelLeft;
    for (TGUIElement* child : Children)
        child->SetLeft(child->RelLeft);
}

void TGUIElement::SetTop(int32_t y) {
    RelTop = y;
    Top = y;
    for (TGUIElement* a = Parent; a; a = a->Parent)
        Top += a->RelTop;
    for (TGUIElement* child : Children)
        child->SetTop(child->RelTop);
}

bool TGUIElement::HitTest() const {
    // The rectangle test is strict, so the edges miss: with Left 10 and Width 20, only x from 11
    // to 29 hits.
    return Visible && Manager &&
           PointInRect({Left, Top, Left + Width, Top + Height}, Manager->MousePos);
}

template <class Handler> bool TGUIElement::Dispatch(Handler&& handle) {
    if (!HitTest())
        return false;
    // Children are tried last first, so the one drawn on top gets the event first, and the first
    // child that claims it stops the search.
    for (size_t i = Children.size(); i-- > 0;)
        if (Children[i]->Dispatch(handle))
            return true;
    // A visible element under the cursor takes the event even when disabled.
    if (Enabled)
        handle(*this);
    // Returning true here keeps the event from reaching elements underneath.
    return true;
}

bool TGUIElement::DispatchMouseDown(uint8_t button) {
    return Dispatch([button](TGUIElement& e) { e.MouseDown(button); });
}

bool TGUIElement::DispatchMouseMove(TPointI point) {
    return Dispatch([point](TGUIElement& e) { e.MouseMove(point); });
}

bool TGUIElement::DispatchMouseUp(uint8_t button) {
    return Dispatch([button](TGUIElement& e) { e.MouseUp(button); });
}

void TGUIElement::RenderTree() {
    if (!Visible)
        return;
    Render();
    // An index loop is used so that children appended while drawing do not invalidate the
    // iteration.
    for (size_t i = 0; i < Children.size(); ++i)
        Children[i]->RenderTree();
}

void TGUIElement::UpdateTree() {
    if (!Visible)
        return;
    Update();
    for (size_t i = 0; i < Children.size(); ++i)
        Children[i]->UpdateTree();
}

// ---------------------------------------------------------------------------
// Controls

namespace {
void SetColor(float (&to)[4], float r, float g, float b, float a) {
    to[0] = r;
    to[1] = g;
    to[2] = b;
    to[3] = a;
}
} // namespace

void TGUIControl::Reset() {
    TGUIElement::Reset();
    Text.clear();
    SetColor(BackColor, 1, 1, 1, 1);
    SetColor(TextColor, 1, 1, 1, 1);
    // Null when there is no manager or no font was loaded.
    Font = Manager ? Manager->Fonts.GetDefaultFont() : nullptr;
}

void TGUIControl::Render() {
    glColor4fv(TextColor);
    if (Font)
        FontDraw(*Font, Text, static_cast<float>(Left), static_cast<float>(Top));
}

void TGUIImage::OnDestroy() {
    if (Picture)
        rqTextureUnload(Picture);
    Picture = nullptr;
}

void TGUIImage::SetPicture(const char* file) {
    if (Picture)
        rqTextureUnload(Picture);
    // The previous picture is unloaded before it is replaced. The picture's size is used only for
    // dimensions still at 0, so a size set earlier wins.
    Picture = rqTextureLoad(nullptr, file, 1, 0);
    if (!Picture)
        return;
    if (Width == 0)
        SetWidth(Picture->width);
    if (Height == 0)
        SetHeight(Picture->height);
}

void TGUIImage::Render() {
    TGUIControl::Render();
    if (!Picture)
        return;
    rqGLSetColor(0xFFFFFF, 255);
    rqGLTexEnable(Picture);
    glPushMatrix();
    rqGLDrawTexture(static_cast<float>(Left), static_cast<float>(Top),
                    static_cast<uint16_t>(std::clamp<int32_t>(Width, 0, UINT16_MAX)),
                    static_cast<uint16_t>(std::clamp<int32_t>(Height, 0, UINT16_MAX)), 0, 0);
    glPopMatrix();
}

void TGUIFrame::Reset() {
    TGUIControl::Reset();
    CornerSize = 3;
    Corners = 15;
    Border = true;
    SetColor(BorderColor, 1, 1, 1, 1);
    SetColor(BackColor, 0, 0, 0, 1);
}

void TGUIFrame::Render() {
    // The fill is a middle rectangle plus a trapezoid above and below for cut corners. With Top 0,
    // Height 40, CornerSize 3 and all corners cut, the middle spans y 3 to 37, and the top
    // trapezoid narrows from full width at y 3 to l+3 through r-3 at y 0.
    const float l = float(Left), t = float(Top), r = float(Left + Width), b = float(Top + Height);
    const float c = float(CornerSize);
    const bool topCut = Corners & (CornerTopLeft | CornerTopRight);
    const bool bottomCut = Corners & (CornerBottomLeft | CornerBottomRight);
    const float tl = Corners & CornerTopLeft ? c : 0, tr = Corners & CornerTopRight ? c : 0;
    const float bl = Corners & CornerBottomLeft ? c : 0, br = Corners & CornerBottomRight ? c : 0;
    const float midTop = topCut ? t + c : t, midBottom = bottomCut ? b - c : b;

    rqGLTexDisable();
    glColor4fv(BackColor);
    glBegin(GL_QUADS);
    glVertex2f(l, midTop);
    glVertex2f(r, midTop);
    glVertex2f(r, midBottom);
    glVertex2f(l, midBottom);
    if (topCut) {
        glVertex2f(l, midTop);
        glVertex2f(l + tl, t);
        glVertex2f(r - tr, t);
        glVertex2f(r, midTop);
    }
    if (bottomCut) {
        glVertex2f(l, midBottom);
        glVertex2f(r, midBottom);
        glVertex2f(r - br, b);
        glVertex2f(l + bl, b);
    }
    glEnd();
    if (!Border)
        return;

    // Line smoothing is enabled only for the border and switched off at the end.
    glEnable(GL_LINE_SMOOTH);
    // A width of 0 is no width: the current one applies.
    if (LineWidth > 0)
        glLineWidth(LineWidth);
    glColor4fv(BorderColor);
    glBegin(GL_LINES);
    // The sides span only the middle band. The top and bottom edges are shortened where corners
    // are cut, with diagonals joining them.
    glVertex2f(l, midTop);
    glVertex2f(l, midBottom);
    glVertex2f(r, midTop);
    glVertex2f(r, midBottom);
    if (topCut) {
        glVertex2f(l + tl, t);
        glVertex2f(r - tr, t);
        if (tl > 0) {
            glVertex2f(l, midTop);
            glVertex2f(l + tl, t);
        }
        if (tr > 0) {
            glVertex2f(r - tr, t);
            glVertex2f(r, midTop);
        }
    } else {
        glVertex2f(l, t);
        glVertex2f(r, t);
    }
    if (bottomCut) {
        glVertex2f(l + bl, b);
        glVertex2f(r - br, b);
        if (bl > 0) {
            glVertex2f(l, midBottom);
            glVertex2f(l + bl, b);
        }
        if (br > 0) {
            glVertex2f(r - br, b);
            glVertex2f(r, midBottom);
        }
    } else {
        glVertex2f(l, b);
        glVertex2f(r, b);
    }
    glEnd();
    glDisable(GL_LINE_SMOOTH);
}

// ---------------------------------------------------------------------------
// Buttons

void TGUIButton::Reset() {
    TGUIFrame::Reset();
    OnClick = nullptr;
    ButtonState = ButtonNormal;
    DrawFrame = true;
    ToggleMode = false;
    Toggled = false;
}

void TGUIButton::SetToggled(bool value) {
    Toggled = value;
    // A toggled button shows a slightly lighter background.
    if (value)
        SetColor(BackColor, 0.1f, 0.1f, 0.1f, 1);
    else
        SetColor(BackColor, 0, 0, 0, 1);
}

void TGUIButton::SetButtonState(uint8_t state) {
    if (state == ButtonState)
        return;
    ButtonState = state;
    OnStateChanged(state);
}

void TGUIButton::MouseDown(uint8_t) {
    SetButtonState(ButtonPressed);
}

void TGUIButton::MouseMove(TPointI) {
    // A press survives moves, so dragging across the button keeps it pressed.
    if (ButtonState != ButtonPressed)
        SetButtonState(ButtonHover);
}

void TGUIButton::MouseUp(uint8_t) {
    // Click runs first, so a toggle button's handler already sees the new Toggled value.
    Click();
    if (OnClick) {
        // The handler is copied because it may replace OnClick while running.
        TGUICallback handler = OnClick; // the handler may replace itself
        handler(*this);
    }
    // The release was dispatched here by hit-testing, so the cursor is still over the button.
    SetButtonState(ButtonHover);
}

void TGUIButton::Click() {
    if (ToggleMode)
        SetToggled(!Toggled);
}

void TGUIButton::Update() {
    // Leaving the button resets it. A release made elsewhere then goes to whatever element is
    // under the cursor.
    if ((ButtonState == ButtonHover || ButtonState == ButtonPressed) && !HitTest())
        SetButtonState(ButtonNormal);
}

void TGUIButton::Render() {
    if (DrawFrame)
        TGUIFrame::Render();
    static constexpr uint32_t kStateColors[] = {0xFFFFFF, 0xA71111, 0xE2CB4E};
    // The text colour follows the state, and states beyond ButtonPressed use the first colour.
    rqGLSetColor(kStateColors[ButtonState <= ButtonPressed ? ButtonState : 0], 255);
    if (!Font)
        return;
    // Centres the text: with Width 200 and text 80 wide, x = Left + 100 - 40.
    const int32_t x = Left + Width / 2 - FontHalfTextWidth(*Font, Text);
    const int32_t y = Top + Height / 2 - FontHalfLineHeight(*Font);
    FontDraw(*Font, Text, static_cast<float>(x), static_cast<float>(y));
}

// ---------------------------------------------------------------------------
// Fonts and the manager

TGUIFontCollection::~TGUIFontCollection() {
    Fonts.Clear(true);
}

TGUIFontCollection& TGUIFontCollection::AddFont(const char* name, const char* fontFile,
                                                const char* pictureFile, int8_t spacing,
                                                int8_t spaceExtra) {
    if (!name)
        return *this;
    auto* font = new TGUIFont;
    // Names are stored lowercased, so lookups ignore ASCII case, and the hash gives a quick first
    // check.
    font->Name = LowerAscii(name);
    font->NameHash = NameHash(font->Name);
    if (!FontLoad(font->Font, nullptr, fontFile, spacing, spaceExtra)) {
        // A font that fails to load is dropped, and the collection is still returned for chained
        // calls.
        delete font;
        return *this;
    }
    FontSetTexture(font->Font, rqTextureLoad(nullptr, pictureFile, 1, 0));
    // The first font that loads becomes the default.
    if (!DefaultFont)
        DefaultFont = &font->Font;
    Fonts.Add(font);
    return *this;
}

rqFont* TGUIFontCollection::GetFontByName(std::string_view name) const {
    const std::string folded = LowerAscii(name);
    const int32_t hash = NameHash(folded);
    for (int32_t i = 0; i < Fonts.Count(); ++i) {
        auto* font = static_cast<TGUIFont*>(Fonts.At(i));
        if (font->NameHash == hash && font->Name == folded)
            return &font->Font;
    }
    // An unknown name gets the default font, or null when none was loaded.
    return DefaultFont;
}

TGUIManager::TGUIManager() {
    // The root covers the whole screen, so it is hit wherever the cursor is inside the screen.
    Root = NewElement<TGUIElement>(this, "root", nullptr);
    Root->SetWidth(ScreenWidth);
    Root->SetHeight(ScreenHeight);
    rqPoint p{};
    rqInpGetMousePos(&p);
    // Reading the position now means the first HandleInput reports a move only if the mouse has
    // really moved.
    MousePos = {p.x, p.y};
    // Starts as released, so the first frame with a button down sends MouseDown.
    ButtonReleased = true;
}

TGUIManager::~TGUIManager() {
    if (Root)
        Root->Destroy();
    Root = nullptr;
}

void TGUIManager::Frame() {
    if (!Enabled)
        return;
    // Input is handled before drawing, so each frame shows states after that frame's events.
    HandleInput();
    Root->RenderTree();
}

void TGUIManager::HandleInput() {
    rqPoint p{};
    rqInpGetMousePos(&p);
    const TPointI pos{p.x, p.y};
    if (pos != MousePos) {
        MousePos = pos;
        ++MoveCount;
        if (Root->HitTest())
            Root->DispatchMouseMove(MousePos);
    }
    const uint8_t button = rqInpGetMouseBtnPress();
    // While the latch holds, the button counts as up, so no MouseDown is sent and no later MouseUp
    // follows.
    if (InputLatched()) {
        // A press that ended the stage before is no press here.
        ButtonReleased = true;
    } else if (button != 0 && ButtonReleased) {
        // Events are sent only on edges: one MouseDown per press and one MouseUp on release.
        // MouseUp always passes button 0.
        Root->DispatchMouseDown(button);
        ButtonReleased = false;
    } else if (button == 0 && !ButtonReleased) {
        Root->DispatchMouseUp(0);
        ButtonReleased = true;
    }
    // The update runs after dispatch, so a button the cursor has left returns to normal in the
    // same frame.
    Root->UpdateTree();
}

} // namespace amber
