// The widget tree without a display: ending a tree, click routing, the kill
// queue, walks that end widgets under them, and the style colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dcolors.h"
#include "dgui_common.h"
#include "dstreammem.h"

namespace {

// Every Probe writes its render, update, event, click and done lines here; SetUp clears it, and
// tests clear it again right before the step whose order they check.
std::vector<std::string> gLog;

// Counts whole lines only, so "done a" never counts "done a1".
int Count(const std::string& line) {
    return int(std::count(gLog.begin(), gLog.end(), line));
}

// Records what reaches it; takes clicks or events when told to.
struct Probe : TWidget {
    // Returned from DoOnLeftMouseClick; when true the click stops before this widget's children,
    // though its later siblings still get it.
    bool TakesClicks = false;
    // Returned from DoOnWindowEvent; when true this widget's children never see that event.
    bool TakesEvents = false;
    // Tests use it to end, release or build widgets while the tree is in the middle of its render
    // walk.
    std::function<void()> OnRender; // runs inside DoRender
    // The name is set after the base Init. Calling Init again on a live widget rebuilds it: it
    // drops its children and can move it under a new parent.
    void Init(PWidget parent, const std::string& name) {
        TWidget::Init(parent);
        FName = name;
    }
    void DoRender() override {
        gLog.push_back("render " + FName);
        if (OnRender)
            OnRender();
    }
    void DoUpdate() override { gLog.push_back("update " + FName); }
    bool DoOnWindowEvent(PWindowEvent) override {
        gLog.push_back("event " + FName);
        return TakesEvents;
    }
    bool DoOnLeftMouseClick(const TVec2i& p) override {
        gLog.push_back("click " + FName + " " + std::to_string(p.X) + "," + std::to_string(p.Y));
        return TakesClicks;
    }
    // The line is logged before the base Done runs, so Count("done X") counts every time X was
    // ended, even when ending it again does nothing more.
    void Done() override {
        gLog.push_back("done " + FName);
        TWidget::Done();
    }
};

// The point the GUI reads as the window cursor once FakeCursor is installed; a left-button-down
// event becomes a click at this point.
TVec2i gCursor;
TVec2i FakeCursor() {
    return gCursor;
}

class Gui2 : public ::testing::Test {
protected:
    // The old cursor source is kept in previous so that TearDown can put it back; then the root is
    // made ready for widgets.
    void SetUp() override {
        gLog.clear();
        previous = SetGuiCursorSource(&FakeCursor);
        root.Init(nullptr);
        root.FName = "root";
    }
    // Ends whatever the root still holds, then restores the cursor source saved in SetUp.
    void TearDown() override {
        root.Done();
        SetGuiCursorSource(previous);
    }
    TGuiCursorSource previous = nullptr;
    TGui root;
};

TEST_F(Gui2, RenderAndUpdateArePreOrderDepthFirst) {
    Probe a, a1, b;
    a.Init(&root, "a");
    a1.Init(&a, "a1");
    b.Init(&root, "b");
    // a1 hangs under a, yet its GUI is the root: the GUI pointer is carried down the tree.
    EXPECT_EQ(a1.FGui, &root);
    root.Render();
    root.Update();
    // Pre-order: a, then a1 under it, then b. The whole render pass finishes before the update
    // pass starts.
    EXPECT_EQ(gLog, (std::vector<std::string>{"render a", "render a1", "render b", "update a",
                                              "update a1", "update b"}));
}

TEST_F(Gui2, EndingARootEndsEveryWidgetBelowItOnce) {
    Probe a, a1, a2, b;
    a.Init(&root, "a");
    a1.Init(&a, "a1");
    a2.Init(&a, "a2");
    b.Init(&root, "b");
    root.Done();
    for (const char* n : {"a", "a1", "a2", "b"})
        EXPECT_EQ(Count(std::string("done ") + n), 1) << n;
    EXPECT_TRUE(root.Sub.empty());
    EXPECT_TRUE(a.Sub.empty());
    EXPECT_EQ(a1.Parent, nullptr);
    // The root is made ready again so that TearDown's root.Done acts on a root that is set up.
    root.Init(nullptr);
}

// Each case acts during a's render, then checks which later widgets the same walk still renders; a
// and a1 are left out of the comparison.
TEST_F(Gui2, OnlyWhatEndsInTheWalkedTreeChangesTheWalk) {
    using Log = std::vector<std::string>;
    struct Case {
        const char* what;
        std::function<void(Probe& a, Probe& b, Probe& c, Probe& b1)> inRenderOfA;
        Log rendered; // "render" lines after a's
    };
    const Case cases[] = {
        {"a temporary widget made and dropped",
         [](Probe&, Probe&, Probe&, Probe&) {
             // A widget with no parent that is destroyed before the lambda returns; it never
             // touches the walked tree.
             Probe temp;
             temp.Init(nullptr, "temp");
         },
         {"render b", "render b1", "render c"}},
        {"a widget of another GUI ended and released",
         [](Probe&, Probe&, Probe&, Probe&) {
             TGui other;
             other.Init(nullptr);
             auto w = std::make_unique<Probe>();
             w->Init(&other, "other");
             w->Done();
             w.reset();
             other.Done();
         },
         {"render b", "render b1", "render c"}},
        {"a widget of another GUI ended on another thread",
         [](Probe&, Probe&, Probe&, Probe&) {
             // The other GUI lives and ends on its own thread, which is joined before a's render
             // returns.
             std::thread([] {
                 TGui other;
                 other.Init(nullptr);
                 Probe w;
                 w.Init(&other, "other");
                 other.Done();
             }).join();
         },
         {"render b", "render b1", "render c"}},
        {"a later sibling ended: only it is skipped",
         [](Probe&, Probe& b, Probe&, Probe&) { b.Done(); },
         {"render c"}},
        {"a widget below a later sibling ended",
         [](Probe&, Probe&, Probe&, Probe& b1) { b1.Done(); },
         {"render b", "render c"}},
        {"the widget itself ended: its parent's walk goes on",
         [](Probe& a, Probe&, Probe&, Probe&) { a.Done(); },
         {"render b", "render b1", "render c"}},
    };
    // Tree for each case: root with a (a1), b (b1) and c. a renders first, so every case acts
    // before the rest of the walk.
    for (const Case& k : cases) {
        Probe a, b, c, a1, b1;
        a.Init(&root, "a");
        a1.Init(&a, "a1");
        b.Init(&root, "b");
        b1.Init(&b, "b1");
        c.Init(&root, "c");
        // Captures by reference. It is cleared before the widgets are ended so that no later walk
        // runs it.
        a.OnRender = [&] { k.inRenderOfA(a, b, c, b1); };
        gLog.clear();
        root.Render();
        Log rendered;
        for (const std::string& line : gLog)
            if (line.rfind("render ", 0) == 0 && line != "render a" && line != "render a1")
                rendered.push_back(line);
        EXPECT_EQ(rendered, k.rendered) << k.what;
        a.OnRender = nullptr;
        // Only the top widgets are ended; a1 and b1 end with their parents.
        for (Probe* w : {&a, &b, &c})
            w->Done();
    }
}

TEST_F(Gui2, AWidgetReleasedByItsOwnRenderEndsOnlyItsWalk) {
    // Kept on the heap so that its own render can destroy it. The walk then skips its child kid,
    // which is left with no parent, and goes on to after.
    auto doomed = std::make_unique<Probe>();
    doomed->Init(&root, "doomed");
    Probe kid, after;
    kid.Init(doomed.get(), "kid");
    after.Init(&root, "after");
    doomed->OnRender = [&] { doomed.reset(); };
    root.Render();
    EXPECT_EQ(gLog, (std::vector<std::string>{"render doomed", "render after"}));
    EXPECT_EQ(kid.Parent, nullptr);
}

TEST_F(Gui2, AHandledClickStopsOnlyItsOwnSubtree) {
    Probe a, a1, b, b1;
    a.Init(&root, "a");
    a1.Init(&a, "a1");
    b.Init(&root, "b");
    b1.Init(&b, "b1");
    a.TakesClicks = true;
    // a takes the click, which stops only a1; b and b1 still get it, and the root still returns
    // false.
    EXPECT_FALSE(root.OnLeftMouseClick({7, 9}));
    EXPECT_EQ(gLog, (std::vector<std::string>{"click a 7,9", "click b 7,9", "click b1 7,9"}));
    EXPECT_TRUE(a.OnLeftMouseClick({7, 9}));
}

TEST_F(Gui2, LeftButtonDownBecomesAClickAtTheWindowCursor) {
    Probe a, a1;
    a.Init(&root, "a");
    a1.Init(&a, "a1");
    gCursor = {120, 45};
    // The click position comes from gCursor, not from the event's fields, and it reaches each
    // widget in pre-order.
    TWindowEvent down{nullptr, 513, 1, 0};
    EXPECT_FALSE(root.OnWindowEvent(&down));
    EXPECT_EQ(gLog, (std::vector<std::string>{"click a 120,45", "click a1 120,45"}));

    // Other events: a widget that takes one keeps it from its children.
    gLog.clear();
    // Any other event is offered as an event, not a click; a takes it, so a1 never sees it.
    TWindowEvent key{nullptr, 256, 65, 0};
    a.TakesEvents = true;
    EXPECT_FALSE(root.OnWindowEvent(&key)); // the root itself declined
    EXPECT_EQ(gLog, (std::vector<std::string>{"event a"}));
    EXPECT_TRUE(a.OnWindowEvent(&key));
}

TEST_F(Gui2, ButtonsArePressedInsideTheirRectangleEdgesIncluded) {
    struct Case {
        TVec2i at;
        bool pressed;
    };
    // The button covers x 50..350 and y 100..130 with both edges included; 49, 351, 99 and 131
    // each lie just outside it.
    const Case cases[] = {
        {{50, 100}, true},  {{350, 130}, true},  {{200, 115}, true},  {{350, 100}, true},
        {{49, 100}, false}, {{351, 130}, false}, {{200, 131}, false}, {{200, 99}, false},
    };
    for (const Case& c : cases) {
        int presses = 0;
        TCommonButton button;
        button.Init(&root, {50, 100}, {300, 30}, "Go", [&](TCommonButton* b) {
            EXPECT_EQ(b, &button);
            ++presses;
        });
        Probe inner;
        inner.Init(&button, "inner");
        gLog.clear();
        EXPECT_FALSE(root.OnLeftMouseClick(c.at)); // the root never takes it
        EXPECT_EQ(presses, c.pressed ? 1 : 0) << c.at.X << "," << c.at.Y;
        // This holds even for clicks outside the button, so inner never logs anything.
        EXPECT_TRUE(gLog.empty()) << "a button's children never see a click";
        button.Done();
    }
}

TEST_F(Gui2, KillQueueEndsEachKilledWidgetOnceAndEmpties) {
    Probe a, a1, b;
    a.Init(&root, "a");
    a1.Init(&a, "a1");
    b.Init(&root, "b");
    // a is queued twice and a1 is also ended with a. The root and a null pointer are queued too;
    // one Update must end a and a1 once each, skip the root and null, and empty the queue.
    a.Kill();
    a1.Kill(); // also ended with its parent
    a.Kill();
    root.AddToKillQue(&root);
    root.AddToKillQue(nullptr);
    root.Update();
    EXPECT_EQ(Count("done a"), 1);
    EXPECT_EQ(Count("done a1"), 1);
    EXPECT_EQ(Count("done root"), 0);
    EXPECT_TRUE(root.FKillQue.empty());
    EXPECT_EQ(root.Sub, (std::vector<PWidget>{&b}));
    EXPECT_EQ(Count("update b"), 1) << "the kill does not cut the walk short";
    gLog.clear();
    root.Update();
    EXPECT_EQ(gLog, (std::vector<std::string>{"update b"}));
}

TEST_F(Gui2, APressThatEndsAndReleasesTheTreeIsSafe) {
    // Heap widgets released by a button's handler, as a menu that rebuilds
    // itself when one of its buttons switches scenes.
    auto panel = std::make_unique<Probe>();
    // The handler ends the panel, then destroys the button that is running it, a later sibling and
    // the panel itself, all while the root's click walk is still inside them.
    panel->Init(&root, "panel");
    auto button = std::make_unique<TCommonButton>();
    auto later = std::make_unique<Probe>();
    button->Init(panel.get(), {0, 0}, {10, 10}, "x", [&](TCommonButton*) {
        panel->Done();
        button.reset();
        later.reset();
        panel.reset();
    });
    // Added after the button, so the walk would reach it next; a count of zero shows the walk
    // stopped once the panel went.
    later->Init(panel.get(), "later");
    Probe sibling;
    sibling.Init(&root, "sibling");
    gLog.clear();
    root.OnLeftMouseClick({5, 5});
    EXPECT_EQ(panel, nullptr);
    EXPECT_EQ(Count("click later 5,5"), 0);
    EXPECT_EQ(root.Sub, (std::vector<PWidget>{&sibling}));
}

TEST_F(Gui2, WidgetsHeldByValueKeepTheirPlaceWhenMovedOrDestroyed) {
    // A growable array of buttons that reallocates as it grows.
    std::vector<TCommonButton> buttons;
    std::vector<int> pressed;
    for (int i = 0; i < 20; ++i) {
        buttons.emplace_back();
        buttons.back().Init(&root, {0, 40 * i}, {100, 30}, "map" + std::to_string(i),
                            [&pressed, i](TCommonButton*) { pressed.push_back(i); });
    }
    ASSERT_EQ(root.Sub.size(), 20u);
    for (size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(root.Sub[i], &buttons[i]);
    // y = 295 lies inside button 7's rows 280..310 and below button 8's top at 320, so only button
    // 7 is pressed.
    root.OnLeftMouseClick({50, 40 * 7 + 15});
    EXPECT_EQ(pressed, (std::vector<int>{7}));
    // The fifteen destroyed buttons leave root.Sub as they go.
    buttons.resize(5); // the rest leave the tree with their memory
    EXPECT_EQ(root.Sub.size(), 5u);
    buttons.clear();
    EXPECT_TRUE(root.Sub.empty());
    {
        Probe parent;
        parent.Init(&root, "parent");
        Probe child;
        child.Init(&parent, "child");
    } // child goes first, then parent: nothing dangles
    EXPECT_TRUE(root.Sub.empty());
}

TEST_F(Gui2, InitAgainRebuildsAWidgetInPlaceOfTheOldOne) {
    // A menu builds its label and buttons afresh on every load.
    Probe panel, kid;
    panel.Init(&root, "panel");
    kid.Init(&panel, "kid");
    TCommonButton button;
    int presses = 0;
    // Every load calls Init again on the same objects; each widget keeps one place in root.Sub,
    // and its handler is replaced rather than added.
    for (int load = 0; load < 3; ++load) {
        panel.Init(&root, "panel");
        button.Init(&root, {50, 100}, {300, 30}, "map", [&](TCommonButton*) { ++presses; });
    }
    EXPECT_EQ(root.Sub, (std::vector<PWidget>{&panel, &button}));
    EXPECT_TRUE(panel.Sub.empty());
    EXPECT_EQ(kid.Parent, nullptr);
    gLog.clear();
    root.Render();
    EXPECT_EQ(gLog, (std::vector<std::string>{"render panel"}));
    root.OnLeftMouseClick({60, 110});
    // One press shows that only the last handler of the three loads is registered.
    EXPECT_EQ(presses, 1);
    // Moved under another parent by a new Init.
    button.Init(&panel, {50, 100}, {300, 30}, "map", nullptr);
    EXPECT_EQ(root.Sub, (std::vector<PWidget>{&panel}));
    EXPECT_EQ(panel.Sub, (std::vector<PWidget>{&button}));
}

TEST(GuiStyle, ColoursComeFromTheStyleWithTheirDefaults) {
    struct Case {
        std::string text;
        uint32_t primaryActive, primaryNormal, secondaryActive, secondaryNormal;
    };
    const uint32_t white = RGBA(255, 255, 255, 255), black = RGBA(0, 0, 0, 255);
    // A missing, empty or non-object "colors" keeps the defaults. Only the keys given are changed,
    // a six-digit colour gets ff alpha, and the unquoted colors key in the third case is still
    // read.
    const Case cases[] = {
        {R"({"font": "data/font/c256.bit"})", white, black, black, black},
        {"{}", white, black, black, black},
        {R"({colors: {"primary-normal": "c0c0c0ff", "secondary-active": "ff0000"}})", white,
         RGBA(192, 192, 192, 255), RGBA(255, 0, 0, 255), black},
        {R"({"colors": {"primary-active": "ffff00ff", "primary-normal": "c0c0c0ff",
             "secondary-active": "204020ff", "secondary-normal": "202040ff"}})",
         RGBA(255, 255, 0, 255), RGBA(192, 192, 192, 255), RGBA(32, 64, 32, 255),
         RGBA(32, 32, 64, 255)},
        {R"({"colors": 5})", white, black, black, black},
    };
    for (const Case& c : cases) {
        TGuiStyle style;
        // FJson is set up before each parse and ended after each case, so no case sees the
        // previous one's keys.
        style.FJson.Init();
        std::string text = c.text;
        // The stream reads straight from text's buffer, so text must outlive the parse.
        TStreamMem* mem = TStreamMem::Create(text.data(), int64_t(text.size()), false);
        ParseJson(TData(mem, true), style.FJson, false);
        style.ReadColors();
        EXPECT_EQ(style.FColorPrimaryActive, c.primaryActive) << c.text;
        EXPECT_EQ(style.FColorPrimaryNormal, c.primaryNormal) << c.text;
        EXPECT_EQ(style.FColorSecondaryActive, c.secondaryActive) << c.text;
        EXPECT_EQ(style.FColorSecondaryNormal, c.secondaryNormal) << c.text;
        style.FJson.Done();
    }
}

} // namespace
