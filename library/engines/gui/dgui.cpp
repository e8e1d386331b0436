/*
 * Builds the older widget tree. Form and Button allocate widgets into a static list that owns
 * them, link them under a parent and give them a render method from the root's theme. Render and
 * Update walk the tree in pre-order. Kill only queues a widget, and the root's next update takes
 * the queued widgets out of the tree.
 */
#include "dgui.h"

#include <memory>

namespace dgui {

TGui GUI;

namespace {

// Every widget Form and Button made; released when the program ends, never
// by Done, so a widget taken out of the tree stays valid for whoever holds it.
std::vector<std::unique_ptr<TWidget>>& MadeWidgets() {
    static std::vector<std::unique_ptr<TWidget>> widgets;
    return widgets;
}

PWidget NewWidget() {
    // Each widget sits in its own heap block, so the returned raw pointer stays valid when the
    // vector grows.
    MadeWidgets().push_back(std::make_unique<TWidget>());
    return MadeWidgets().back().get();
}

TRenderMethod ThemeMethod(PGui gui, const std::string& name) {
    // With no GUI or no theme, the widget gets an empty method, which DoRender skips.
    if (!gui || !gui->FTheme)
        return {};
    return gui->FTheme->GetRenderMethod(name);
}

} // namespace

void TRenderMethod::operator()(PWidget widget) const {
    (Theme->*Code)(widget);
}

TRenderMethod TTheme::GetRenderMethod(const std::string& name) {
    if (name == "form")
        return {this, &TTheme::RenderForm};
    if (name == "button")
        return {this, &TTheme::RenderButton};
    if (name == "edit")
        return {this, &TTheme::RenderEdit};
    if (name == "label")
        return {this, &TTheme::RenderLabel};
    return {};
}

// ---------------------------------------------------------------------------
// TWidget

void TWidget::Init(PWidget parent) {
    // The GUI is read before Link, so a widget without a parent has none and Kill on it does
    // nothing.
    FGui = parent ? parent->FGui : nullptr;
    TImbeddedTree<PWidget>::Init();
    Link(this, parent);
    FName.clear();
    FRenderMethod = {};
    Flags = 0;
    PositionMode = 0;
    Pos = {};
    Size = {};
    Caption.clear();
    OnClick = nullptr;
    GridPos = {};
    Grid = {};
    PositioningX = {};
    PositioningY = {};
}

void TWidget::InitForm(PWidget parent) {
    Init(parent);
    Flags |= WIDGET_FORM;
    FRenderMethod = ThemeMethod(FGui, "form");
}

void TWidget::InitButton(PWidget parent) {
    Init(parent);
    Flags |= WIDGET_BUTTON;
    FRenderMethod = ThemeMethod(FGui, "button");
}

void TWidget::SetRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    Pos = {x, y};
    Size = {w, h};
}

void TWidget::DoRender() {
    if (FRenderMethod)
        FRenderMethod(this);
}

void TWidget::Done() {
    Unlink(this);
}

// By index with the size read afresh: a callback that changes the tree never
// leaves the walk holding a stale position.
void TWidget::Render() {
    DoRender();
    for (size_t i = 0; i < Sub.size(); ++i)
        Sub[i]->Render();
}

void TWidget::Update() {
    DoUpdate();
    for (size_t i = 0; i < Sub.size(); ++i)
        Sub[i]->Update();
}

void TWidget::Kill() {
    if (FGui)
        FGui->AddToKillQue(this);
}

// ---------------------------------------------------------------------------
// TGui

void TGui::Init(TEngine engine, PTheme theme) {
    TWidget::Init(nullptr);
    // Set after TWidget::Init, which clears it for a parentless widget.
    FGui = this;
    FEng = engine;
    FTheme = theme;
    FKillQue.clear();
}

void TGui::DoUpdate() {
    std::vector<PWidget> queue;
    // Swapped out first, so a kill queued while this loop runs waits for the next update instead
    // of changing the list being walked.
    queue.swap(FKillQue);
    for (PWidget w : queue)
        if (w && w != this)
            w->Done();
}

void TGui::AddToKillQue(PWidget widget) {
    FKillQue.push_back(widget);
}

// ---------------------------------------------------------------------------

PWidget Form(PWidget parent, int32_t x, int32_t y, int32_t w, int32_t h) {
    PWidget widget = NewWidget();
    widget->InitForm(parent);
    widget->SetRect(x, y, w, h);
    return widget;
}

PWidget Button(PWidget parent, int32_t x, int32_t y, int32_t w, int32_t h) {
    PWidget widget = NewWidget();
    widget->InitButton(parent);
    widget->SetRect(x, y, w, h);
    return widget;
}

} // namespace dgui
