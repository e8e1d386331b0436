#include "game/GameMain.h"

#include "Main.h"
#include "display/assets.h"
#include "display/keyboard.h"
#include "game/GameOver.h"
#include "game/Sounds.h"
#include "menu/PauseMenu.h"
#include "tween/actuate.h"

namespace game {

std::shared_ptr<GameMain> GameMain::instance;

void GameMain::checkImages() {
    for (const char* id :
         {Car::IMAGE, Bogie::IMAGE, ui::SpeedGauge::DIAL_IMAGE, ui::SpeedGauge::NEEDLE_IMAGE})
        display::Assets::getBitmapData(id);
    Track::checkImages();
}

void GameMain::init() {
    paused = false;
    level = 1;
    levelDist = {0, 1.5, 3, 5};
    levelSpeeds = {0, 5, 7, 10};
    derailed = false;
    speedGauge = display::make<ui::SpeedGauge>();
    choosenKey = 0;
    pressKey = display::make<ui::PressKey>();
    track = display::make<Track>();
    common::State::init();

    auto self = std::static_pointer_cast<GameMain>(shared_from_this());
    instance = self;
    // A new game starts a new history: the main menu's continue entry now
    // reaches only this game, and a pop only ever returns to the game that
    // opened the pause menu, so nothing kept for returning can come back.
    // Dropping it frees the games left behind, with their timers.
    if (Main::Instance)
        Main::Instance->stateStack.clear();

    track->setX(540);
    track->setY(1920);
    addChild(track);

    std::vector<std::shared_ptr<Car>> cars;
    for (int i = 0; i < 3; ++i)
        cars.push_back(display::make<Car>());
    train = display::make<Train>(std::move(cars));
    train->set_track(track);
    std::weak_ptr<GameMain> weak = self;
    train->addEventListener(DERAILED, [weak](display::Event&) {
        if (auto g = weak.lock())
            g->onDerailed();
    });

    pressKey->setX((1080 - pressKey->width()) / 2);
    pressKey->setY((1920 - pressKey->height()) / 2);
    addChild(pressKey);
    // The gauge's origin is the bottom centre of its dial: 20 px from the
    // right and bottom edges.
    speedGauge->setX(1080 - speedGauge->width() / 2 - 20);
    speedGauge->setY(1900);
    addChild(speedGauge);

    // The cars registered their frame handlers first, so each frame moves
    // the bogies and bodies before these rules read them.
    addEventListener(display::Event::ENTER_FRAME, [this](display::Event& e) { onEnterFrame(e); });
    addEventListener(display::Event::ADDED_TO_STAGE, [this](display::Event&) {
        paused = false;
        train->resumeSound();
    });
    addEventListener(display::Event::REMOVED_FROM_STAGE,
                     [this](display::Event&) { paused = true; });
}

void GameMain::keyDown(int keyCode) {
    if (keyCode == display::Keyboard::ESCAPE) {
        Main::Instance->setState(display::make<menu::PauseMenu>(), false);
    } else if (choosenKey == 0) {
        choosenKey = keyCode;
        tween::Actuate::tween(pressKey, 2, {{"alpha", 0}});
    } else if (keyCode == choosenKey) {
        track->toggle();
    }
}

void GameMain::onEnterFrame(display::Event&) {
    if (paused)
        return;
    if (choosenKey != 0) {
        if (!train->derailed && train->speed < levelSpeeds[level])
            train->set_speed(train->speed + 0.01);
        if (train->derailed && train->speed > 0) {
            train->set_speed(train->speed - 0.025);
            if (train->speed < 0)
                train->set_speed(0);
        }
    }
    // The middle car's centre stays at design point (540, 1620).
    display::Point p = train->cars[train->cars.size() - 2]->getCameraPos();
    track->setX(540 - p.x);
    track->setY(1920 - p.y - 300);
    if (train->get_totalDistance() / 5000 > levelDist[level] &&
        size_t(level) + 1 < levelSpeeds.size())
        ++level;
    speedGauge->set_total(train->get_totalDistance());
    speedGauge->set_value(train->speed);
}

void GameMain::onDerailed() {
    if (derailed)
        return; // every derailing bogie reports; only the first counts
    playSound("assets/snd/wreck.ogg");
    derailed = true;
    std::weak_ptr<GameMain> weak = std::static_pointer_cast<GameMain>(shared_from_this());
    tween::Actuate::timer(3).onComplete([weak] {
        // Pausing or leaving for a menu does not stop it; a game that a newer
        // one has replaced never brings its crash screen over that game.
        auto g = weak.lock();
        if (g && g == instance && Main::Instance)
            Main::Instance->setState(display::make<GameOver>());
    });
}

} // namespace game
