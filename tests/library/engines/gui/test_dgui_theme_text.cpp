// The older widget tree printed by the text theme: the lines of each kind,
// indentation by depth, kinds the theme does not know, the kill queue and
// moves between parents.
#include <gtest/gtest.h>

#include <string>

#include "dgui.h"
#include "dgui_theme_text.h"

namespace {

using namespace dgui;

// Each test gets a fresh TGui set up with the text theme THEME; gui is the root of the widget
// tree.
class TextTree : public testing::Test {
protected:
    void SetUp() override { gui.Init(nullptr, &THEME); }
    // Collects everything Render writes to stdout for w and the widgets under it, so a whole
    // tree's printout can be compared as one string.
    std::string Rendered(PWidget w) {
        testing::internal::CaptureStdout();
        w->Render();
        return testing::internal::GetCapturedStdout();
    }
    TGui gui;
};

TEST_F(TextTree, EachKindPrintsItsLine) {
    struct Case {
        const char* kind;
        const char* line;
    };
    // All cases share one caption and one rect, so any difference comes from the kind's own
    // format. The edit line has no caption and no blank before its rect. Negative coordinates
    // print as they are, e.g. SetRect(5, -6, 70, 80) gives "(5,-6), (70, 80)". The single leading
    // blank is the depth of a widget directly under gui.
    for (Case c : {Case{"form", " Form [Main] (5,-6), (70, 80)\n"},
                   Case{"button", " Button [Main] (5,-6), (70, 80)\n"},
                   Case{"edit", " Edit(5,-6), (70, 80)\n"},
                   Case{"label", " Label [Main] (5,-6), (70, 80)\n"}}) {
        TWidget w;
        w.Init(&gui);
        w.FRenderMethod = THEME.GetRenderMethod(c.kind);
        w.Caption = "Main";
        w.SetRect(5, -6, 70, 80);
        EXPECT_EQ(Rendered(&w), c.line) << c.kind;
        w.Done();
    }
}

// The lookup is by exact name: an empty name, a different case ("Form") and an unknown kind all
// give no method.
TEST_F(TextTree, AKindTheThemeDoesNotKnowPrintsNothing) {
    for (const char* kind : {"", "Form", "window"})
        EXPECT_FALSE(THEME.GetRenderMethod(kind)) << kind;
    TWidget w;
    w.Init(&gui);
    w.FRenderMethod = THEME.GetRenderMethod("slider");
    // The widget with a null render method adds no line, and the root prints none of its own.
    EXPECT_EQ(Rendered(&gui), "");
    w.Done();
}

TEST_F(TextTree, TheRootPrintsNothingAndEachLevelIndentsOneBlank) {
    PWidget form = Form(&gui, 0, 0, 500, 600);
    PWidget inner = Form(form, 10, 10, 50, 60);
    Button(inner, 1, 2, 3, 4);
    PWidget second = Button(form, 20, 20, 100, 30);
    second->Caption = "Ok";
    // The number of leading blanks is the widget's depth: form 1, inner 2, inner's button 3. The
    // second button comes back to 2 because it follows the whole subtree of inner. The caption
    // sits between the brackets and is empty when unset.
    EXPECT_EQ(Rendered(&gui), " Form [] (0,0), (500, 600)\n"
                              "  Form [] (10,10), (50, 60)\n"
                              "   Button [] (1,2), (3, 4)\n"
                              "  Button [Ok] (20,20), (100, 30)\n");
    EXPECT_EQ(THEME.GetDepth(&gui), 0);
    // Form and Button put their kind's constant in Flags.
    EXPECT_EQ(form->Flags, WIDGET_FORM);
    EXPECT_EQ(second->Flags, WIDGET_BUTTON);
}

TEST_F(TextTree, AKilledWidgetLeavesWithItsSubtreeAtTheNextUpdate) {
    PWidget first = Form(&gui, 0, 0, 500, 600);
    PWidget second = Form(&gui, 500, 0, 500, 600);
    PWidget button = Button(second, 20, 20, 100, 30);
    second->Kill();
    gui.Kill(); // the root is never ended
    // Kill only queues the widget: both forms are still children until Update.
    EXPECT_EQ(gui.Sub.size(), 2u);
    gui.Update();
    // After Update only the first form prints, with nothing of the killed form's subtree.
    EXPECT_EQ(Rendered(&gui), " Form [] (0,0), (500, 600)\n");
    EXPECT_EQ(gui.Sub, std::vector<PWidget>{first});
    EXPECT_EQ(second->Parent, nullptr);
    EXPECT_EQ(button->Parent, second); // children stay with the killed widget
    EXPECT_TRUE(gui.FKillQue.empty());

    // The queue was emptied: a widget brought back is not ended again.
    TWidget::Link(second, &gui);
    gui.Update();
    // Link appends at the end of Sub, so the relinked form comes after first.
    EXPECT_EQ(gui.Sub, (std::vector<PWidget>{first, second}));
}

TEST_F(TextTree, LinkingUnderANewParentLeavesTheOldOne) {
    PWidget a = Form(&gui, 0, 0, 1, 1);
    PWidget b = Form(&gui, 0, 0, 1, 1);
    PWidget w = Button(a, 0, 0, 1, 1);
    // Link takes w out of a's Sub before adding it to b, so w never has two parents.
    TWidget::Link(w, b);
    EXPECT_TRUE(a->Sub.empty());
    EXPECT_EQ(b->Sub, std::vector<PWidget>{w});
    EXPECT_EQ(w->Parent, b);
}

TEST(TextTreeOutsideAGui, AWidgetWithoutAGuiHasNoRenderMethod) {
    // With a null parent the widget gets no GUI, and so no theme to take a render method from.
    PWidget orphan = Form(nullptr, 1, 2, 3, 4);
    EXPECT_EQ(orphan->FGui, nullptr);
    EXPECT_FALSE(orphan->FRenderMethod);
    orphan->Kill(); // no GUI to queue it: nothing happens
    testing::internal::CaptureStdout();
    // Without a render method Render prints nothing.
    orphan->Render();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
