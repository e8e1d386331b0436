// A small retained-mode GUI: a tree of widgets rendered and updated depth
// first and fed with window events. Widgets are plain objects: construct,
// Init, and end with Done; Done ends the children too but releases no memory,
// which stays with whoever allocated the widgets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DWinApi.h"
#include "Quor.h"
#include "dimbeddedtree.h"
#include "dobjects.h"
#include "dvector2i.h"

struct TWidget;
struct TGui;
using PWidget = TWidget*;
using PGui = TGui*;

using TWidgetMethod = void (TWidget::*)();
using TOnClick = std::function<void(PWidget)>;

struct TWidget : TObject, TImbeddedTree<PWidget> {
    PGui FGui = nullptr;
    std::string FName;
    TWidgetMethod FRender = nullptr;
    int32_t PositionMode = 0;
    TVec2i Pos;
    TVec2i Size;
    std::string Caption;
    TOnClick OnClick;
    TVec2i GridPos;
    TVec2i Grid;

    TWidget() = default;
    // A widget leaving memory leaves its tree: its parent forgets it and its
    // children become parentless.
    ~TWidget() override;
    // Moving a linked widget (a growable array of them reallocating) moves
    // its place in the tree to the new address.
    TWidget(TWidget&& other) noexcept;
    TWidget& operator=(TWidget&& other) noexcept;
    TWidget(const TWidget&) = delete;
    TWidget& operator=(const TWidget&) = delete;

    // Links the widget as the last child of parent (it joins parent's GUI)
    // and clears its fields.
    void Init(PWidget parent);
    // Unlinks the widget, then ends each child once.
    void Done() override;

    virtual void DoRender() {}
    virtual void DoUpdate() {}
    virtual bool DoOnWindowEvent(PWindowEvent) { return false; }
    virtual bool DoOnLeftMouseClick(const TVec2i&) { return false; }

    // Pre-order walks. A callback may add, move or end widgets: a widget that
    // ended (or left memory) is skipped, and the walk of a widget that ended
    // stops there; ending widgets elsewhere does not disturb the walk.
    void Render();
    void Update();
    // A left-button press becomes a click at the window-relative cursor
    // (result false); any other event goes to DoOnWindowEvent and, when that
    // declines, to every child.
    bool OnWindowEvent(PWindowEvent event);
    // True when this widget took the click (its children are then not asked);
    // otherwise every child is asked and the result is false.
    bool OnLeftMouseClick(const TVec2i& pos);
    // Edges included.
    bool IsPointIn(const TVec2i& p) const;
    // Queues the widget to be ended by its GUI's next update.
    void Kill();

    bool FEnded = false; // set by Done; a queued kill of an ended widget is skipped
};

struct TGui : TWidget {
    TEngine FEng = nullptr;
    std::vector<PWidget> FKillQue;

    // A root: no parent, its own GUI.
    void Init(TEngine engine);
    // Ends each queued widget once (never the root itself), then empties the queue.
    void DoUpdate() override;
    void AddToKillQue(PWidget widget);
};

// The cursor relative to the window's top-left corner.
TVec2i GetWindowCursor(TEngine engine);
// Replaces where GetWindowCursor reads the cursor (nullptr: the window); for tests.
using TGuiCursorSource = TVec2i (*)();
TGuiCursorSource SetGuiCursorSource(TGuiCursorSource source);

// A spare root that no program uses; ended when the program ends.
extern TGui Gui;
