// The train: its cars, rearmost first. It passes the speed to every car and
// bogie, collects derailments, keeps the wheel sound looping while it runs and
// reports the distance travelled.
#pragma once

#include <memory>
#include <vector>

#include "display/sound.h"
#include "game/Car.h"

namespace game {

class Train : public display::EventDispatcher {
public:
    void init(std::vector<std::shared_ptr<Car>> cars);

    bool derailed = false;
    std::weak_ptr<Track> track;
    double speed = 0;                       // px per frame
    std::vector<std::shared_ptr<Car>> cars; // rearmost first
    bool _soundPlaying = false;             // a play of the wheel sound is in progress
    std::shared_ptr<display::Sound> sound;  // null when it could not be read

    // What the rearmost bogie has walked.
    virtual double get_totalDistance() const;
    // One play of the wheel sound; on its end another while the train runs.
    virtual void playLoop();
    virtual double set_speed(double v);
    // Puts the cars on the track one behind the other, 70 px apart, the
    // first car last in line.
    virtual std::shared_ptr<Track> set_track(const std::shared_ptr<Track>& t);
    virtual void carDerailed(display::Event& event);
    // Starts the wheel loop when the train runs and no play is in progress
    // (the game screen calls it when it comes back onto the stage).
    void resumeSound();

private:
    void loopEnded();
};

} // namespace game
