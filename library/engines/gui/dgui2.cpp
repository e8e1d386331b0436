#include "dgui2.h"

#include <algorithm>

namespace {

using TWalk = TTreeWalk<PWidget>;

TGuiCursorSource gCursorSource = nullptr;

TEngine EngineOf(const TWidget* w) {
    return w->FGui && w->FGui->FEng ? w->FGui->FEng : &Eng;
}

} // namespace

TGui Gui;

namespace {
struct TGuiFinaliser {
    ~TGuiFinaliser() { Gui.Done(); }
} gGuiFinaliser;
} // namespace

TVec2i GetWindowCursor(TEngine engine) {
    if (gCursorSource)
        return gCursorSource();
    if (!engine || !engine->FWinApi)
        return {};
    TVec2i p = engine->FWinApi->GetMouse();
    if (engine->FWinApi->FWindow)
        p -= engine->FWinApi->FWindow->GetPos();
    return p;
}

TGuiCursorSource SetGuiCursorSource(TGuiCursorSource source) {
    TGuiCursorSource old = gCursorSource;
    gCursorSource = source;
    return old;
}

// ---------------------------------------------------------------------------
// TWidget

TWidget::~TWidget() {
    TWalk::Ended(this);
    Unlink(this);
    for (PWidget c : Sub)
        if (c->Parent == this)
            c->Parent = nullptr;
}

TWidget::TWidget(TWidget&& other) noexcept {
    *this = std::move(other);
}

TWidget& TWidget::operator=(TWidget&& other) noexcept {
    if (this == &other)
        return *this;
    // Leave this widget's own place first.
    TWalk::Ended(this);
    TWalk::Moved(&other, this);
    Unlink(this);
    for (PWidget c : Sub)
        if (c->Parent == this)
            c->Parent = nullptr;
    Sub = std::move(other.Sub);
    other.Sub.clear();
    Parent = other.Parent;
    other.Parent = nullptr;
    if (Parent)
        std::replace(Parent->Sub.begin(), Parent->Sub.end(), static_cast<PWidget>(&other), this);
    for (PWidget c : Sub)
        if (c->Parent == &other)
            c->Parent = this;
    FGui = other.FGui == &other ? static_cast<PGui>(this) : other.FGui;
    FName = std::move(other.FName);
    FRender = other.FRender;
    PositionMode = other.PositionMode;
    Pos = other.Pos;
    Size = other.Size;
    Caption = std::move(other.Caption);
    OnClick = std::move(other.OnClick);
    GridPos = other.GridPos;
    Grid = other.Grid;
    FEnded = other.FEnded;
    return *this;
}

void TWidget::Init(PWidget parent) {
    // A widget built afresh (a menu rebuilt on every load) leaves its old
    // place first, so no parent lists it twice and no child points back to it.
    Unlink(this);
    for (PWidget c : Sub)
        if (c->Parent == this)
            c->Parent = nullptr;
    TImbeddedTree<PWidget>::Init();
    FGui = parent ? parent->FGui : nullptr;
    Link(this, parent);
    FName.clear();
    Pos = {};
    Size = {};
    Caption.clear();
    OnClick = nullptr;
    PositionMode = 0;
    GridPos = {};
    Grid = {};
    FRender = &TWidget::DoRender;
    FEnded = false;
}

void TWidget::Done() {
    TWalk::Ended(this);
    Unlink(this);
    // Children are detached before they end, so each ends once.
    std::vector<PWidget> kids;
    kids.swap(Sub);
    for (PWidget c : kids) {
        if (c->Parent != this)
            continue;
        c->Parent = nullptr;
        c->Done();
    }
    FEnded = true;
}

void TWidget::Render() {
    TWalk walk(this);
    if (FRender)
        (this->*FRender)();
    else
        DoRender();
    if (walk.Stopped() || Sub.empty())
        return;
    walk.Take(Sub);
    for (size_t i = 0; i < walk.Count(); ++i) {
        PWidget w = walk[i];
        if (w && w->Parent == this)
            w->Render();
        if (walk.Stopped())
            return;
    }
}

void TWidget::Update() {
    TWalk walk(this);
    // The children are taken after the widget's own update, so the root's
    // kill queue has already ended what it ends.
    DoUpdate();
    if (walk.Stopped() || Sub.empty())
        return;
    walk.Take(Sub);
    for (size_t i = 0; i < walk.Count(); ++i) {
        PWidget w = walk[i];
        if (w && w->Parent == this)
            w->Update();
        if (walk.Stopped())
            return;
    }
}

bool TWidget::OnWindowEvent(PWindowEvent event) {
    if (event->IsLeftClickDown()) {
        OnLeftMouseClick(GetWindowCursor(EngineOf(this)));
        return false;
    }
    TWalk walk(this);
    const bool r = DoOnWindowEvent(event);
    if (r || walk.Stopped() || Sub.empty())
        return r;
    walk.Take(Sub);
    for (size_t i = 0; i < walk.Count(); ++i) {
        PWidget w = walk[i];
        if (w && w->Parent == this)
            w->OnWindowEvent(event);
        if (walk.Stopped())
            break;
    }
    return r;
}

bool TWidget::OnLeftMouseClick(const TVec2i& pos) {
    TWalk walk(this);
    // A pressed handler may end this very widget: touch nothing after a true.
    if (DoOnLeftMouseClick(pos))
        return true;
    if (walk.Stopped() || Sub.empty())
        return false;
    walk.Take(Sub);
    for (size_t i = 0; i < walk.Count(); ++i) {
        PWidget w = walk[i];
        if (w && w->Parent == this)
            w->OnLeftMouseClick(pos);
        if (walk.Stopped())
            break;
    }
    return false;
}

bool TWidget::IsPointIn(const TVec2i& p) const {
    return Pos.X <= p.X && p.X <= Pos.X + Size.X && Pos.Y <= p.Y && p.Y <= Pos.Y + Size.Y;
}

void TWidget::Kill() {
    if (FGui)
        FGui->AddToKillQue(this);
}

// ---------------------------------------------------------------------------
// TGui

void TGui::Init(TEngine engine) {
    TWidget::Init(nullptr);
    FGui = this;
    FEng = engine;
    FKillQue.clear();
}

void TGui::DoUpdate() {
    if (FKillQue.empty())
        return;
    // Taken out first: an ending widget may queue further kills for the next update.
    std::vector<PWidget> queue;
    queue.swap(FKillQue);
    for (size_t i = 0; i < queue.size(); ++i) {
        PWidget w = queue[i];
        // FEnded also skips a widget queued twice or ended with its parent.
        if (!w || w == this || w->FEnded)
            continue;
        w->Done();
    }
}

void TGui::AddToKillQue(PWidget widget) {
    FKillQue.push_back(widget);
}
