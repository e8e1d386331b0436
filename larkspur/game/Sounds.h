// Playing the game's sounds. A sound that cannot be read or played is
// reported and skipped: the train never waits on its sounds.
#pragma once

#include <memory>
#include <string>

#include "display/sound.h"

namespace game {

// Plays the sound asset `id` once from the start; null when it cannot.
std::shared_ptr<display::SoundChannel> playSound(const std::string& id, double volume = 1);

} // namespace game
