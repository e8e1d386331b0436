// The game screen run frame by frame without a window: the player's key and
// the prompt, speed and level rules, the camera, pause, derailment and the
// crash screen, the gauge, and traffic lights clicked through the stage.
#include <gtest/gtest.h>

#include <cmath>

#include "ApplicationMain.h"
#include "Main.h"
#include "display/keyboard.h"
#include "display/random.h"
#include "game/GameMain.h"
#include "game/GameOver.h"
#include "game/Switch.h"
#include "menu/Item.h"
#include "menu/MenuMain.h"
#include "menu/PauseMenu.h"
#include "track_fixture.h"
#include "tween/actuate.h"

namespace {

using track_test::MemoryPatterns;
constexpr int KEY = 88; // the player's key in these tests

class LarkspurGame : public ::testing::Test {
protected:
    void SetUp() override {
        ApplicationMain::setUp(ApplicationMain::makeConfig(), {true, [this] { return now; }},
                               LARKSPUR_STAGE);
        stage = display::Lib::stagePtr();
        library = std::make_shared<MemoryPatterns>();
        library->texts["assets/patterns/start.json"] = track_test::forkPattern(-1);
        display::Assets::registerLibrary("default", library);
        errorId = display::uncaughtErrorEvents().addEventListener(
            display::Event::UNCAUGHT_ERROR, [this](display::Event& e) {
                errors.push_back(static_cast<display::UncaughtErrorEvent&>(e).message());
            });
    }
    void TearDown() override {
        display::uncaughtErrorEvents().removeEventListener(display::Event::UNCAUGHT_ERROR, errorId);
        display::Random::setSource(nullptr);
        game::Bogie::_playingGrindingSound = false;
        ApplicationMain::tearDown();
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            now += 1.0 / 30;
            ApplicationMain::application->frame();
        }
    }
    void seconds(double s) { frames(static_cast<int>(std::lround(s * 30))); }
    std::shared_ptr<game::GameMain> newGame() {
        auto g = display::make<game::GameMain>();
        Main::Instance->setState(g, false);
        return g;
    }
    std::shared_ptr<common::State> current() const { return Main::Instance->currentState; }
    std::shared_ptr<game::Switch> switchOf(game::GameMain& g) const {
        return std::static_pointer_cast<game::Switch>(g.track->pt_current->segments.at(2));
    }
    game::Bogie& lead(game::GameMain& g) const { return *g.train->cars.back()->bogie_front; }
    // Runs frames until the train derails (at most `limit`).
    void untilDerailed(game::GameMain& g, int limit = 2000) {
        for (int i = 0; i < limit && !g.derailed; ++i)
            frames();
        ASSERT_TRUE(g.derailed);
    }
    void click(const display::DisplayObject& o) {
        auto b = o.getBounds(nullptr);
        stage->mouseDown(b.x + b.width / 2, b.y + b.height / 2);
        stage->mouseUp(b.x + b.width / 2, b.y + b.height / 2);
    }
    static std::shared_ptr<menu::Item> itemOf(const std::shared_ptr<common::State>& s, int i) {
        return std::dynamic_pointer_cast<menu::Menu>(s)->items.at(i);
    }

    double now = 0;
    std::shared_ptr<display::Stage> stage;
    std::shared_ptr<MemoryPatterns> library;
    display::ListenerId errorId = 0;
    std::vector<std::string> errors;
};

TEST_F(LarkspurGame, TheTrainWaitsForThePlayersKey) {
    struct Case {
        const char* what;
        int key;
        bool chosen;
    };
    for (const Case& c : {Case{"Escape pauses instead", display::Keyboard::ESCAPE, false},
                          Case{"a key without a code", 0, false}, Case{"a key", KEY, true}}) {
        SCOPED_TRACE(c.what);
        auto g = newGame();
        frames(60); // however long it waits, nothing moves
        EXPECT_EQ(lead(*g).total_distance, 590);
        stage->keyDown(c.key);
        if (c.key == display::Keyboard::ESCAPE) {
            EXPECT_TRUE(std::dynamic_pointer_cast<menu::PauseMenu>(current()));
            Main::Instance->popState(false);
        }
        EXPECT_EQ(current(), g);
        EXPECT_EQ(g->choosenKey, c.chosen ? KEY : 0);
        EXPECT_EQ(switchOf(*g)->direction, -1); // choosing toggles nothing
        frames(10);
        EXPECT_EQ(g->train->speed > 0, c.chosen);
        EXPECT_EQ(g->pressKey->alpha() < 1, c.key != display::Keyboard::ESCAPE);
    }
}

TEST_F(LarkspurGame, ThePromptFadesAndTheKeyTogglesTheSwitchesAhead) {
    auto g = newGame();
    // The prompt stands centred on the design screen.
    EXPECT_NEAR(g->pressKey->x(), (1080 - g->pressKey->width()) / 2, 1e-9);
    EXPECT_NEAR(g->pressKey->y(), (1920 - g->pressKey->height()) / 2, 1e-9);
    stage->keyDown(KEY);
    seconds(1);
    EXPECT_GT(g->pressKey->alpha(), 0);
    EXPECT_LT(g->pressKey->alpha(), 0.1); // the default easing is quick at first
    seconds(1.1);
    EXPECT_EQ(g->pressKey->alpha(), 0);

    auto sw = switchOf(*g);
    for (int k : {KEY, 65, KEY, KEY}) // other keys do nothing
        stage->keyDown(k);
    EXPECT_EQ(sw->direction, 1);
    EXPECT_TRUE(sw->indRight->visible());
    EXPECT_FALSE(sw->indLeft->visible());
    stage->keyDown(KEY);
    EXPECT_EQ(sw->direction, -1);
    // Once the leading bogie has entered it, the switch keeps its way.
    while (!sw->locked)
        frames();
    stage->keyDown(KEY);
    EXPECT_EQ(sw->direction, -1);
}

TEST_F(LarkspurGame, SpeedRisesOneHundredthPerFrameUpToTheLevelsTop) {
    auto g = newGame();
    stage->keyDown(KEY);
    double before = lead(*g).total_distance;
    frames();
    // The rules run after the bogies: the new speed moves them next frame.
    EXPECT_EQ(g->train->speed, 0.01);
    EXPECT_EQ(lead(*g).total_distance, before);
    frames();
    EXPECT_EQ(g->train->speed, 0.01 + 0.01);
    EXPECT_EQ(lead(*g).total_distance, before + 0.01);
    for (const auto& car : g->train->cars)
        EXPECT_EQ(car->bogie_back->speed, g->train->speed);

    struct Case {
        int level;
        double speed, after; // before and after one frame
    };
    for (const Case& c :
         {Case{1, 4.995, 4.995 + 0.01}, Case{1, 5.005, 5.005}, Case{1, 5, 5},
          Case{2, 6.999, 6.999 + 0.01}, Case{3, 9.995, 9.995 + 0.01}, Case{3, 10.005, 10.005}}) {
        g->level = c.level;
        g->train->set_speed(c.speed);
        g->train->cars.front()->bogie_back->total_distance = 0; // no level change
        frames();
        EXPECT_EQ(g->train->speed, c.after) << c.level << " " << c.speed;
    }
}

TEST_F(LarkspurGame, LevelsRiseWithDistanceOneAFrameUpToThree) {
    auto g = newGame(); // no key: the train stands, only the distance is set
    auto& rear = g->train->cars.front()->bogie_back->total_distance;
    struct Case {
        int level;
        double distance;
        int after;
    };
    for (const Case& c : {Case{1, 7500, 1}, Case{1, 7500.001, 2}, Case{2, 15000, 2},
                          Case{2, 15000.01, 3}, Case{3, 1e9, 3}, Case{1, 20000, 2}}) {
        g->level = c.level;
        rear = c.distance;
        frames();
        EXPECT_EQ(g->level, c.after) << c.distance;
    }
    frames(); // 20000 px: the second level the frame after
    EXPECT_EQ(g->level, 3);
    EXPECT_EQ(g->train->get_totalDistance(), 20000);
}

TEST_F(LarkspurGame, CameraKeepsTheMiddleCarAtOneSpotAndTheGaugeFollows) {
    auto g = newGame();
    stage->keyDown(KEY);
    g->train->set_speed(3);
    frames(40);
    display::Point p = g->train->cars[1]->getCameraPos();
    EXPECT_EQ(g->track->x(), 540 - p.x);
    EXPECT_EQ(g->track->y(), 1920 - p.y - 300);
    auto mid = g->train->cars[1]->body->getBounds(g.get());
    EXPECT_NEAR(mid.x + mid.width / 2, 540, 1e-6);
    EXPECT_NEAR(mid.y + mid.height / 2, 1620, 1e-6);

    EXPECT_EQ(g->speedGauge->value, g->train->speed);
    EXPECT_EQ(g->speedGauge->total, g->train->get_totalDistance());
    EXPECT_EQ(g->speedGauge->kms->text(), game::ui::SpeedGauge::floatToStringPrecision(
                                              g->train->get_totalDistance() / 5000, 3) +
                                              " km");
    // Lower right: the dial ends 20 px from the right and bottom edges.
    auto dial = g->speedGauge->bg->getBounds(g.get());
    EXPECT_NEAR(dial.right(), 1060, 1e-9);
    EXPECT_NEAR(dial.bottom(), 1900, 1e-9);
}

TEST_F(LarkspurGame, APausedGameStandsStillAndResumesWhereItStopped) {
    auto g = newGame();
    stage->keyDown(KEY);
    g->train->set_speed(3);
    frames(10);
    EXPECT_TRUE(g->train->_soundPlaying);
    auto snapshot = [&] {
        std::vector<double> v{g->train->speed, g->train->get_totalDistance(), double(g->level),
                              g->track->x(), g->track->y()};
        for (const auto& car : g->train->cars)
            for (const display::DisplayObject* o :
                 {static_cast<display::DisplayObject*>(car->bogie_front.get()),
                  static_cast<display::DisplayObject*>(car->bogie_back.get()),
                  static_cast<display::DisplayObject*>(car->body.get())})
                v.insert(v.end(), {o->x(), o->y(), o->rotation()});
        return v;
    };
    auto before = snapshot();
    stage->keyDown(display::Keyboard::ESCAPE);
    EXPECT_TRUE(g->paused);
    seconds(2); // longer than one play of the wheel sound
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(g->train->_soundPlaying); // fell silent at the end of its play

    itemOf(current(), 0)->act(); // "Продолжить"
    EXPECT_EQ(current(), g);
    EXPECT_FALSE(g->paused);
    EXPECT_TRUE(g->train->_soundPlaying); // the wheel loop starts again
    frames();
    EXPECT_NEAR(g->train->get_totalDistance(), before[1] + before[0], 1e-9);
}

TEST_F(LarkspurGame, TheWheelLoopRunsWhileTheTrainDoes) {
    auto g = newGame();
    EXPECT_FALSE(g->train->_soundPlaying);
    stage->keyDown(KEY);
    frames();
    EXPECT_TRUE(g->train->_soundPlaying); // the first acceleration starts it
    seconds(3);
    EXPECT_TRUE(g->train->_soundPlaying); // play after play
    EXPECT_EQ(library->soundLoads["assets/snd/wheels.ogg"], 1);

    // A grinding sound from the switch entered; it ends after its length.
    g->train->set_speed(5);
    auto sw = switchOf(*g);
    while (!sw->locked)
        frames();
    EXPECT_TRUE(game::Bogie::_playingGrindingSound);
    g->choosenKey = 0; // stop here, before the next bogie enters
    g->train->set_speed(0);
    seconds(0.7);
    EXPECT_FALSE(game::Bogie::_playingGrindingSound);
    seconds(1);
    EXPECT_FALSE(g->train->_soundPlaying); // a standing train falls silent
}

class LarkspurCrash : public LarkspurGame {
protected:
    void SetUp() override {
        LarkspurGame::SetUp();
        library->texts["assets/patterns/start.json"] = track_test::forkPattern(1);
        library->brokenSounds = {"assets/snd/wreck.ogg"}; // counts attempts to play it
    }
    std::shared_ptr<game::GameMain> crash() {
        auto g = newGame();
        stage->keyDown(KEY);
        g->train->set_speed(5);
        untilDerailed(*g);
        return g;
    }
    int wrecks() { return library->soundLoads["assets/snd/wreck.ogg"]; }
};

TEST_F(LarkspurCrash, TheFirstDerailmentPlaysTheWreckOnceAndTheTrainBrakesToAStop) {
    auto g = crash();
    EXPECT_EQ(wrecks(), 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("wreck"), std::string::npos);
    double v = g->train->speed;
    frames();
    EXPECT_EQ(g->train->speed, v - 0.025);

    // Every other bogie reaches the dead end too, and derails: still one wreck.
    // (Quickly: the crash screen replaces the game 3 s after the first.)
    int off = 0;
    for (int i = 0; i < 80 && off < 6; ++i) {
        g->train->set_speed(10);
        frames();
        off = 0;
        for (const auto& car : g->train->cars)
            off += !car->bogie_front->next_point + !car->bogie_back->next_point;
    }
    EXPECT_EQ(off, 6);
    EXPECT_EQ(wrecks(), 1);

    g->train->set_speed(0.06);
    std::vector<double> seen;
    for (int i = 0; i < 4; ++i) {
        frames();
        seen.push_back(g->train->speed);
    }
    EXPECT_EQ(seen, (std::vector<double>{0.06 - 0.025, 0.06 - 0.025 - 0.025, 0, 0}));
    seconds(1.1);
    EXPECT_FALSE(g->train->_soundPlaying); // ended with its play in progress
}

TEST_F(LarkspurCrash, TheCrashScreenFollowsThreeSecondsLater) {
    auto g = crash();
    seconds(3.4); // 3 s, then half of the 1 s switch to black
    EXPECT_EQ(current(), g);
    seconds(0.2);
    auto over = std::dynamic_pointer_cast<game::GameOver>(current());
    ASSERT_TRUE(over);
    ASSERT_EQ(over->numChildren(), 3);
    auto title = std::dynamic_pointer_cast<display::TextField>(over->getChildAt(0));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Крушение!");
    EXPECT_EQ(title->defaultTextFormat().size, 96);
    EXPECT_EQ(title->textColor(), 0x121212u);
    EXPECT_NEAR(title->x(), (1080 - title->width()) / 2, 1e-9);
    EXPECT_EQ(title->y(), 100);
    auto retry = std::dynamic_pointer_cast<menu::Item>(over->getChildAt(1));
    auto toMenu = std::dynamic_pointer_cast<menu::Item>(over->getChildAt(2));
    ASSERT_TRUE(retry && toMenu);
    EXPECT_EQ(retry->textField->text(), "Повторить");
    EXPECT_EQ(toMenu->textField->text(), "Главное меню");
    EXPECT_TRUE(retry->alone && toMenu->alone);
    EXPECT_NEAR(retry->x(), (1080 - retry->width()) / 2, 1e-9);
    EXPECT_EQ(retry->y(), 960 - retry->height());
    EXPECT_EQ(toMenu->y(), 960 + toMenu->height());

    // Keys do nothing here; a click on "Повторить" starts a new game.
    for (int k : {KEY, display::Keyboard::ESCAPE, display::Keyboard::ENTER})
        stage->keyDown(k);
    seconds(1);
    EXPECT_EQ(current(), over);
    std::weak_ptr<game::GameMain> left = g;
    g.reset();
    click(*retry);
    seconds(0.6);
    auto next = std::dynamic_pointer_cast<game::GameMain>(current());
    ASSERT_TRUE(next);
    EXPECT_EQ(next, game::GameMain::instance);
    EXPECT_FALSE(next->derailed);
    EXPECT_EQ(next->choosenKey, 0);
    EXPECT_TRUE(left.expired()); // the crashed game is freed with its train and track
}

TEST_F(LarkspurCrash, TheCrashTimerOutlivesAPauseButNotANewerGame) {
    // Paused within the 3 s: the crash screen still comes, over the pause menu.
    auto g = crash();
    stage->keyDown(display::Keyboard::ESCAPE);
    seconds(3.6);
    EXPECT_TRUE(std::dynamic_pointer_cast<game::GameOver>(current()));

    // Left for a newer game within the 3 s: its timer does nothing.
    g = crash();
    std::weak_ptr<game::GameMain> left = g;
    stage->keyDown(display::Keyboard::ESCAPE);
    click(*itemOf(current(), 1)); // "Новая игра"
    g.reset();
    seconds(0.6);
    auto next = std::dynamic_pointer_cast<game::GameMain>(current());
    ASSERT_TRUE(next);
    seconds(4);
    EXPECT_EQ(current(), next);
    EXPECT_TRUE(left.expired());
}

TEST_F(LarkspurCrash, TheCrashedGameCanBeContinuedFromTheMainMenu) {
    auto g = crash();
    seconds(4.1); // the crash screen, its fade-in over
    auto over = current();
    click(*over->getChildAt(2)); // "Главное меню"
    seconds(0.6);
    auto m = std::dynamic_pointer_cast<menu::MenuMain>(current());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->items.at(0)->textField->text(), "Продолжить");
    m->items.at(0)->act();
    seconds(0.6);
    EXPECT_EQ(current(), g);
    // Its keys still toggle switches ahead and Escape still pauses.
    int direction = switchOf(*g)->direction;
    stage->keyDown(KEY);
    EXPECT_EQ(switchOf(*g)->direction, direction); // locked under the wreck
    stage->keyDown(display::Keyboard::ESCAPE);
    EXPECT_TRUE(std::dynamic_pointer_cast<menu::PauseMenu>(current()));
    seconds(5);
    EXPECT_TRUE(std::dynamic_pointer_cast<menu::PauseMenu>(current())); // no second crash
}

// The staged patterns with a fixed seed: with no toggle the train reaches a
// dead end, the same way every time (the end-to-end test relies on it).
TEST(LarkspurSeededRun, ReachesTheSameDerailmentEveryTime) {
    std::vector<int> derailedAt;
    for (int run = 0; run < 2; ++run) {
        double now = 0;
        ApplicationMain::setUp(ApplicationMain::makeConfig(), {true, [&] { return now; }},
                               LARKSPUR_STAGE);
        display::Random::seed(23);
        auto g = display::make<game::GameMain>();
        Main::Instance->setState(g, false);
        for (int i = 0; i < 90 * (run + 1); ++i) { // the wait before the key does not matter
            now += 1.0 / 30;
            ApplicationMain::application->frame();
        }
        display::Lib::stage()->keyDown(KEY);
        int frame = 0;
        for (; frame < 3000 && !g->derailed; ++frame) {
            now += 1.0 / 30;
            ApplicationMain::application->frame();
        }
        derailedAt.push_back(frame);
        g.reset();
        game::Bogie::_playingGrindingSound = false;
        ApplicationMain::tearDown();
    }
    EXPECT_LT(derailedAt[0], 700);
    EXPECT_EQ(derailedAt[0], derailedAt[1]);
}

TEST(LarkspurGauge, FloatToStringPrecision) {
    struct Case {
        double n;
        int prec;
        const char* text;
    };
    for (const Case& c :
         {Case{0, 3, "0.000"}, Case{0.5, 3, "0.500"}, Case{0.0072, 3, "0.007"},
          Case{1.5, 3, "1.500"}, Case{12, 3, "12.000"}, Case{0.0625, 3, "0.063"}, // a half goes up
          Case{0.0004, 3, "0.000"}, Case{9.9996, 3, "10.000"}, Case{2.25, 1, "2.3"},
          Case{1234.5678, 2, "1234.57"},
          Case{3e9, 3, "2147483.647"}}) // a 32-bit Int stops at its end
        EXPECT_EQ(game::ui::SpeedGauge::floatToStringPrecision(c.n, c.prec), c.text)
            << c.n << " " << c.prec;
}

TEST_F(LarkspurGame, GaugeNeedleAndDistance) {
    auto gauge = display::make<game::ui::SpeedGauge>();
    EXPECT_EQ(gauge->alpha(), 0.8);
    EXPECT_EQ(gauge->kms->text(), "0.000 km");
    // The needle stands on the dial's bottom centre, 10 px below the pivot.
    auto dial = gauge->bg->getBounds(gauge.get());
    EXPECT_NEAR(dial.x + dial.width / 2, 0, 1e-9);
    EXPECT_NEAR(dial.bottom(), 0, 1e-9);
    auto hand = gauge->needle->getChildAt(0)->getBounds(gauge->needle.get());
    EXPECT_NEAR(hand.bottom(), 10, 1e-9);
    struct Case {
        double v, rotation;
    };
    for (const Case& c : {Case{0, -90}, Case{5, -45}, Case{10, 0}, Case{10.01, 0.09}, Case{20, 90},
                          Case{25, 135}}) {
        gauge->set_value(c.v);
        EXPECT_NEAR(gauge->needle->rotation(), c.rotation, 1e-9) << c.v;
        EXPECT_EQ(gauge->value, c.v);
    }
    // The distance is re-centred above the dial as it grows by a digit.
    for (double t : {7500.0, 62500.0}) {
        gauge->set_total(t);
        EXPECT_EQ(gauge->kms->text(), t == 7500 ? "1.500 km" : "12.500 km");
        EXPECT_NEAR(gauge->kms->x(), -gauge->kms->width() / 2, 1e-9);
        EXPECT_NEAR(gauge->kms->y() + gauge->kms->height(), gauge->bg->y(), 1e-9);
        EXPECT_EQ(gauge->total, t);
    }
}

TEST_F(LarkspurGame, PromptPanelHasAFiftyPixelMargin) {
    auto prompt = display::make<game::ui::PressKey>();
    ASSERT_EQ(prompt->numChildren(), 1);
    auto text = std::dynamic_pointer_cast<display::TextField>(prompt->getChildAt(0));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "Нажмите\nлюбимую клавишу\nчтобы начать");
    EXPECT_EQ(text->numLines(), 3);
    EXPECT_EQ(text->defaultTextFormat().align, display::TextFormatAlign::CENTER);
    EXPECT_EQ(text->defaultTextFormat().size, 72);
    EXPECT_EQ(text->x(), 50);
    EXPECT_EQ(text->y(), 50);
    auto panel = prompt->graphics.bounds();
    EXPECT_EQ(panel.x, 0);
    EXPECT_EQ(panel.y, 0);
    EXPECT_NEAR(panel.width, text->width() + 100, 1e-9);
    EXPECT_NEAR(panel.height, text->height() + 100, 1e-9);
}

TEST_F(LarkspurGame, TrafficLightsKeepTheirRecordsAndCycleOnClicks) {
    // What a record's "light" shows, and what it holds afterwards.
    struct Case {
        const char* light;
        game::TrafficLightColor shown;
        int stored;
    };
    for (const Case& c :
         {Case{"0", game::TrafficLightColor::RED, 0}, Case{"1", game::TrafficLightColor::YELLOW, 1},
          Case{"2", game::TrafficLightColor::GREEN, 2}, Case{"3", game::TrafficLightColor::RED, 0},
          Case{"-1", game::TrafficLightColor::RED, 0},
          Case{"\"2\"", game::TrafficLightColor::RED, 0},
          Case{nullptr, game::TrafficLightColor::RED, 0}}) {
        SCOPED_TRACE(c.light ? c.light : "none");
        std::string text = R"({"type": "signal", "position": [5, -7])";
        if (c.light)
            text += std::string(R"(, "light": )") + c.light;
        auto record = std::make_shared<nlohmann::json>(nlohmann::json::parse(text + "}"));
        auto light = display::make<editor::TrafficLight>(record);
        EXPECT_EQ(light->light, c.shown);
        EXPECT_EQ((*record)["light"], c.stored);
        EXPECT_EQ((*record)["type"], "trafficlight"); // whatever it held
        EXPECT_EQ(light->light_red->visible(), c.shown == game::TrafficLightColor::RED);
        EXPECT_EQ(light->light_yellow->visible(), c.shown == game::TrafficLightColor::YELLOW);
        EXPECT_EQ(light->light_green->visible(), c.shown == game::TrafficLightColor::GREEN);
    }

    // In a game: placed from the pattern's start, clicked through the scaled
    // screen; every click moves on a colour and the record follows.
    auto g = newGame();
    frames();
    auto light = g->track->pt_current->objects.at(0);
    EXPECT_EQ(light->x(), 120);
    EXPECT_EQ(light->y(), -300);
    EXPECT_EQ(px(light->position), 120);
    auto& record = (*g->track->pt_current->data)["objects"][0];
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        click(*light->light_green);
        seen.push_back(record["light"].get<int>());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(light->light, game::TrafficLightColor::RED);
    EXPECT_EQ(g->choosenKey, 0); // clicks are no key
}

} // namespace
