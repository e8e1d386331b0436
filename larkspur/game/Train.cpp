/*
 * Keeps the cars, rearmost first, and passes the track and the speed to each. set_track lines the
 * cars up and forwards each car's DERAILED event as the train's own. The wheel sound runs as a
 * chain of single plays: playLoop starts one, and its SOUND_COMPLETE handler starts the next while
 * the train moves, is not derailed and its track is on the stage. _soundPlaying keeps two chains
 * from running at once.
 */
#include "game/Train.h"

#include "display/assets.h"
#include "game/Track.h"

namespace game {

void Train::init(std::vector<std::shared_ptr<Car>> c) {
    speed = 0;
    _soundPlaying = false;
    derailed = false;
    cars = std::move(c);
    try {
        // A missing sound leaves `sound` null; playLoop then starts nothing and clears
        // _soundPlaying.
        sound = display::Assets::getSound("assets/snd/wheels.ogg");
    } catch (...) {
        display::reportUncaughtError(std::current_exception()); // the train runs silently
    }
}

double Train::get_totalDistance() const {
    // front() is the rearmost car.
    return cars.empty() ? 0 : cars.front()->bogie_back->total_distance;
}

std::shared_ptr<Track> Train::set_track(const std::shared_ptr<Track>& t) {
    track = t;
    double offset = 0;
    // Needs the train to be owned by a shared_ptr; the weak pointer keeps the listeners from
    // holding the train alive.
    std::weak_ptr<Train> self = std::static_pointer_cast<Train>(shared_from_this());
    for (const auto& car : cars) {
        car->set_track(t);
        car->move(offset);
        // Example: car lengths 100 and 120 give offsets 0 and 170, and the next car would go at
        // 360.
        offset = offset + car->get_length() + 70;
        car->addEventListener(DERAILED, [self](display::Event& e) {
            if (auto train = self.lock())
                train->carDerailed(e);
        });
    }
    return t;
}

double Train::set_speed(double v) {
    // Starts only on leaving rest with no chain running; a change between two nonzero speeds keeps
    // the current play.
    if (speed == 0 && v != 0 && !_soundPlaying) {
        _soundPlaying = true;
        playLoop();
    }
    for (const auto& car : cars)
        car->set_speed(v);
    speed = v;
    return v;
}

void Train::playLoop() {
    std::shared_ptr<display::SoundChannel> channel;
    try {
        if (sound)
            channel = sound->play(0, 1, {0.5, 0});
    } catch (...) {
        display::reportUncaughtError(std::current_exception());
    }
    // Cleared so a later set_speed or resumeSound can try again.
    if (!channel) {
        _soundPlaying = false;
        return;
    }
    std::weak_ptr<Train> self = std::static_pointer_cast<Train>(shared_from_this());
    channel->addEventListener(display::Event::SOUND_COMPLETE, [self](display::Event&) {
        if (auto train = self.lock())
            train->loopEnded();
    });
}

void Train::loopEnded() {
    auto t = track.lock();
    bool onStage = t && t->stage();
    // Ending the chain clears the flag, so resumeSound can restart it later.
    if (speed > 0 && !derailed && onStage)
        playLoop();
    else
        _soundPlaying = false;
}

void Train::resumeSound() {
    if (speed > 0 && !derailed && !_soundPlaying) {
        _soundPlaying = true;
        playLoop();
    }
}

void Train::carDerailed(display::Event&) {
    display::Event ev(DERAILED);
    // `derailed` is set after the dispatch, so listeners still read false.
    dispatchEvent(ev);
    derailed = true;
}

} // namespace game
