// The application layer without a window: frames on an injected clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application.h"
#include "display/display.h"
#include "tween/actuate.h"

namespace {

// The background 0x336699 is what RenderAndResize reads back from pixels that no shape covers.
app::Config config(int w, int h, int fps = 30) {
    app::WindowConfig wc;
    wc.width = w;
    wc.height = h;
    wc.background = 0x336699;
    app::Config c;
    c.fps = fps;
    c.windows = {wc};
    return c;
}

TEST(AppHeadless, FrameOrderTweensFramesAndExit) {
    double now = 0;
    app::Application a;
    // The clock lambda returns now, so each test sets the time by assigning now before it calls
    // frame.
    a.create(config(320, 200), {true, [&] { return now; }});
    EXPECT_EQ(app::Application::current(), &a);
    auto stage = display::Lib::stagePtr();
    ASSERT_TRUE(stage);
    EXPECT_EQ(stage->stageWidth(), 320);
    EXPECT_EQ(display::Lib::current()->parent(), stage.get());

    auto s = std::make_shared<display::Sprite>();
    stage->addChild(s);
    std::vector<double> alphaSeenByFrame;
    s->addEventListener(display::Event::ENTER_FRAME,
                        [&](display::Event&) { alphaSeenByFrame.push_back(s->alpha()); });
    // Linear over one second from alpha 1: at now 0.5 the tween gives 0.5, and at now 1.0 it gives
    // 0.
    tween::Actuate::tween(s, 1, {{"alpha", 0}}).ease(tween::Linear::easeNone);
    now = 0.5;
    a.frame(); // tweens first, so the frame handler sees this frame's value
    now = 1.0;
    a.frame();
    EXPECT_EQ(alphaSeenByFrame, (std::vector<double>{0.5, 0.0}));

    // exit is a static call that ends the current application, as current() returned above.
    app::System::exit(3);
    EXPECT_TRUE(a.exiting());
    EXPECT_EQ(a.exitCode(), 3);
    EXPECT_EQ(a.exec(), 3); // an ended application runs no more frames
    EXPECT_EQ(alphaSeenByFrame.size(), 2u);
}

TEST(AppHeadless, RenderAndResize) {
    double now = 0;
    app::Application a;
    a.create(config(64, 48), {true, [&] { return now; }});
    auto stage = display::Lib::stagePtr();
    auto sq = std::make_shared<display::Sprite>();
    sq->graphics.beginFill(0xFF0000);
    // The rectangle covers x and y from 10 to 14, so (15, 15) shows the background.
    sq->graphics.drawRect(10, 10, 5, 5);
    sq->graphics.endFill();
    stage->addChild(sq);
    auto img = a.renderToImage();
    EXPECT_EQ(img->width(), 64);
    EXPECT_EQ(img->getPixel(0, 0), 0x336699u);
    EXPECT_EQ(img->getPixel(10, 10), 0xFF0000u);
    EXPECT_EQ(img->getPixel(15, 15), 0x336699u);

    int resizes = 0;
    stage->addEventListener(display::Event::RESIZE, [&](display::Event&) { ++resizes; });
    // Resizing the window changes the stage size without firing RESIZE; only setSize below fires
    // it.
    a.window().resize(540, 960);
    EXPECT_EQ(stage->stageWidth(), 540);
    EXPECT_EQ(stage->stageHeight(), 960);
    EXPECT_EQ(resizes, 0);    // announced by the window system, or by the caller
    a.window().resize(0, -5); // a window is at least one pixel
    EXPECT_EQ(a.window().width(), 1);
    EXPECT_EQ(a.window().height(), 1);
    stage->setSize(100, 100);
    EXPECT_EQ(resizes, 1);
}

TEST(AppHeadless, HoverFollowsPointerMovesOnly) {
    double now = 0;
    app::Application a;
    a.create(config(200, 200), {true, [&] { return now; }});
    auto stage = display::Lib::stagePtr();
    // The pointer rests at (50, 50) before anything lies under it.
    stage->mouseMove(50, 50); // a resting pointer over nothing
    // A screen opens under it: an entry right below the pointer.
    auto entry = std::make_shared<display::Sprite>();
    entry->graphics.beginFill(0x121212);
    entry->graphics.drawRect(0, 0, 100, 100);
    entry->graphics.endFill();
    entry->buttonMode = true;
    std::vector<std::string> seen;
    entry->addEventListener(display::MouseEvent::MOUSE_OVER,
                            [&](display::Event&) { seen.push_back("over"); });
    stage->addChild(entry);
    // Three frames pass with no pointer move, so no MOUSE_OVER may fire.
    for (int i = 0; i < 3; ++i) {
        now += 1.0 / 30;
        a.frame();
    }
    EXPECT_TRUE(seen.empty()) << "nothing is marked before the pointer moves";
    EXPECT_FALSE(stage->pointerOverButton());
    stage->mouseMove(51, 50);
    EXPECT_EQ(seen, std::vector<std::string>{"over"});
    EXPECT_TRUE(stage->pointerOverButton());
    // The screen goes away under the resting pointer: no hand over nothing.
    stage->removeChild(entry.get());
    EXPECT_FALSE(stage->pointerOverButton());
}

TEST(AppWindow, FitsAndCentresOnTheDisplay) {
    struct Case {
        const char* what;
        app::Rect usable;
        int w, h;
        int left, top, right, bottom;
        app::Rect want;
    };
    // want is x, y, width, height. For the first case, (1280 − 540) / 2 = 370 and (1024 − 960) / 2
    // = 32. With a frame, the height is clamped to 1024 − 30 − 2 = 992 and the window is placed at
    // top 30. On the second display, 1920 + (1280 − 800) / 2 = 2160.
    const Case cases[] = {
        {"portrait on 1280 x 1024", {0, 0, 1280, 1024}, 540, 960, 0, 0, 0, 0, {370, 32, 540, 960}},
        {"portrait on 1920 x 1080", {0, 0, 1920, 1080}, 540, 960, 0, 0, 0, 0, {690, 60, 540, 960}},
        {"too large: clamped", {0, 0, 1280, 1024}, 100000, 100000, 0, 0, 0, 0, {0, 0, 1280, 1024}},
        {"a frame counts", {0, 0, 1280, 1024}, 540, 2000, 2, 30, 2, 2, {370, 30, 540, 992}},
        {"a second display", {1920, 0, 1280, 1024}, 800, 600, 0, 0, 0, 0, {2160, 212, 800, 600}},
        {"a panel on top", {0, 40, 1920, 1040}, 540, 960, 0, 0, 0, 0, {690, 80, 540, 960}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::fitOnDisplay(c.usable, c.w, c.h, c.left, c.top, c.right, c.bottom), c.want)
            << c.what;
}

} // namespace
