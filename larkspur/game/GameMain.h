// The game screen: one track, a train of three cars, the key prompt and the
// speed gauge. It waits for the player's key, then speeds the train up level
// by level as the distance grows, keeps the camera on the middle car, turns
// the player's key into switch toggles, pauses on Escape, and shows the crash
// screen 3 s after the train first derails.
//
// Units: px of the track's space; speeds in px per frame at 30 frames per
// second; 5000 px make one kilometre.
#pragma once

#include <memory>
#include <vector>

#include "common/State.h"
#include "game/Track.h"
#include "game/Train.h"
#include "game/ui/PressKey.h"
#include "game/ui/SpeedGauge.h"

namespace game {

class GameMain : public common::State {
public:
    // The game made last; the main menu offers to continue it.
    static std::shared_ptr<GameMain> instance;

    // Reads every image a game draws (track, train, gauge) into the asset
    // cache; throws the asset error for the first missing or unreadable one.
    static void checkImages();

    void init();

    std::shared_ptr<Track> track; // its position is the camera
    std::shared_ptr<Train> train;
    std::shared_ptr<ui::PressKey> pressKey;
    int choosenKey = 0; // 0: no key chosen yet
    std::shared_ptr<ui::SpeedGauge> speedGauge;
    bool derailed = false;
    std::vector<int> levelSpeeds;  // top speed per level, px per frame
    std::vector<double> levelDist; // km beyond which the next level starts
    int level = 1;
    bool paused = false; // off the stage

    void keyDown(int keyCode) override;
    virtual void onEnterFrame(display::Event& event);

private:
    void onDerailed();
};

} // namespace game
