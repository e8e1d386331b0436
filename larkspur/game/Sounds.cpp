/*
 * Plays a sound asset once, turning any exception from reading or playing it into a report and a
 * null channel.
 */
#include "game/Sounds.h"

#include "display/assets.h"

namespace game {

std::shared_ptr<display::SoundChannel> playSound(const std::string& id, double volume) {
    try {
        return display::Assets::getSound(id)->play(0, 1, {volume, 0});
    } catch (...) {
        display::reportUncaughtError(std::current_exception());
        return nullptr;
    }
}

} // namespace game
