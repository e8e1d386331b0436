// The older widget tree of the examples: widgets hang in a tree under one
// root TGui, and how a widget looks is decided by a theme, which hands every
// widget a render method chosen by the widget's kind. Widgets made by Form
// and Button belong to this unit and live until the program ends; Done only
// takes a widget out of its tree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dimbeddedtree.h"
#include "dvector2i.h"

class OEngine;
struct TWindowEvent;

namespace dgui {

using TEngine = OEngine*;
using PWindowEvent = TWindowEvent*;

struct TWidget;
struct TGui;
struct TTheme;
using PWidget = TWidget*;
using PGui = TGui*;
using PTheme = TTheme*;

// Widget flags.
constexpr int32_t WIDGET_FORM = 1;
constexpr int32_t WIDGET_BUTTON = 2;

// A theme operation bound to the theme object it runs on.
struct TRenderMethod {
    TTheme* Theme = nullptr;
    void (TTheme::*Code)(PWidget widget) = nullptr;

    explicit operator bool() const { return Theme && Code; }
    void operator()(PWidget widget) const;
};

struct TTheme {
    virtual ~TTheme() = default;
    // "form", "button", "edit" and "label" give the matching render operation
    // bound to this theme (so a derived theme's overrides run); any other
    // name gives an empty method.
    virtual TRenderMethod GetRenderMethod(const std::string& name);
    virtual void RenderForm(PWidget) {}
    virtual void RenderButton(PWidget) {}
    virtual void RenderEdit(PWidget) {}
    virtual void RenderLabel(PWidget) {}
};

// Layout description; declared for widgets, used by no operation.
struct TMagnetCoord1I {
    int32_t Direct = 0;
    int32_t Delta = 0;
    int32_t Value = 0;
};

struct TMagnetInterval1I {
    TMagnetCoord1I Coords[2];
    bool Rel = false;
    bool Swap = false;
};

using TOnClick = std::function<void(PWidget)>;

struct TWidget : TImbeddedTree<PWidget> {
    PGui FGui = nullptr;
    std::string FName;
    TRenderMethod FRenderMethod;
    int32_t Flags = 0;
    int32_t PositionMode = 0;
    TVec2i Pos;
    TVec2i Size;
    std::string Caption;
    TOnClick OnClick;
    TVec2i GridPos;
    TVec2i Grid;
    TMagnetInterval1I PositioningX;
    TMagnetInterval1I PositioningY;

    TWidget() = default;
    virtual ~TWidget() = default;
    TWidget(const TWidget&) = delete;
    TWidget& operator=(const TWidget&) = delete;

    // Joins parent's GUI (none without a parent) as parent's last child, with
    // every field cleared and no render method.
    void Init(PWidget parent);
    // Init, then the form (button) flag and the GUI theme's "form" ("button")
    // method; a widget outside any GUI has no theme to ask and stays unseen.
    void InitForm(PWidget parent);
    void InitButton(PWidget parent);
    void SetRect(int32_t x, int32_t y, int32_t w, int32_t h);

    // Calls the render method when there is one.
    virtual void DoRender();
    virtual void DoUpdate() {}
    virtual bool DoOnWindowEvent(PWindowEvent) { return false; }
    // Takes the widget (with its subtree, which stays attached to it) out of
    // its parent.
    virtual void Done();

    // Pre-order over the subtree: this widget, then each child's subtree.
    void Render();
    void Update();
    // Queues the widget to be ended by its GUI's next update.
    void Kill();
};

constexpr int32_t GUI_EVENT_CLICK = 0;

struct TGuiEvent {
    int32_t FKind = GUI_EVENT_CLICK;
    PWidget FSender = nullptr;
    std::string FAction;
};

using TOnGuiEvent = std::function<void(TGuiEvent*)>;

struct TOnGuiEventProxy {
    void (*OnEvent)(TGuiEvent* event) = nullptr;
};

struct TGui : TWidget {
    TEngine FEng = nullptr;
    PTheme FTheme = nullptr;
    std::vector<PWidget> FKillQue;
    TOnGuiEvent FOnGuiEvent;
    TOnGuiEventProxy FOnGuiEventProxy;

    // A root without parent whose GUI is itself; it has no render method of
    // its own.
    void Init(TEngine engine, PTheme theme);
    // Ends every queued widget (skipping empty entries and the root itself),
    // then empties the queue so a later update ends nothing twice.
    void DoUpdate() override;
    void AddToKillQue(PWidget widget);
};

// The unit's root.
extern TGui GUI;

// A new widget under parent made with InitForm (InitButton) and SetRect.
PWidget Form(PWidget parent, int32_t x, int32_t y, int32_t w, int32_t h);
PWidget Button(PWidget parent, int32_t x, int32_t y, int32_t w, int32_t h);

} // namespace dgui
