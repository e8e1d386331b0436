// The GUI: positions through the tree, mouse dispatch to the topmost
// element, button states, the font collection and element lifetimes.
#include "fixtures.h"
#include "ui/GUI.h"

namespace amber::test {
namespace {

class AmberGui : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        gui = std::make_unique<TGUIManager>();
    }
    void TearDown() override {
        gui.reset();
        GameTest::TearDown();
    }
    template <class T> T* Make(const char* name, TGUIElement* parent, int l, int t, int w, int h) {
        T* e = NewElement<T>(gui.get(), name, parent);
        e->SetWidth(w);
        e->SetHeight(h);
        e->SetLeft(l);
        e->SetTop(t);
        return e;
    }
    // One GUI frame with the mouse at (x, y) and `button` held.
    void Poll(int x, int y, uint8_t button = 0) {
        engine().mouseX = x;
        engine().mouseY = y;
        engine().button = button;
        gui->HandleInput();
    }
    void Click(int x, int y) {
        Poll(x, y);
        Poll(x, y, 1);
        Poll(x, y, 0);
    }

    std::unique_ptr<TGUIManager> gui;
};

TEST_F(AmberGui, ChildrenMoveWithTheirParent) {
    auto* frame = Make<TGUIFrame>("frm", nullptr, 100, 50, 300, 200);
    auto* button = Make<TGUIButton>("btn", frame, 10, 20, 80, 30);
    auto* inner = Make<TGUIControl>("lbl", button, 5, 6, 0, 0);
    EXPECT_EQ(button->Left, 110);
    EXPECT_EQ(inner->Left, 115);
    EXPECT_EQ(inner->Top, 76);
    frame->SetLeft(200);
    frame->SetTop(0);
    EXPECT_EQ(button->Left, 210);
    EXPECT_EQ(button->RelLeft, 10);
    EXPECT_EQ(inner->Left, 215);
    EXPECT_EQ(inner->Top, 26);
    // an element without a parent hangs under the root but positions alone
    EXPECT_EQ(frame->Parent, nullptr);
    EXPECT_EQ(gui->Root->Children.back(), frame);
}

TEST_F(AmberGui, ConstructionReachesEachClassReset) {
    auto* button = Make<TGUIButton>("btn", nullptr, 0, 0, 10, 10);
    EXPECT_TRUE(button->DrawFrame);
    EXPECT_EQ(button->CornerSize, 3);
    EXPECT_EQ(button->Corners, 15);
    EXPECT_FLOAT_EQ(button->BackColor[0], 0); // the frame's black, not the control's white
    EXPECT_FLOAT_EQ(button->BorderColor[0], 1);
    EXPECT_EQ(button->Font, nullptr); // no fonts loaded
    auto* image = Make<TGUIImage>("img", nullptr, 0, 0, 0, 0);
    engine().textureSizes["pic.png"] = {120, 40};
    image->SetPicture("pic.png");
    EXPECT_EQ(image->Width, 120);
    EXPECT_EQ(image->Height, 40);
    image->Destroy(); // OnDestroy gives the picture back
    EXPECT_EQ(engine().textureUnloads, 1);
    EXPECT_EQ(gui->Root->Children.size(), 1u);
}

TEST_F(AmberGui, DestroyTakesChildrenAndUnlinks) {
    int destroyed = 0;
    struct Counted : TGUIElement {
        int* n = nullptr;
        void OnDestroy() override { ++*n; }
    };
    auto* parent = NewElement<Counted>(gui.get(), "p", nullptr);
    parent->n = &destroyed;
    for (int i = 0; i < 3; ++i)
        NewElement<Counted>(gui.get(), "c", parent)->n = &destroyed;
    parent->Destroy();
    EXPECT_EQ(destroyed, 4);
    EXPECT_TRUE(gui->Root->Children.empty());
}

TEST_F(AmberGui, ButtonClickFiresOnReleaseOverItWhereverThePressBegan) {
    auto* button = Make<TGUIButton>("btn", nullptr, 100, 100, 200, 40);
    int clicks = 0;
    button->OnClick = [&](TGUIButton&) { ++clicks; };
    Poll(50, 50);
    Poll(50, 50, 1); // pressed outside
    Poll(150, 120, 1);
    EXPECT_EQ(button->ButtonState, ButtonHover);
    Poll(150, 120, 0);
    EXPECT_EQ(clicks, 1);
    // a held button reaches the GUI once
    Poll(150, 120, 1);
    EXPECT_EQ(button->ButtonState, ButtonPressed);
    Poll(151, 120, 1);
    Poll(152, 120, 1);
    EXPECT_EQ(button->ButtonState, ButtonPressed);
    // leaving it drops the state; releasing elsewhere clicks nothing
    Poll(10, 10, 1);
    EXPECT_EQ(button->ButtonState, ButtonNormal);
    Poll(10, 10, 0);
    EXPECT_EQ(clicks, 1);
}

TEST_F(AmberGui, HiddenAndDisabledElementsInDispatch) {
    auto* under = Make<TGUIButton>("under", nullptr, 100, 100, 200, 100);
    auto* frame = Make<TGUIFrame>("frm", nullptr, 100, 100, 200, 100);
    auto* top = Make<TGUIButton>("top", frame, 10, 10, 100, 40);
    int underClicks = 0, topClicks = 0;
    under->OnClick = [&](TGUIButton&) { ++underClicks; };
    top->OnClick = [&](TGUIButton&) { ++topClicks; };
    Click(150, 130); // over `top`, which lies over `under`
    EXPECT_EQ(topClicks, 1);
    EXPECT_EQ(underClicks, 0);
    Click(250, 180); // the frame takes it: its own handlers do nothing
    EXPECT_EQ(underClicks, 0);
    frame->Hide(); // hidden: neither the frame nor its button takes clicks
    Click(150, 130);
    EXPECT_EQ(topClicks, 1);
    EXPECT_EQ(underClicks, 1);
    frame->SetVisible(true); // visible but disabled: it swallows the click
    Click(150, 130);
    EXPECT_EQ(underClicks, 1);
    EXPECT_EQ(topClicks, 2); // its enabled child still works
    Click(250, 180);
    EXPECT_EQ(underClicks, 1);
}

TEST_F(AmberGui, ToggleButtonsKeepTheirState) {
    auto* button = Make<TGUIButton>("btn", nullptr, 0, 0, 100, 40);
    button->ToggleMode = true;
    bool seen = false;
    button->OnClick = [&](TGUIButton& b) { seen = b.Toggled; };
    Click(50, 20);
    EXPECT_TRUE(button->Toggled);
    EXPECT_TRUE(seen); // flipped before the handler runs
    EXPECT_FLOAT_EQ(button->BackColor[0], 0.1f);
    Click(50, 20);
    EXPECT_FALSE(button->Toggled);
    EXPECT_FLOAT_EQ(button->BackColor[0], 0);
}

TEST_F(AmberGui, MouseMovesAreCountedAndOnlyTheCursorsElementHears) {
    auto* a = Make<TGUIButton>("a", nullptr, 0, 0, 100, 40);
    auto* b = Make<TGUIButton>("b", nullptr, 0, 100, 100, 40);
    Poll(50, 20);
    Poll(50, 20);
    EXPECT_EQ(gui->MoveCount, 1);
    EXPECT_EQ(a->ButtonState, ButtonHover);
    EXPECT_EQ(b->ButtonState, ButtonNormal);
    Poll(50, 120);
    EXPECT_EQ(a->ButtonState, ButtonNormal);
    EXPECT_EQ(b->ButtonState, ButtonHover);
}

TEST_F(AmberGui, FontCollectionFindsNamesWithoutCaseAndFallsBack) {
    const std::string folder = std::string(AMBERTEAPOT_STAGE) + "/data/font/";
    TGUIFontCollection& fonts = gui->Fonts;
    fonts.AddFont("Missing", (folder + "none.nfa").c_str(), "none.png", 0, 0);
    EXPECT_EQ(fonts.GetDefaultFont(), nullptr);
    EXPECT_EQ(fonts.GetFontByName("missing"), nullptr);
    fonts.AddFont("large", (folder + "large.nfa").c_str(), "large.png", 0, 20)
        .AddFont("digits", (folder + "digits.nfa").c_str(), "digits.png", 0, 20)
        .AddFont(nullptr, (folder + "default.nfa").c_str(), "default.png", -5, 15);
    EXPECT_EQ(fonts.Fonts.Count(), 2);
    rqFont* large = fonts.GetDefaultFont();
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->spaceExtra, 20);
    rqFont* digits = fonts.GetFontByName("Digits");
    ASSERT_NE(digits, nullptr);
    EXPECT_NE(digits, large);
    EXPECT_EQ(fonts.GetFontByName("DIGITS"), digits);
    EXPECT_EQ(fonts.GetFontByName("missing"), large);
    EXPECT_EQ(engine().textureLoads, (std::vector<std::string>{"large.png", "digits.png"}));
    // controls made now take the default font
    EXPECT_EQ(Make<TGUIControl>("lbl", nullptr, 0, 0, 0, 0)->Font, large);
}

} // namespace
} // namespace amber::test
