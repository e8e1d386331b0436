// Bogies, cars and the train on a small track given in memory: exact
// landings on waypoints, overshoots across segments, switches locked under a
// bogie, open ends linked to the next pattern, dead ends, and the placement of
// the cars.
#include <gtest/gtest.h>

#include <cmath>

#include "game/Bogie.h"
#include "game/Car.h"
#include "game/Curve.h"
#include "game/Switch.h"
#include "game/Track.h"
#include "game/Train.h"
#include "track_fixture.h"

namespace {

using namespace track_test;

class LarkspurTrain : public TrackTest {
protected:
    void SetUp() override {
        TrackTest::SetUp();
        pattern("start.json", forkPattern(-1));
        pattern("t0.json", R"({"track": [
            {"id": 0, "type": "curve", "from": [0, 0], "to": [0, -400], "next": []}]})");
    }
    void TearDown() override {
        game::Bogie::_playingGrindingSound = false;
        TrackTest::TearDown();
    }
    std::shared_ptr<game::Track> track() {
        auto t = display::make<game::Track>();
        t->level_patterns = {{"t0"}};
        first = t->pt_current;
        return t;
    }
    // A segment of the start pattern.
    std::shared_ptr<game::RailsSegment> seg(game::Track&, int id) { return first->segments.at(id); }
    std::shared_ptr<game::Switch> fork(game::Track& t) {
        return std::static_pointer_cast<game::Switch>(seg(t, 2));
    }
    std::shared_ptr<game::Pattern> first;
    // Three cars put on the track as the game puts them.
    static std::shared_ptr<game::Train> trainOn(const std::shared_ptr<game::Track>& t) {
        std::vector<std::shared_ptr<game::Car>> cars;
        for (int i = 0; i < 3; ++i)
            cars.push_back(display::make<game::Car>());
        auto train = display::make<game::Train>(cars);
        train->set_track(t);
        return train;
    }
    static std::shared_ptr<game::Bogie> bogieOn(const std::shared_ptr<game::Track>& t) {
        auto b = display::make<game::Bogie>();
        b->set_track(t);
        return b;
    }
};

void expectAt(const display::DisplayObject& o, double x, double y) {
    EXPECT_NEAR(o.x(), x, 1e-9);
    EXPECT_NEAR(o.y(), y, 1e-9);
}

TEST_F(LarkspurTrain, MovesLandOnWaypointsExactlyOrStepTowardsThem) {
    // Waypoints of the first piece lie every 20 px; a fresh bogie stands on
    // the first one and walks from there.
    struct Case {
        double d;
        double y;        // where it ends
        int segment;     // the piece it is on
        int point_index; // of the waypoint it heads for next
        double rotation; // turned only by a partial step
    };
    for (const Case& c : {Case{0, 0, 0, 0, 0}, Case{20, -20, 0, 2, 0}, Case{30, -30, 0, 2, -90},
                          Case{45, -45, 0, 3, -90}}) {
        SCOPED_TRACE(c.d);
        auto t = track();
        auto b = bogieOn(t);
        EXPECT_EQ(b->segment, seg(*t, 0));
        EXPECT_TRUE(seg(*t, 0)->locked);
        b->move(c.d);
        expectAt(*b, 0, c.y);
        EXPECT_EQ(b->segment, seg(*t, c.segment));
        EXPECT_EQ(b->point_index, c.point_index);
        EXPECT_NEAR(b->rotation(), c.rotation, 1e-9);
        EXPECT_EQ(b->total_distance, c.d);
        EXPECT_EQ(seg(*t, 1)->locked, c.segment == 1);
    }
}

TEST_F(LarkspurTrain, OneLongMoveWalksWholeSegmentsAndLocksEach) {
    auto t = track();
    auto b = bogieOn(t);
    b->move(810); // over two pieces and into the switch's left way
    EXPECT_EQ(b->segment, fork(*t));
    expectAt(*b, 0, -810);
    EXPECT_NEAR(b->rotation(), -90, 1e-9);
    EXPECT_EQ(b->total_distance, 810);
    EXPECT_TRUE(seg(*t, 1)->locked && fork(*t)->locked);
    EXPECT_TRUE(game::Bogie::_playingGrindingSound); // entering a switch grinds

    // Locked under the bogie: the player's key no longer turns it.
    t->toggle();
    EXPECT_EQ(fork(*t)->direction, -1);
    EXPECT_TRUE(fork(*t)->indLeft->visible());

    // The left way leads to an open end: entering it appends the next pattern
    // there at once, before the bogie reaches its end.
    b->move(400);
    EXPECT_EQ(b->segment, seg(*t, 3));
    ASSERT_TRUE(t->pt_next);
    EXPECT_EQ(seg(*t, 3)->get_next(), t->pt_next->start);
    EXPECT_EQ(py(t->pt_next->start->from), -1600);
    auto joined = t->pt_next;
    b->move(500); // into that pattern, whose own open end is linked in turn
    EXPECT_EQ(b->segment, joined->start);
    EXPECT_EQ(t->pt_current, joined);
    EXPECT_EQ(joined->start->get_next(), t->pt_next->start);
    expectAt(*b, 0, -1710);
}

TEST_F(LarkspurTrain, TheWayTakenIsTheOneSetWhenTheFirstBogieEnters) {
    auto t = track();
    auto first = bogieOn(t), second = bogieOn(t);
    // A bogie enters the next piece as it passes the last waypoint of its
    // own, 20 px before the switch point.
    first->move(770);
    t->toggle(); // not yet entered: turns
    EXPECT_EQ(fork(*t)->direction, 1);
    first->move(20);
    EXPECT_EQ(first->segment, fork(*t));
    t->toggle(); // entered: stays on the right way
    EXPECT_EQ(fork(*t)->direction, 1);
    EXPECT_TRUE(fork(*t)->indRight->visible());
    second->move(1000);
    EXPECT_EQ(second->segment, fork(*t));
    EXPECT_GT(second->x(), 20); // bending to the right
}

TEST_F(LarkspurTrain, DeadEndDerailsOnceThenTheBogieDrifts) {
    pattern("start.json", forkPattern(1)); // the way to the dead end
    auto t = track();
    auto b = bogieOn(t);
    int derailed = 0;
    b->addEventListener(game::DERAILED, [&](display::Event&) { ++derailed; });
    b->move(2000);
    // It stops at the last waypoint before the dead end (95 of the 100 px);
    // the rest of the move is dropped, yet the whole move counts.
    EXPECT_EQ(derailed, 1);
    expectAt(*b, 100, -1295);
    EXPECT_EQ(b->segment, nullptr);
    EXPECT_EQ(b->next_point, nullptr);
    EXPECT_EQ(b->total_distance, 2000);
    double rotation = b->rotation();

    // Off the rails: `speed` px up the track with up to 2 x speed sideways,
    // whatever move() is asked; no more distance and no second event.
    b->set_speed(2);
    randoms({0.25, 1.0, 0.5});
    b->move(50);
    expectAt(*b, 98, -1297);
    b->move(50);
    expectAt(*b, 102, -1299);
    b->move(50);
    expectAt(*b, 102, -1301);
    EXPECT_EQ(b->total_distance, 2000);
    EXPECT_EQ(b->rotation(), rotation);
    EXPECT_EQ(derailed, 1);

    // Another bogie reaching the same end derails as well.
    auto other = bogieOn(t);
    other->addEventListener(game::DERAILED, [&](display::Event&) { ++derailed; });
    other->move(1500);
    EXPECT_EQ(derailed, 2);
}

TEST_F(LarkspurTrain, AnOpenEndNoPatternWasLinkedToLeavesTheRailsSilently) {
    auto t = track();
    auto b = bogieOn(t);
    auto loose = std::make_shared<game::Curve>(P(0, 0), nullptr, P(0, -100));
    loose->updateWaypoints();
    b->set_segment(loose);
    int derailed = 0;
    b->addEventListener(game::DERAILED, [&](display::Event&) { ++derailed; });
    b->move(150);
    expectAt(*b, 0, -95);
    EXPECT_EQ(b->next_point, nullptr);
    EXPECT_EQ(b->segment, nullptr);
    EXPECT_EQ(derailed, 0);
}

TEST_F(LarkspurTrain, CarsArePlacedOneBehindTheOther) {
    auto t = track();
    auto train = trainOn(t);
    const auto& cars = train->cars;
    // Car i: back bogie i x 220 px from the start, front bogie 150 px further;
    // the first car is last in line.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        expectAt(*cars[i]->bogie_back, 0, -220 * i);
        expectAt(*cars[i]->bogie_front, 0, -220 * i - 150);
        EXPECT_EQ(cars[i]->bogie_back->total_distance, 220 * i);
        EXPECT_EQ(cars[i]->bogie_front->total_distance, 220 * i + 150);
    }
    EXPECT_EQ(train->get_totalDistance(), 0);
    EXPECT_TRUE(seg(*t, 1)->locked); // the leading bogie stands at 590 px
    EXPECT_FALSE(fork(*t)->locked);
    // Each body above its own bogies, later cars above earlier ones.
    ASSERT_EQ(t->trainLayer->numChildren(), 9);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t->trainLayer->getChildAt(3 * i), cars[i]->bogie_front);
        EXPECT_EQ(t->trainLayer->getChildAt(3 * i + 1), cars[i]->bogie_back);
        EXPECT_EQ(t->trainLayer->getChildAt(3 * i + 2), cars[i]->body);
    }

    // A body sits on its back bogie, turned towards the front one; the
    // camera looks at the centre of its bounds.
    display::Event frame(display::Event::ENTER_FRAME);
    cars[1]->onEnterFrame(frame);
    expectAt(*cars[1]->body, 0, -220);
    EXPECT_NEAR(cars[1]->body->rotation(), -90, 1e-9);
    auto image = cars[1]->body->getChildAt(0);
    display::Point c = cars[1]->getCameraPos();
    EXPECT_NEAR(c.x, 0, 1e-9);
    EXPECT_NEAR(c.y, -220 + 30 - image->width() / 2, 1e-9);

    train->set_speed(3);
    for (const auto& car : cars) {
        EXPECT_EQ(car->speed, 3);
        EXPECT_EQ(car->bogie_front->speed, 3);
        EXPECT_EQ(car->bogie_back->speed, 3);
    }
}

TEST_F(LarkspurTrain, ADerailmentTravelsFromBogieThroughCarToTrain) {
    auto t = track();
    auto train = trainOn(t);
    const auto& cars = train->cars;
    std::vector<std::string> seen;
    cars[2]->addEventListener(game::DERAILED, [&](display::Event&) {
        seen.push_back(std::string("car ") + (cars[2]->derailed ? "derailed" : "on the rails"));
    });
    train->addEventListener(game::DERAILED, [&](display::Event&) {
        seen.push_back(std::string("train ") + (train->derailed ? "derailed" : "not yet"));
    });
    display::Event ev(game::DERAILED);
    cars[2]->bogie_front->dispatchEvent(ev);
    cars[2]->bogie_back->dispatchEvent(ev);
    // The car marks itself before it passes the event on; the train passes
    // it on (its listener came first) and only then marks itself. Every
    // derailing bogie goes through the whole chain.
    EXPECT_EQ(seen, (std::vector<std::string>{"train not yet", "car derailed", "train derailed",
                                              "car derailed"}));
    EXPECT_TRUE(train->derailed);
    EXPECT_FALSE(cars[1]->derailed);
    // A derailed car's move does nothing; its bogies still move by themselves.
    cars[2]->move(100);
    expectAt(*cars[2]->bogie_back, 0, -440);
    cars[2]->bogie_back->move(10);
    expectAt(*cars[2]->bogie_back, 0, -450);
}

} // namespace
