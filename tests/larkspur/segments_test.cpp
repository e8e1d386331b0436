// Rails segments: waypoints, sleepers and their bitmap; switches, dead ends
// and tunnels.
#include <gtest/gtest.h>

#include <climits>

#include "display/bitmapdata.h"
#include "game/Curve.h"
#include "game/DeadEnd.h"
#include "game/Switch.h"
#include "game/TunnelSegment.h"
#include "track_fixture.h"

namespace {

using namespace track_test;
using game::Curve;
using game::RailsSegment;

constexpr uint32_t BROWN = 0xFF8B5A2B; // the wooden part of a sleeper
// Both colours carry a full alpha byte, as getPixel32 returns them.
constexpr uint32_t RAIL = 0xFF505050;

// ASSERT_TRUE returns from this helper only, so a null point ends the helper while the calling
// test goes on.
void expectPoint(const Point& p, double x, double y, double tolerance = 1e-9) {
    ASSERT_TRUE(p);
    EXPECT_NEAR(px(p), x, tolerance);
    EXPECT_NEAR(py(p), y, tolerance);
}

TEST(LarkspurSegment, WaypointsAndControlPoints) {
    struct Case {
        const char* what;
        Point to;
        size_t controls;
        double lastX, lastY; // the 20th waypoint
    };
    for (const Case& c : {
             // A straight or level run has two control points, from and to; a bend gets two more.
             Case{"straight ahead", P(0, -400), 2, 0, -380},
             // An S-bend leaving and arriving along y, turning half way up.
             Case{"bend", P(100, -400), 4, 99.275, -371.45},
             Case{"same y", P(100, 0), 2, 95, 0},
             Case{"no end: 400 px ahead", nullptr, 2, 0, -380},
         }) {
        // A null to is filled in as 400 px straight up from from.
        RailsSegment s(P(0, 0), c.to);
        s.updateWaypoints();
        ASSERT_EQ(s.points.size(), c.controls) << c.what;
        ASSERT_EQ(s.waypoints.size(), 20u) << c.what; // t = 0 .. 0.95: the end is never one
        expectPoint(s.waypoints.front(), 0, 0);
        // The 20th waypoint is t = 0.95; on the bend with controls (0,0), (0,-200), (100,-200),
        // (100,-400) the cubic gives x = 100 × (0.135375 + 0.857375) = 99.275 and y = -1.425 -
        // 27.075 - 342.95 = -371.45.
        expectPoint(s.waypoints.back(), c.lastX, c.lastY);
        if (!c.to)
            expectPoint(s.to, 0, -400);
    }
    RailsSegment bend(P(0, 0), P(100, -400));
    bend.updateWaypoints();
    // The inner controls sit at half the height, right above from and right below to, so the rail
    // leaves and arrives running along y.
    expectPoint(bend.points[1], 0, -200);
    expectPoint(bend.points[2], 100, -200);
    // At t = 0.5 the cubic is the midpoint between the inner controls: (50, -200).
    expectPoint(bend.waypoints[10], 50, -200); // half way
    // y falls strictly at every step, so the bend never turns back down the screen.
    for (size_t i = 1; i < 20; ++i)
        EXPECT_LT(py(bend.waypoints[i]), py(bend.waypoints[i - 1])) << "runs up the screen";
}

TEST(LarkspurSegment, CurveEndsAndTranspose) {
    auto n = std::make_shared<Curve>(P(50, -300));
    Curve toNext(P(0, 0), n, P(7, 7));
    // Comparing the pointers shows that to and the successor's from are one array.
    EXPECT_EQ(toNext.to, n->from); // the very array, whatever `to` says
    EXPECT_EQ(toNext.get_next(), n);
    // No next and no to: 400 px up from (3, 4) gives (3, -396).
    expectPoint(Curve(P(3, 4)).to, 3, -396);
    Point q = P(9, -9);
    // An explicit to with no next is kept as the same object.
    EXPECT_EQ(Curve(P(0, 0), nullptr, q).to, q);

    Point shared = n->from;
    // Shifts both ends by (10, 20): from becomes (10, 20) and to becomes (50 + 10, -300 + 20) =
    // (60, -280).
    toNext.transpose(P(10, 20));
    expectPoint(toNext.from, 10, 20);
    expectPoint(toNext.to, 60, -280);
    // So transpose gives to a point of its own instead of shifting the array shared with n.
    EXPECT_EQ(n->from, shared);     // the neighbour's point is neither replaced
    expectPoint(n->from, 50, -300); // nor moved
    // transpose also recomputes the waypoints from the new ends.
    ASSERT_EQ(toNext.waypoints.size(), 20u);
    expectPoint(toNext.waypoints.front(), 10, 20);
}

TEST(LarkspurSegment, SleeperLayout) {
    // Expected y of each sleeper: one at 0, then n - 1 more starting at first and stepping by
    // step, e.g. ys(-35, -35, 11) is 0, -35, … -350.
    auto ys = [](double first, double step, int n) {
        std::vector<double> v{0};
        for (int i = 0; i < n - 1; ++i)
            v.push_back(first + step * i);
        return v;
    };
    struct Case {
        const char* what;
        double prevLeft; // < 0: no prev
        std::vector<double> y;
        double left;
    };
    for (const Case& c : {
             // Without a prev the last sleeper is at -350, 30 px short of the last waypoint at
             // -380, so 35 - 30 = 5 px remain.
             Case{"no prev", -1, ys(-35, -35, 11), 5},
             // The last step lands on the 20th waypoint a hair past 35 px: one more.
             Case{"after a prev with 5 px left", 5, ys(-30, -35, 12), 35},
             // A step that reaches the next sleeper's place exactly lays it there.
             Case{"after a prev with 15 px left", 15, ys(-20, -35, 12), 25},
         }) {
        // The prev runs from (0, 400) up to (0, 0), where s starts.
        auto prev = std::make_shared<Curve>(P(0, 400), nullptr, P(0, 0));
        auto s = std::make_shared<Curve>(P(0, 0));
        if (c.prevLeft >= 0) {
            prev->updateWaypoints();
            // Overwrites the prev's remainder after its own layout; this is the value s reads to
            // place its second sleeper 35 - L px up.
            prev->sleeper_left = c.prevLeft;
            s->prev = prev;
        }
        s->updateWaypoints();
        auto sleepers = s->layoutSleepers();
        ASSERT_EQ(sleepers.size(), c.y.size()) << c.what;
        for (size_t i = 0; i < sleepers.size(); ++i) {
            expectPoint(sleepers[i].at, 0, c.y[i], 1e-9);
            // A rail running straight up the screen gives every sleeper a rotation of 90.
            EXPECT_NEAR(sleepers[i].rotation, 90, 1e-9) << c.what << " #" << i;
        }
        EXPECT_NEAR(s->sleeper_left, c.left, 1e-9) << c.what;
    }

    // Along a bend the sleepers turn with the rail and back.
    Curve bend(P(0, 0), nullptr, P(100, -400));
    // A bend from (0, 0) to (100, -400) with no successor.
    bend.updateWaypoints();
    auto sleepers = bend.layoutSleepers();
    ASSERT_GE(sleepers.size(), 11u);
    EXPECT_NEAR(sleepers.front().rotation, 90, 1e-9);
    double most = 90;
    for (size_t i = 1; i < sleepers.size(); ++i) {
        // Each sleeper points back at the one before, 35 px along the rail.
        EXPECT_NEAR(Coords::ang2(sleepers[i].at, sleepers[i - 1].at), sleepers[i].rotation, 1e-9);
        // Spacing is measured along the chord, which cuts across the curve, so it can fall a
        // little below 35 but stays above 34.
        EXPECT_LE(Coords::len(sleepers[i].at, sleepers[i - 1].at), 35 + 1e-9);
        EXPECT_GT(Coords::len(sleepers[i].at, sleepers[i - 1].at), 34);
        // The rotation never drops below 90 along this bend.
        EXPECT_GE(sleepers[i].rotation, 90 - 1e-9);
        most = std::max(most, sleepers[i].rotation);
    }
    EXPECT_GT(most, 110); // leaning towards the lower left mid-way
    // Past the middle the sleepers turn back towards the rail's direction at the end.
    EXPECT_LT(sleepers.back().rotation, most);

    // The first sleeper after a prev turns towards where the prev ended.
    auto from = std::make_shared<Curve>(P(-50, 400), nullptr, P(0, 0));
    from->updateWaypoints();
    Curve after(P(0, 0));
    after.prev = from;
    after.updateWaypoints();
    // The prev's last waypoint is at t = 0.95, short of the join, so this angle comes out below
    // 90.
    double expected = Coords::ang2(P(0, 0), from->waypoints.back());
    EXPECT_NEAR(after.layoutSleepers().front().rotation, expected, 1e-9);
}

// The sprite tests use the TrackTest fixture rather than a plain TEST.
class LarkspurSegmentSprites : public TrackTest {};

TEST_F(LarkspurSegmentSprites, SleepersBakedIntoOneCachedBitmap) {
    Curve s(P(0, 0));
    auto sprite = s.getSprite();
    ASSERT_EQ(sprite->numChildren(), 1);
    auto bitmap = display::as<display::Bitmap>(sprite->getChildAt(0));
    ASSERT_TRUE(bitmap && bitmap->bitmapData);
    // Eleven sleepers 90 px across and 70 px along the rail, from y = 0 to -350.
    EXPECT_NEAR(bitmap->x(), -45, 1e-6);
    EXPECT_NEAR(bitmap->y(), -385, 1e-6);
    EXPECT_EQ(bitmap->bitmapData->width(), 90);
    EXPECT_EQ(bitmap->bitmapData->height(), 420);
    // Turns segment coordinates into bitmap pixels by subtracting the bitmap's offset and
    // flooring.
    auto pixel = [&](double x, double y) {
        return bitmap->bitmapData->getPixel32(int(std::floor(x - bitmap->x())),
                                              int(std::floor(y - bitmap->y())));
    };
    for (int i = 0; i <= 10; ++i) {
        double y = -35.0 * i;
        EXPECT_EQ(pixel(0, y), BROWN) << "sleeper at " << y;
        // The rails run 24 px either side of the centre line; each is checked 12 px from the
        // sleeper's middle.
        EXPECT_EQ(pixel(-24, y - 12), RAIL) << y;
        EXPECT_EQ(pixel(24, y + 12), RAIL) << y;
        if (i > 0) {
            EXPECT_EQ(pixel(0, y + 17) >> 24, 0u) << "nothing between sleepers at " << y;
        }
    }
    // getSprite caches its result; false keeps the cache, and true builds a new sprite that then
    // becomes the cached one.
    EXPECT_EQ(s.getSprite(), sprite);
    EXPECT_EQ(s.getSprite(false), sprite);
    auto rebuilt = s.getSprite(true);
    EXPECT_NE(rebuilt, sprite);
    EXPECT_EQ(s.getSprite(), rebuilt);
}

TEST_F(LarkspurSegmentSprites, SwitchWaysToggleAndLock) {
    auto a = std::make_shared<Curve>(P(-100, -400));
    auto b = std::make_shared<Curve>(P(100, -400));
    game::Switch sw(P(0, 0), {a, b});
    // With no direction given the switch starts at -1, the left way.
    EXPECT_EQ(sw.direction, -1);
    // A switch has no to of its own; each way ends at its successor's from array.
    EXPECT_EQ(sw.to, nullptr);
    EXPECT_EQ(sw.way_left->to, a->from);
    EXPECT_EQ(sw.way_right->to, b->from);
    auto sprite = sw.getSprite();
    // Children in order: both ways' sprites, then the left and right indicators.
    ASSERT_EQ(sprite->numChildren(), 4);
    EXPECT_EQ(sprite->getChildAt(0), sw.way_left->getSprite());
    EXPECT_EQ(sprite->getChildAt(1), sw.way_right->getSprite());
    EXPECT_EQ(sprite->getChildAt(2), sw.indLeft);
    EXPECT_EQ(sprite->getChildAt(3), sw.indRight);
    EXPECT_DOUBLE_EQ(sw.indRight->x(), -sw.indLeft->width() / 2);
    EXPECT_EQ(sw.indLeft->y(), 0);

    struct Step {
        int direction;
        const std::shared_ptr<Curve>& way;
        const std::shared_ptr<Curve>& next;
        bool left, right; // indicators shown
    };
    // Each step checks the state and then toggles, so the direction runs -1, 1, -1 and ends at 1.
    for (const Step& st :
         {Step{-1, sw.way_left, a, true, false}, Step{1, sw.way_right, b, false, true},
          Step{-1, sw.way_left, a, true, false}}) {
        EXPECT_EQ(sw.direction, st.direction);
        EXPECT_EQ(sw.get_way(), st.way);
        // Comparing addresses shows getWaypoints hands back the current way's own vector, not a
        // copy.
        EXPECT_EQ(&sw.getWaypoints(), &st.way->getWaypoints());
        EXPECT_EQ(sw.get_next(), st.next);
        EXPECT_EQ(sw.indLeft->visible(), st.left);
        EXPECT_EQ(sw.indRight->visible(), st.right);
        sw.toggle();
    }
    sw.locked = true; // a bogie is on it
    sw.toggle();
    // While locked, toggle leaves the direction at the 1 it reached after the third toggle.
    EXPECT_EQ(sw.direction, 1);

    // The switch's own `next` is not where its ways lead.
    sw.set_next(a);
    // get_next follows the current way (right, as the direction is 1), whatever set_next gave the
    // switch.
    EXPECT_EQ(sw.get_next(), sw.way_right->get_next());
}

TEST_F(LarkspurSegmentSprites, SwitchDirectionsOtherThanLeftAndRight) {
    auto a = std::make_shared<Curve>(P(-100, -400));
    for (int d : {0, 2, INT_MIN}) {
        // Only one successor: it goes to the left way, and the right way has none.
        game::Switch sw(P(0, 0), {a});
        sw.set_direction(d);
        EXPECT_FALSE(sw.indLeft->visible()) << d;
        EXPECT_FALSE(sw.indRight->visible()) << d;
        // For each of these values the switch uses the right way and shows neither indicator.
        EXPECT_EQ(sw.get_way(), sw.way_right) << d;
        sw.toggle();
        EXPECT_EQ(sw.get_way(), sw.way_right) << d; // 0, -2, and the lowest Int stays itself
        // toggle negates the direction, 0 to 0 and 2 to -2; INT_MIN is kept apart because -INT_MIN
        // is not representable as an int.
        EXPECT_EQ(sw.direction, d == INT_MIN ? INT_MIN : -d);
        // With one successor the right way runs 400 px straight ahead to nowhere.
        expectPoint(sw.way_right->to, 0, -400);
        EXPECT_EQ(sw.way_right->get_next(), nullptr);
    }
}

TEST_F(LarkspurSegmentSprites, SwitchMovesWithItsWays) {
    auto a = std::make_shared<Curve>(P(-100, -400));
    auto b = std::make_shared<Curve>(P(100, -400));
    game::Switch sw(P(0, 0), {a, b});
    // transpose moves the switch and both of its ways, but not the curves they lead to.
    sw.transpose(P(5, -10));
    expectPoint(sw.from, 5, -10);
    expectPoint(sw.way_left->from, 5, -10);
    // The right way's to is shifted by (5, -10) from b's (100, -400) to (105, -410), while b
    // itself stays put.
    expectPoint(sw.way_right->to, 105, -410);
    expectPoint(sw.way_left->waypoints.front(), 5, -10);
    expectPoint(a->from, -100, -400); // the successors move themselves
}

TEST_F(LarkspurSegmentSprites, DeadEndStandsAheadOfItsPoint) {
    game::DeadEnd d(P(30, -200));
    // A dead end's to is its own from array.
    EXPECT_EQ(d.to, d.from);
    auto sprite = d.getSprite();
    EXPECT_EQ(d.getSprite(), sprite);
    EXPECT_EQ(d._sprite, nullptr); // no sleepers
    auto bitmap = display::as<display::Bitmap>(sprite->getChildAt(0));
    ASSERT_TRUE(bitmap);
    // Bottom centre on the dead end's point.
    EXPECT_DOUBLE_EQ(bitmap->x(), -bitmap->width() / 2);
    EXPECT_DOUBLE_EQ(bitmap->y(), -bitmap->height());
    d.transpose(P(10, 0));
    // After transpose, to and from are separate points.
    EXPECT_NE(d.to, d.from);
    ASSERT_EQ(d.waypoints.size(), 20u);
    // All 20 waypoints lie on the moved point (40, -200), as a dead end has no length to run
    // along.
    for (const auto& w : d.waypoints)
        expectPoint(w, 40, -200);
}

TEST_F(LarkspurSegmentSprites, TunnelSpans) {
    game::TunnelSegment t(P(0, 0), P(0, -400));
    t.getSprite(); // sleepers as for any segment
    auto over = t.getOverSprite();
    EXPECT_NE(t.getOverSprite(), over); // a new one every time
    ASSERT_EQ(over->numChildren(), 2);
    auto enter = display::as<display::Bitmap>(over->getChildAt(0));
    auto exit = display::as<display::Bitmap>(over->getChildAt(1));
    // Both portals' sizes are taken from the entrance bitmap.
    double h = enter->bitmapData->height(), w = enter->bitmapData->width();
    display::Rectangle e = enter->getBounds(over.get()), x = exit->getBounds(over.get());
    display::Rectangle fill = over->graphics.bounds();
    struct Span {
        const char* what;
        display::Rectangle r;
        double top, bottom;
    };
    // The entrance rises h from the tunnel's start, the exit hangs h below its end at -400, and
    // the fill runs between them, reaching 5 px under each portal.
    for (const Span& s : {Span{"entrance", e, -h, 0}, Span{"exit", x, -400, -400 + h},
                          Span{"fill", fill, -400 + h - 5, -h + 5}}) {
        EXPECT_NEAR(s.r.top(), s.top, 1e-9) << s.what;
        EXPECT_NEAR(s.r.bottom(), s.bottom, 1e-9) << s.what;
        EXPECT_NEAR(s.r.left(), -w / 2, 1e-9) << s.what;
        EXPECT_NEAR(s.r.width, w, 1e-9) << s.what;
    }
    // The exit is the same image flipped upside down.
    EXPECT_EQ(exit->scaleY(), -1);

    // The fill is dark brown and lies under the portals.
    auto picture = std::make_shared<display::BitmapData>(200, 500, false, 0xFFFFFFFF);
    display::Matrix m;
    m.translate(100, 450);
    picture->draw(*over, m);
    // 200 px up from the start is mid-tunnel, where only the fill shows.
    EXPECT_EQ(picture->getPixel32(100, 450 - 200), 0xFF764217u);
    EXPECT_NE(picture->getPixel32(100, 450 - 10), 0xFF764217u);  // entrance portal
    EXPECT_NE(picture->getPixel32(100, 450 - 390), 0xFF764217u); // exit portal
    EXPECT_EQ(picture->getPixel32(100, 450 + 10), 0xFFFFFFFFu);  // nothing before the tunnel
}

TEST_F(LarkspurSegmentSprites, DrawingTheChain) {
    auto end = std::make_shared<game::DeadEnd>(P(0, -800));
    auto mid = std::make_shared<Curve>(P(0, -400), end);
    auto first = std::make_shared<Curve>(P(0, 0), mid);
    // The constructors set only next, so prev is linked by hand.
    mid->prev = first;
    end->prev = mid;
    auto tunnel = std::make_shared<game::TunnelSegment>(P(0, -800), P(0, -1200));
    display::Sprite layer, over;
    // addAll walks first, mid and end through next, putting each sprite at its from.
    first->addAll(layer, over);
    ASSERT_EQ(layer.numChildren(), 3);
    EXPECT_EQ(layer.getChildAt(0), first->getSprite());
    EXPECT_EQ(layer.getChildAt(2), end->getSprite());
    EXPECT_EQ(layer.getChildAt(1)->y(), -400); // placed at its `from`
    EXPECT_EQ(layer.getChildAt(2)->y(), -800);
    // No tunnel in the chain, so nothing goes to the over layer.
    EXPECT_EQ(over.numChildren(), 0);

    // The tunnel is not linked to the chain and is added by itself; its portals go to over at its
    // from y of -800.
    tunnel->addAll(layer, over);
    ASSERT_EQ(over.numChildren(), 1);
    EXPECT_EQ(over.getChildAt(0)->y(), -800);
    tunnel->takeOff(); // the sleepers and the portals both go
    // The rails layer is back to the three chain sprites.
    EXPECT_EQ(layer.numChildren(), 3);
    EXPECT_EQ(over.numChildren(), 0);
}

} // namespace
