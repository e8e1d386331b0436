// The track: the start pattern, level patterns joined at open ends with a
// seeded random source, at most three patterns on the layers, and what the
// player's key reaches. Also the picture of the start pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "display/bitmapdata.h"
#include "game/Curve.h"
#include "game/Seed.h"
#include "game/Switch.h"
#include "game/Track.h"
#include "track_fixture.h"
#include "track_render.h"

namespace {

using namespace track_test;

class LarkspurTrack : public TrackTest {
protected:
    void SetUp() override {
        TrackTest::SetUp();
        // Small level patterns that are easy to tell apart: each one straight
        // piece of a different length, a switch, and a tunnel or a light.
        for (int i = 0; i < 4; ++i) {
            std::string len = std::to_string(-400 - 100 * i);
            pattern(
                "t" + std::to_string(i) + ".json",
                R"({"track": [{"id": 0, "type": "switch", "from": [0, 0], "next": [1, 2], "direction": -1},)"
                R"({"id": 1, "type": "curve", "from": [0, -400], "to": [0, )" +
                    len +
                    R"(], "next": []}, {"id": 2, "type": "tunnel", "from": [100, -400], "next": []}],)"
                    R"( "objects": [{"type": "trafficlight", "position": [50, -10]}]})");
        }
    }
    std::shared_ptr<game::Track> track() {
        auto t = display::make<game::Track>();
        t->level_patterns = {{"t0", "t1", "t2", "t3"}};
        return t;
    }
    // t0..t3 by their digit, -1 the start pattern, -9 none.
    static int index(const std::shared_ptr<game::Pattern>& p) {
        if (!p)
            return -9;
        if (p->file() == "assets/patterns/start.json")
            return -1;
        return p->file()[p->file().size() - 6] - '0';
    }
    // Patterns with sprites on the track layer, in the order given.
    static std::vector<int> drawn(game::Track& t,
                                  const std::vector<std::shared_ptr<game::Pattern>>& all) {
        std::vector<int> on;
        for (const auto& p : all) {
            bool any = false;
            for (const auto& [id, s] : p->segments) {
                auto sw = std::dynamic_pointer_cast<game::Switch>(s);
                auto sprite = sw ? sw->_switch_sprite : s->_sprite;
                any = any || (sprite && sprite->parent() == t.trackLayer.get());
            }
            if (any)
                on.push_back(index(p));
        }
        return on;
    }
};

TEST_F(LarkspurTrack, FreshTrackDrawsTheStartPattern) {
    auto t = track();
    ASSERT_EQ(t->numChildren(), 3);
    EXPECT_EQ(t->getChildAt(0), t->trackLayer);
    EXPECT_EQ(t->getChildAt(1), t->trainLayer);
    EXPECT_EQ(t->getChildAt(2), t->overLayer);
    EXPECT_EQ(t->level, 0);
    EXPECT_EQ(game::Track::defaultLevelPatterns(),
              (std::vector<std::vector<std::string>>{{"l1-0", "l1-1", "l1-2", "l1-3"}}));
    ASSERT_TRUE(t->pt_current);
    EXPECT_EQ(t->pt_current->file(), "assets/patterns/start.json");
    EXPECT_FALSE(t->pt_prev || t->pt_next);
    EXPECT_EQ(t->start.lock(), t->pt_current->segments.at(0));
    // At its own coordinates: the entry's sleepers at the origin.
    auto entry = t->pt_current->start->getSprite();
    EXPECT_EQ(entry->parent(), t->trackLayer.get());
    EXPECT_EQ(entry->x(), 0);
    EXPECT_EQ(entry->y(), 0);
    EXPECT_EQ(t->trainLayer->numChildren(), 0);
    EXPECT_EQ(t->overLayer->numChildren(), static_cast<int>(t->pt_current->objects.size()));
}

TEST_F(LarkspurTrack, PatternsJoinAtOpenEndsThreeAtATime) {
    // floor(r x 4): 0.6 -> t2, 0.0 -> t0, 0.99 -> t3, 0.3 -> t1, 0.5 -> t2
    randoms({0.6, 0.0, 0.99, 0.3, 0.5});
    auto t = track();
    auto startPattern = t->pt_current;
    std::vector<std::shared_ptr<game::Pattern>> all{startPattern};
    std::shared_ptr<game::RailsSegment> seg =
        std::make_shared<game::Curve>(P(0, 0), nullptr, P(120, -800));
    struct Step {
        int next, current, prev; // pattern index, -1 the start pattern, -9 none
        std::vector<int> drawn;
    };
    std::vector<Step> steps{{2, -9, -1, {-1, 2}},
                            {0, 2, -9, {2, 0}},
                            {3, 0, 2, {2, 0, 3}},
                            {1, 3, 0, {0, 3, 1}},
                            {2, 1, 3, {3, 1, 2}}};
    for (size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE("append " + std::to_string(k + 1));
        auto entry = t->nextPattern(seg);
        all.push_back(t->pt_next);
        EXPECT_EQ(index(t->pt_next), steps[k].next);
        EXPECT_EQ(index(t->pt_current), steps[k].current);
        EXPECT_EQ(index(t->pt_prev), steps[k].prev);
        EXPECT_EQ(entry, t->pt_next->start);
        // Moved by the end of the segment it joins, entry at that point.
        EXPECT_EQ(px(entry->from), px(seg->to));
        EXPECT_EQ(py(entry->from), py(seg->to));
        EXPECT_EQ(drawn(*t, all), steps[k].drawn);
        // Over the track: the lights of the drawn patterns and their tunnels.
        int over = 0;
        for (int i : steps[k].drawn)
            over += i == -1 ? 1 : 2;
        EXPECT_EQ(t->overLayer->numChildren(), over);
        auto light = t->pt_next->objects.at(0);
        EXPECT_EQ(light->parent(), t->overLayer.get());
        EXPECT_EQ(light->x(), px(seg->to) + 50);
        EXPECT_EQ(light->y(), py(seg->to) - 10);
        // The next joint: the end of the way the switch is set to.
        seg->set_next(entry);
        seg = std::static_pointer_cast<game::Switch>(entry)->way_left->get_next();
    }
}

TEST_F(LarkspurTrack, PlayerKeyReachesCurrentAndNextPatterns) {
    pattern("start.json", R"({"track": [{"id": 0, "type": "switch", "from": [0, 0],)"
                          R"( "next": [1, 2], "direction": -1},)"
                          R"({"id": 1, "type": "curve", "from": [0, -400], "next": []},)"
                          R"({"id": 2, "type": "curve", "from": [100, -400], "next": []}]})");
    auto t = track();
    auto dir = [](const std::shared_ptr<game::Pattern>& p) {
        return std::static_pointer_cast<game::Switch>(p->start)->direction;
    };
    auto startPattern = t->pt_current;
    t->toggle();
    EXPECT_EQ(dir(startPattern), 1);
    auto seg = std::make_shared<game::Curve>(P(0, 0));
    t->nextPattern(seg);
    auto p1 = t->pt_next;
    t->toggle(); // the start pattern is pt_prev now: out of reach
    EXPECT_EQ(dir(startPattern), 1);
    EXPECT_EQ(dir(p1), 1);
    t->nextPattern(seg);
    auto p2 = t->pt_next;
    p1->start->locked = true; // a bogie is on it
    t->toggle();
    EXPECT_EQ(dir(p1), 1);
    EXPECT_EQ(dir(p2), 1);
}

TEST_F(LarkspurTrack, PatternsLeftBehindAreReleased) {
    auto t = track();
    std::weak_ptr<game::RailsSegment> startEntry = t->pt_current->start;
    std::weak_ptr<game::Pattern> startPattern = t->pt_current;
    auto seg = std::make_shared<game::Curve>(P(0, 0));
    t->nextPattern(seg);
    std::weak_ptr<game::Pattern> first = t->pt_next;
    // The first pattern's tunnel portals and light.
    std::vector<std::weak_ptr<display::DisplayObject>> over;
    for (const auto& c : t->overLayer->children())
        over.push_back(c);
    ASSERT_EQ(over.size(), 3u); // the start pattern's light too
    for (int i = 0; i < 3; ++i)
        t->nextPattern(seg);
    // The fourth append took the first pattern off and let go of all of it.
    EXPECT_TRUE(first.expired());
    for (const auto& o : over)
        EXPECT_TRUE(o.expired());
    EXPECT_TRUE(startPattern.expired());
    EXPECT_TRUE(startEntry.expired()); // the track does not hold on to its start
    EXPECT_EQ(t->start.lock(), nullptr);
    EXPECT_EQ(t->overLayer->numChildren(), 6);
}

TEST_F(LarkspurTrack, SeededRunsRepeat) {
    auto run = [&](uint64_t seed) {
        display::Random::seed(seed);
        auto t = track();
        std::vector<std::string> chosen;
        for (int i = 0; i < 6; ++i) {
            t->nextPattern(std::make_shared<game::Curve>(P(0, 0)));
            chosen.push_back(t->pt_next->file());
        }
        return chosen;
    };
    EXPECT_EQ(run(11), run(11));
    EXPECT_NE(run(11), run(12)); // six draws of four: these two seeds differ
}

TEST_F(LarkspurTrack, UnreadablePatternLeavesTheTrackAsItWas) {
    auto t = track();
    auto seg = std::make_shared<game::Curve>(P(0, 0));
    t->nextPattern(seg);
    auto prev = t->pt_prev, current = t->pt_current, next = t->pt_next;
    int sprites = t->trackLayer->numChildren();
    t->level_patterns = {{"gone"}};
    EXPECT_THROW(t->nextPattern(seg), std::runtime_error);
    EXPECT_EQ(t->pt_prev, prev);
    EXPECT_EQ(t->pt_current, current);
    EXPECT_EQ(t->pt_next, next);
    EXPECT_EQ(t->trackLayer->numChildren(), sprites);
}

TEST_F(LarkspurTrack, SeedFromTheEnvironment) {
    auto draws = [] {
        std::vector<double> v;
        for (int i = 0; i < 4; ++i)
            v.push_back(display::Random::next());
        return v;
    };
    display::Random::seed(42);
    auto expected = draws();
    ::setenv("LARKSPUR_SEED", "42", 1);
    game::seedRandomFromEnvironment();
    EXPECT_EQ(draws(), expected);
    // Not a whole number: said on the trace output, and the source runs on.
    display::Random::setSource([] { return 0.25; });
    for (const char* bad : {"", "x1", "-3", "12 ", "99999999999999999999999"}) {
        ::setenv("LARKSPUR_SEED", bad, 1);
        testing::internal::CaptureStdout();
        game::seedRandomFromEnvironment();
        EXPECT_NE(testing::internal::GetCapturedStdout().find("LARKSPUR_SEED"), std::string::npos)
            << '"' << bad << '"';
        EXPECT_EQ(display::Random::next(), 0.25) << '"' << bad << '"';
    }
    ::unsetenv("LARKSPUR_SEED");
    game::seedRandomFromEnvironment(); // unset: nothing changes
    EXPECT_EQ(display::Random::next(), 0.25);
}

// The start pattern drawn headless: sleepers where the walk put them, rails
// that run on without a gap across the segment joints, white between.
TEST_F(LarkspurTrack, StartPatternPicture) {
    track_render::Session session(LARKSPUR_STAGE);
    auto t = display::make<game::Track>();
    auto picture = track_render::renderFitted(*t, 1, 20);
    auto& img = *picture.image;
    auto at = [&](double x, double y) {
        return img.getPixel32(int(std::floor(picture.origin.x + x)),
                              int(std::floor(picture.origin.y + y)));
    };
    const uint32_t BROWN = 0xFF8B5A2B, RAIL = 0xFF505050, WHITE = 0xFFFFFFFF;
    std::vector<double> ys;
    for (const auto& [id, s] : t->pt_current->segments)
        for (const auto& sl : s->layoutSleepers()) {
            ys.push_back(py(s->from) + py(sl.at));
            EXPECT_NEAR(px(sl.at), 0, 1e-9);
        }
    ASSERT_GE(ys.size(), 33u); // about 1200 px / 35 px
    std::sort(ys.begin(), ys.end());
    for (size_t i = 0; i < ys.size(); ++i) {
        EXPECT_EQ(at(0.5, ys[i]), BROWN) << "sleeper at y " << ys[i];
        if (i > 0 && ys[i] - ys[i - 1] > 20) {
            EXPECT_EQ(at(0.5, (ys[i] + ys[i - 1]) / 2), WHITE) << "between at " << ys[i];
        }
    }
    double top = ys.front();
    EXPECT_NEAR(top, -1150, 1e-6); // the third segment's last
    for (double y = top - 30; y < 30; y += 3) {
        EXPECT_EQ(at(-23.5, y), RAIL) << "left rail at y " << y;
        EXPECT_EQ(at(24.5, y), RAIL) << "right rail at y " << y;
    }
    EXPECT_EQ(at(-60, -600), WHITE);
    EXPECT_EQ(at(60, -600), WHITE);
    // The start pattern's green light stands at its position, right of the track.
    auto light = t->pt_current->objects.at(0);
    EXPECT_EQ(at(px(light->position) + 0.5, py(light->position) - 100 + 4 + 2 * 26 + 11),
              0xFF20D040);
}

} // namespace
