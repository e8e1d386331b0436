// The display tree without a window: bounds, hit tests, events, frames and
// baking into bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/bitmapdata.h"
#include "display/display.h"
#include "display/random.h"

using namespace display;

namespace {

// Builds a sprite whose graphics hold one filled w by h rectangle with its corner at the sprite's
// origin, so its untransformed bounds are always (0, 0, w, h); the colour defaults to 0xFF0000.
std::shared_ptr<Sprite> box(double w, double h, uint32_t color = 0xFF0000) {
    auto s = std::make_shared<Sprite>();
    s->graphics.beginFill(color);
    s->graphics.drawRect(0, 0, w, h);
    s->graphics.endFill();
    return s;
}

// One transform applied to a 100 by 50 box, and the rectangle that box should cover in its
// parent's coordinates.
struct BoundsCase {
    const char* name;
    double x, y, scaleX, scaleY, rotation;
    Rectangle expected;
};

// Lets gtest print a failing parameter as its name alone instead of a byte dump of the struct.
void PrintTo(const BoundsCase& c, std::ostream* os) {
    *os << c.name;
}

class DisplayBounds : public ::testing::TestWithParam<BoundsCase> {};

// The child is the parent's only content, so the parent measured in its own space must give the
// same rectangle as the child measured there.
TEST_P(DisplayBounds, ChildMeasuredInParent) {
    const auto& c = GetParam();
    auto parent = std::make_shared<Sprite>();
    auto child = box(100, 50);
    child->setX(c.x);
    child->setY(c.y);
    child->setScaleX(c.scaleX);
    child->setScaleY(c.scaleY);
    child->setRotation(c.rotation);
    parent->addChild(child);
    Rectangle r = child->getBounds(parent.get());
    EXPECT_NEAR(r.x, c.expected.x, 1e-9);
    EXPECT_NEAR(r.y, c.expected.y, 1e-9);
    EXPECT_NEAR(r.width, c.expected.width, 1e-9);
    EXPECT_NEAR(r.height, c.expected.height, 1e-9);
    // width/height are the same measurement, and so is the parent's own bounds.
    EXPECT_NEAR(child->width(), c.expected.width, 1e-9);
    EXPECT_NEAR(child->height(), c.expected.height, 1e-9);
    Rectangle p = parent->getBounds(parent.get());
    EXPECT_NEAR(p.x, c.expected.x, 1e-9);
    EXPECT_NEAR(p.width, c.expected.width, 1e-9);
}

// A 100 by 50 box turned 45 degrees spans (100 + 50) / √2 ≈ 106.07 both across and down, since
// each corner projects onto both axes.
const double k45 = 150 / std::sqrt(2.0);
// The cases show that scale is applied before rotation and that rotation 90 sends (x, y) to (-y,
// x). For "rotated90" the corner (0, 50) lands at x = -50, so x runs -50..0, and adding x = 10
// gives -40..10. For "mirroredAndRotated", mirroring first gives x -100..0, and turning that gives
// x -50..0 and y -100..0. For "rotated45", the corner (0, 50) gives the left edge -50/√2.
INSTANTIATE_TEST_SUITE_P(
    Transforms, DisplayBounds,
    ::testing::Values(BoundsCase{"plain", 10, 20, 1, 1, 0, {10, 20, 100, 50}},
                      BoundsCase{"rotated90", 10, 20, 1, 1, 90, {-40, 20, 50, 100}},
                      BoundsCase{"rotatedMinus90", 0, 0, 1, 1, -90, {0, -100, 50, 100}},
                      BoundsCase{"rotated180", 0, 0, 1, 1, 180, {-100, -50, 100, 50}},
                      BoundsCase{"rotated45", 0, 0, 1, 1, 45, {-50 / std::sqrt(2.0), 0, k45, k45}},
                      BoundsCase{"mirroredX", 100, 0, -1, 1, 0, {0, 0, 100, 50}},
                      BoundsCase{"mirroredY", 0, 0, 1, -1, 0, {0, -50, 100, 50}},
                      BoundsCase{"scaledAndMirrored", 0, 0, -2, 0.5, 0, {-200, 0, 200, 25}},
                      BoundsCase{"mirroredAndRotated", 0, 0, -1, 1, 90, {-50, -100, 50, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayBoundsMore, NestedRotationAndTargetSpaces) {
    // A rotated child inside a moved, scaled container, measured in three spaces.
    auto root = std::make_shared<Sprite>();
    auto layer = std::make_shared<Sprite>();
    layer->setX(100);
    layer->setScaleX(2);
    layer->setScaleY(2);
    root->addChild(layer);
    auto child = box(10, 20);
    child->setRotation(90);
    layer->addChild(child);
    // Bounds in the object's own space ignore its own rotation, so the box keeps its drawn 10 by
    // 20.
    Rectangle own = child->getBounds(child.get());
    EXPECT_DOUBLE_EQ(own.width, 10);
    EXPECT_DOUBLE_EQ(own.height, 20);
    Rectangle inLayer = child->getBounds(layer.get());
    EXPECT_NEAR(inLayer.x, -20, 1e-9);
    EXPECT_NEAR(inLayer.width, 20, 1e-9);
    EXPECT_NEAR(inLayer.height, 10, 1e-9);
    // In the layer the turned box covers x -20..0 and y 0..10. The layer's scale of 2 doubles that
    // to x -40..0, and its x of 100 shifts it to 60..100, giving a width of 40 and a height of 20.
    Rectangle inRoot = child->getBounds(root.get());
    EXPECT_NEAR(inRoot.x, 60, 1e-9);
    EXPECT_NEAR(inRoot.width, 40, 1e-9);
    EXPECT_NEAR(inRoot.height, 20, 1e-9);
    // The layer's width is measured in its parent: the scale counts.
    EXPECT_NEAR(layer->width(), 40, 1e-9);
    // An empty sprite measures nothing.
    auto empty = std::make_shared<Sprite>();
    // A sprite with no graphics and no children gives zero, not some sentinel rectangle.
    EXPECT_EQ(empty->width(), 0);
    EXPECT_EQ(empty->height(), 0);
}

// Angles are folded into (-180, 180]: 270 becomes -90, 540 becomes 180, and -180 is reported as
// 180, so the upper end is the one kept.
TEST(DisplayRotation, KeptInHalfOpenRange) {
    auto s = std::make_shared<Sprite>();
    for (auto [in, out] : std::vector<std::pair<double, double>>{
             {270, -90}, {-270, 90}, {180, 180}, {-180, 180}, {540, 180}, {45, 45}}) {
        s->setRotation(in);
        EXPECT_DOUBLE_EQ(s->rotation(), out) << in;
    }
}

// --- hit tests and mouse events through a scaled screen ---

struct DisplayPointer : ::testing::Test {
    // A stage 540 by 960 with one half-scale layer moved 20 to the right, holding a 200 by 80 box;
    // the test reaches the box only through that layer's transform.
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(540, 960);
    std::shared_ptr<Sprite> screen = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> item = box(200, 80);
    std::vector<std::string> log;

    void SetUp() override {
        screen->setScaleX(0.5);
        screen->setScaleY(0.5);
        screen->setX(20);
        stage->addChild(screen);
        item->setX(100);
        item->setY(200);
        screen->addChild(item);
        // Each listener records only the event type, so the tests can check the order in which
        // over, out and click arrived.
        for (const char* t : {MouseEvent::MOUSE_OVER, MouseEvent::MOUSE_OUT, MouseEvent::CLICK})
            item->addEventListener(t, [this](Event& e) { log.push_back(e.type); });
    }
};

TEST_F(DisplayPointer, HitsFollowTheScale) {
    // item covers stage x 70..170, y 100..140.
    struct P {
        double x, y;
        bool hit;
    };
    // The left and top edges are inside and the right and bottom edges are outside: 169.9 hits and
    // 170 misses. findTarget must agree with hitTestPoint at every probe.
    for (P p : {P{70, 100, true}, P{169.9, 139.9, true}, P{69.9, 120, false}, P{170, 120, false},
                P{120, 99.9, false}, P{120, 140, false}}) {
        EXPECT_EQ(item->hitTestPoint(p.x, p.y, true), p.hit) << p.x << "," << p.y;
        DisplayObject* t = stage->findTarget(p.x, p.y);
        EXPECT_EQ(t == item.get(), p.hit) << p.x << "," << p.y;
    }
}

// The last mouseOut comes from mouseUp itself: releasing at a new position moves the pointer off
// the item without any mouseMove.
TEST_F(DisplayPointer, OverOutAndClick) {
    stage->mouseMove(10, 10);
    stage->mouseMove(100, 120);
    stage->mouseMove(110, 125); // still over: nothing new
    stage->mouseDown(110, 125);
    stage->mouseUp(110, 125);
    stage->mouseMove(300, 500);
    // Pressed on the item, released elsewhere: no click.
    stage->mouseMove(100, 120);
    stage->mouseDown(100, 120);
    stage->mouseUp(300, 500);
    EXPECT_EQ(
        log, (std::vector<std::string>{"mouseOver", "click", "mouseOut", "mouseOver", "mouseOut"}));
}

TEST_F(DisplayPointer, ObjectMovingUnderAStillPointer) {
    stage->mouseMove(400, 400);
    EXPECT_TRUE(log.empty());
    // In stage space this is 20 + 760 × 0.5 = 400 across and 760 × 0.5 = 380 down. The item now
    // covers 400..500 and 380..420, which puts it under the pointer left at (400, 400).
    item->setX(760); // now at stage x 400..500
    item->setY(760); // stage y 380..420
    // updatePointer checks the hover again without the pointer moving. This is how an object that
    // moves or hides under a still pointer gets its over and out events.
    stage->updatePointer();
    EXPECT_EQ(log, std::vector<std::string>{"mouseOver"});
    item->setVisible(false);
    stage->updatePointer();
    EXPECT_EQ(log, (std::vector<std::string>{"mouseOver", "mouseOut"}));
}

TEST_F(DisplayPointer, BitmapsAndShapesGiveTheirSpriteTheEvent) {
    auto holder = std::make_shared<Sprite>();
    auto bmp = std::make_shared<Bitmap>(std::make_shared<BitmapData>(10, 10));
    holder->addChild(bmp);
    stage->addChild(holder);
    // A hit on the bitmap is reported as its parent sprite, so the bitmap child itself is never
    // the target.
    EXPECT_EQ(stage->findTarget(5, 5), holder.get());
    // pointerOverButton is true only while the hovered target has buttonMode set; at (300, 900)
    // nothing is hit at all.
    holder->buttonMode = true;
    stage->mouseMove(5, 5);
    EXPECT_TRUE(stage->pointerOverButton());
    stage->mouseMove(300, 900);
    EXPECT_FALSE(stage->pointerOverButton());
    EXPECT_EQ(stage->findTarget(300, 900), nullptr);
}

// --- listeners ---

TEST(DisplayListeners, RegistrationOrderAndChangesDuringDispatch) {
    auto d = std::make_shared<EventDispatcher>();
    std::vector<int> calls;
    ListenerId second = 0;
    d->addEventListener("ping", [&](Event&) {
        calls.push_back(1);
        d->removeEventListener("ping", second); // removed before its turn: skipped
        d->addEventListener("ping", [&](Event&) { calls.push_back(4); }); // next dispatch
    });
    // Listeners run in the order they were added. The first one removes this one before its turn,
    // so 2 is skipped in the same dispatch, while 4, added during dispatch, first runs on the next
    // one.
    second = d->addEventListener("ping", [&](Event&) { calls.push_back(2); });
    d->addEventListener("ping", [&](Event&) { calls.push_back(3); });
    Event e("ping");
    d->dispatchEvent(e);
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    calls.clear();
    Event e2("ping");
    d->dispatchEvent(e2);
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 4}));
}

// A throwing listener does not stop the listeners after it, and its message goes to the shared
// uncaughtErrorEvents dispatcher; two dispatches give two reports.
TEST(DisplayListeners, AnErrorEndsOnlyItsOwnListener) {
    auto d = std::make_shared<EventDispatcher>();
    std::vector<std::string> reported;
    auto id = uncaughtErrorEvents().addEventListener(Event::UNCAUGHT_ERROR, [&](Event& e) {
        reported.push_back(static_cast<UncaughtErrorEvent&>(e).message());
    });
    int after = 0;
    d->addEventListener("go", [](Event&) { throw std::runtime_error("boom"); });
    d->addEventListener("go", [&](Event&) { ++after; });
    Event e("go");
    d->dispatchEvent(e);
    Event e2("go");
    d->dispatchEvent(e2);
    // This reporting listener captures the local vector, so it is removed before the vector goes
    // out of scope.
    uncaughtErrorEvents().removeEventListener(Event::UNCAUGHT_ERROR, id);
    EXPECT_EQ(after, 2);
    EXPECT_EQ(reported, (std::vector<std::string>{"boom", "boom"}));
}

TEST(DisplayListeners, OwnedListenerGoesWithItsOwner) {
    auto d = std::make_shared<EventDispatcher>();
    int calls = 0;
    auto owner = std::make_shared<int>(1);
    d->addEventListener(
        "x", [&](Event&) { ++calls; }, owner);
    Event e("x");
    d->dispatchEvent(e);
    // The listener is tied to the owner's lifetime. Once the last reference is dropped, the
    // listener counts as gone even before any dispatch.
    owner.reset();
    EXPECT_FALSE(d->hasEventListener("x"));
    Event e2("x");
    d->dispatchEvent(e2);
    EXPECT_EQ(calls, 1);
}

// Each loop owner dies at the end of its iteration. Adding a new listener frees the entries whose
// owners are gone, so only the newest stale one is still held when the loop ends.
TEST(DisplayListeners, ListenersOfGoneOwnersAreFreedWithoutADispatch) {
    // Screens add stage listeners for an event that may never come; each new
    // one must not leave the ones of screens already gone behind.
    auto d = std::make_shared<EventDispatcher>();
    auto token = std::make_shared<int>(0);
    for (int i = 0; i < 3; ++i) {
        auto owner = std::make_shared<int>(i);
        d->addEventListener(
            "resize", [token](Event&) {}, owner);
    }
    // Two references: the test's own and the copy captured by the listener from the last
    // iteration.
    EXPECT_EQ(token.use_count(), 2); // only the last listener is still held
    int calls = 0;
    auto live = std::make_shared<int>(9);
    d->addEventListener(
        "resize", [&calls](Event&) { ++calls; }, live);
    // Adding the live listener freed that last stale entry too, leaving only the test's reference.
    EXPECT_EQ(token.use_count(), 1);
    Event e("resize");
    d->dispatchEvent(e);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(d->hasEventListener("resize"));
}

// The two rounds check that a dispatch started inside another one leaves no state behind that
// changes the next dispatch.
TEST(DisplayBubbling, EventDispatchedByAListenerKeepsBothPaths) {
    // a -> b -> leaf and c -> other; a listener on b sends a bubbling event from `other`.
    auto a = std::make_shared<Sprite>();
    auto b = std::make_shared<Sprite>();
    auto leaf = std::make_shared<Sprite>();
    auto c = std::make_shared<Sprite>();
    auto other = std::make_shared<Sprite>();
    a->addChild(b);
    b->addChild(leaf);
    c->addChild(other);
    std::vector<std::string> seen;
    for (auto [o, name] : std::vector<std::pair<DisplayObject*, std::string>>{
             {a.get(), "a"}, {b.get(), "b"}, {c.get(), "c"}, {other.get(), "other"}})
        for (const char* t : {"outerEvent", "innerEvent"})
            o->addEventListener(t, [&seen, name, t](Event&) { seen.push_back(t + ("@" + name)); });
    // It was added after b's logging listener, so "outerEvent@b" is logged before the inner event
    // runs its full bubbling path (other, then c). Only after that does the outer event continue
    // on to a.
    b->addEventListener("outerEvent", [&](Event&) {
        Event inner("innerEvent", true);
        other->dispatchEvent(inner);
    });
    for (int round = 0; round < 2; ++round) {
        seen.clear();
        Event outer("outerEvent", true);
        leaf->dispatchEvent(outer);
        EXPECT_EQ(seen, (std::vector<std::string>{"outerEvent@b", "innerEvent@other",
                                                  "innerEvent@c", "outerEvent@a"}));
    }
}

// The three objects' listeners are added inner first, so each event type is logged from the target
// outward. The mouse and key events bubble up to the stage, while "plain" is built without
// bubbling and stays on inner.
TEST(DisplayBubbling, MouseEventsClimbKeyEventsToo) {
    auto stage = std::make_shared<Stage>(100, 100);
    auto outer = std::make_shared<Sprite>();
    auto inner = box(10, 10);
    outer->addChild(inner);
    stage->addChild(outer);
    std::vector<std::string> seen;
    for (auto* o : std::vector<DisplayObject*>{inner.get(), outer.get(), stage.get()})
        for (const char* t : {MouseEvent::MOUSE_OVER, "plain", KeyboardEvent::KEY_DOWN})
            o->addEventListener(t, [&seen, o](Event& e) {
                seen.push_back(e.type + "@" + (o == e.currentTarget ? "cur" : "?") +
                               (e.target == o ? "=target" : ""));
            });
    stage->mouseMove(5, 5);
    Event plain("plain"); // does not bubble
    inner->dispatchEvent(plain);
    stage->setFocus(inner);
    // The key event is sent to the object given to setFocus, which makes it the target, and then
    // climbs the same way the mouse event does.
    stage->keyDown(65);
    EXPECT_EQ(seen, (std::vector<std::string>{"mouseOver@cur=target", "mouseOver@cur",
                                              "mouseOver@cur", "plain@cur=target",
                                              "keyDown@cur=target", "keyDown@cur", "keyDown@cur"}));

    // stopPropagation ends the climb after the current object.
    seen.clear();
    outer->addEventListener("stop", [&](Event& e) {
        seen.push_back("outer");
        e.stopPropagation();
    });
    stage->addEventListener("stop", [&](Event&) { seen.push_back("stage"); });
    Event stop("stop", true);
    inner->dispatchEvent(stop);
    EXPECT_EQ(seen, std::vector<std::string>{"outer"});
}

// Joining or leaving a stage fires one event per object in the moved subtree, parent before child.
// holder has no listeners, so only b and c are logged when it moves.
TEST(DisplayStageEvents, AddedToStageOncePerObject) {
    auto stage = std::make_shared<Stage>(100, 100);
    auto a = std::make_shared<Sprite>();
    auto b = std::make_shared<Sprite>();
    auto c = std::make_shared<Sprite>();
    a->addChild(b);
    b->addChild(c);
    std::vector<std::string> log;
    auto watch = [&](const std::shared_ptr<Sprite>& s, const char* name) {
        s->addEventListener(Event::ADDED_TO_STAGE,
                            [&log, name](Event&) { log.push_back(std::string("+") + name); });
        s->addEventListener(Event::REMOVED_FROM_STAGE,
                            [&log, name](Event&) { log.push_back(std::string("-") + name); });
    };
    watch(a, "a");
    watch(b, "b");
    watch(c, "c");
    auto offstage = std::make_shared<Sprite>();
    offstage->addChild(a); // not on the stage: nothing
    EXPECT_TRUE(log.empty());
    stage->addChild(a); // moved from an off-stage parent onto the stage
    EXPECT_EQ(log, (std::vector<std::string>{"+a", "+b", "+c"}));
    EXPECT_EQ(c->stage(), stage.get());
    log.clear();
    auto holder = std::make_shared<Sprite>();
    stage->addChild(holder);
    // A move within the stage still counts as leaving and then joining: removal events for the
    // whole subtree come before the addition events.
    holder->addChild(b); // stays on the stage, changes parent
    EXPECT_EQ(log, (std::vector<std::string>{"-b", "-c", "+b", "+c"}));
    log.clear();
    stage->removeChild(holder.get());
    EXPECT_EQ(log, (std::vector<std::string>{"-b", "-c"}));
    EXPECT_EQ(c->stage(), nullptr);
    // Removing something that is not a child, or adding an ancestor under its own descendant,
    // throws invalid_argument.
    EXPECT_THROW(stage->removeChild(holder.get()), std::invalid_argument);
    EXPECT_THROW(b->addChild(holder), std::invalid_argument); // its own ancestor
}

// ENTER_FRAME runs in the order the listeners were added (second, first, third), not in child
// order. Objects off the stage are skipped, and so is any object that a listener removed earlier
// in the same frame.
TEST(DisplayStageEvents, EnterFrameReachesOnlyObjectsOnTheStageInOrder) {
    auto stage = std::make_shared<Stage>(100, 100);
    std::vector<std::string> log;
    auto first = std::make_shared<Sprite>();
    auto second = std::make_shared<Sprite>();
    auto third = std::make_shared<Sprite>();
    second->addEventListener(Event::ENTER_FRAME, [&](Event&) { log.push_back("second"); });
    first->addEventListener(Event::ENTER_FRAME, [&](Event&) {
        log.push_back("first");
        stage->removeChild(third.get()); // leaves within the frame: skipped
    });
    third->addEventListener(Event::ENTER_FRAME, [&](Event&) { log.push_back("third"); });
    stage->addChild(third);
    stage->addChild(first);
    // Frame one has third and first on the stage. first logs and then removes third, so third
    // never runs.
    stage->broadcastEnterFrame(); // second is off the stage
    stage->addChild(second);
    stage->addChild(third);
    // In frame two, second runs before first because its listener was added earlier, and first
    // again removes third before its turn.
    stage->broadcastEnterFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "first"}));
    log.clear();
    stage->removeChildren();
    stage->broadcastEnterFrame();
    EXPECT_TRUE(log.empty());
}

TEST(DisplayStageEvents, EnterFrameBroadcastStartedByAListenerRunsInFull) {
    auto stage = std::make_shared<Stage>(100, 100);
    std::vector<std::string> log;
    auto first = std::make_shared<Sprite>();
    auto second = std::make_shared<Sprite>();
    bool nested = false;
    first->addEventListener(Event::ENTER_FRAME, [&](Event&) {
        log.push_back("first");
        if (!nested) {
            nested = true;
            // The nested broadcast runs all listeners (first, second); the outer one then
            // continues with second, giving first, first, second, second.
            stage->broadcastEnterFrame();
        }
    });
    second->addEventListener(Event::ENTER_FRAME, [&](Event&) { log.push_back("second"); });
    stage->addChild(first);
    stage->addChild(second);
    stage->broadcastEnterFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first", "second", "second"}));
    log.clear();
    stage->broadcastEnterFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

// --- drawing ---

TEST(DisplayBitmapDraw, BakesASubtreeThroughAMatrix) {
    auto root = std::make_shared<Sprite>();
    root->setX(500); // the source's own transform is ignored
    root->setAlpha(0.1);
    auto red = box(20, 10, 0xFF0000);
    red->setX(5);
    root->addChild(red);
    auto half = box(10, 10, 0x0000FF);
    half->setX(30);
    half->setAlpha(0.5);
    root->addChild(half);
    // Rotation 90 sends (x, y) to (-y, x), so 0..10 by 0..4 becomes x -4..0 and y 0..10. After the
    // move to x 50 it covers columns 46..49.
    auto turned = box(10, 4, 0x00FF00); // rotated 90: covers x -4..0, y 0..10
    turned->setX(50);
    turned->setRotation(90);
    root->addChild(turned);
    auto mirrored = box(10, 10, 0xFFFF00); // mirrored: covers x 60..70
    mirrored->setX(70);
    mirrored->setScaleX(-1);
    root->addChild(mirrored);

    // An 80 by 20 target filled with 0x00000000, so every pixel the draw leaves alone reads back
    // as exactly zero.
    BitmapData bd(80, 20, true, 0x00000000);
    Matrix m;
    m.translate(0, 5);
    bd.draw(*root, m);
    // The matrix shifts everything down 5, so the 20 by 10 red box at x 5 fills columns 5..24 and
    // rows 5..14.
    EXPECT_EQ(bd.getPixel32(5, 5), 0xFFFF0000u);
    EXPECT_EQ(bd.getPixel32(24, 14), 0xFFFF0000u);
    EXPECT_EQ(bd.getPixel32(25, 5), 0x00000000u);
    EXPECT_EQ(bd.getPixel32(4, 5), 0x00000000u);
    EXPECT_EQ(bd.getPixel32(5, 4), 0x00000000u);
    // Alpha 0.5 gives 255 × 0.5 = 127.5, so the check allows 127 to 129 while the colour stays
    // pure blue.
    uint32_t blue = bd.getPixel32(35, 10);
    EXPECT_NEAR(int(blue >> 24), 128, 1);
    EXPECT_EQ(blue & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(bd.getPixel32(48, 10), 0xFF00FF00u);
    EXPECT_EQ(bd.getPixel32(50, 10), 0x00000000u);
    EXPECT_EQ(bd.getPixel32(61, 10), 0xFFFFFF00u);
    EXPECT_EQ(bd.getPixel32(70, 10), 0x00000000u);
    // Reading outside the image gives 0 instead of throwing.
    EXPECT_EQ(bd.getPixel32(-1, 0), 0u); // outside the image

    // Baked pictures are shown through a Bitmap like any image.
    auto bdShared = std::make_shared<BitmapData>(4, 4, true, 0xFF123456);
    auto stage = std::make_shared<Stage>(10, 10);
    auto bmp = std::make_shared<Bitmap>(bdShared);
    bmp->setX(2);
    stage->addChild(bmp);
    // The screen reads back white wherever nothing is drawn. The 4 by 4 bitmap at x 2 covers
    // columns 2..5, so columns 1 and 6 stay white.
    BitmapData screen(10, 10, false);
    cairo_t* cr = cairo_create(screen.surface());
    stage->renderTo(cr);
    cairo_destroy(cr);
    EXPECT_EQ(screen.getPixel(2, 0), 0x123456u);
    EXPECT_EQ(screen.getPixel(1, 0), 0xFFFFFFu);
    EXPECT_EQ(screen.getPixel(6, 3), 0xFFFFFFu);
}

TEST(DisplayBitmapDraw, ZeroScaleDrawsNothingAndBadSizesThrow) {
    auto stage = std::make_shared<Stage>(10, 10);
    auto s = box(10, 10, 0x000000);
    // A zero scale makes the transform singular. Rendering must leave cairo's status at success
    // and draw nothing, so the pixel under the box stays white.
    s->setScaleX(0);
    stage->addChild(s);
    BitmapData screen(10, 10, false);
    cairo_t* cr = cairo_create(screen.surface());
    stage->renderTo(cr);
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    cairo_destroy(cr);
    EXPECT_EQ(screen.getPixel(5, 5), 0xFFFFFFu);
    // Zero or negative sizes throw invalid_argument, and a PNG that cannot be opened throws
    // runtime_error.
    EXPECT_THROW(BitmapData(0, 5), std::invalid_argument);
    EXPECT_THROW(BitmapData(5, -1), std::invalid_argument);
    EXPECT_THROW(BitmapData::fromPng("/nonexistent/x.png"), std::runtime_error);
}

TEST(DisplayRandom, OneSeedOneSequence) {
    auto draw = [] {
        std::vector<double> v;
        for (int i = 0; i < 5; ++i)
            v.push_back(Random::next());
        return v;
    };
    Random::setSource([] { return 0.25; });
    Random::seed(7);
    // The constant source set above would make every draw 0.25; the two seeds giving different
    // sequences shows that seeding returned to the seeded sequence.
    auto first = draw(); // seeding also drops a replaced source
    Random::seed(7);
    EXPECT_EQ(draw(), first);
    Random::seed(8);
    EXPECT_NE(draw(), first);
    // Every value drawn lies in [0, 1).
    for (double r : first) {
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 1.0);
    }
    // Random keeps its source globally, so the source is reset to nullptr before the test ends.
    Random::setSource(nullptr);
}

} // namespace
