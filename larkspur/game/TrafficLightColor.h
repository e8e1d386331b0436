// The colours of the decorative traffic light.
#pragma once

namespace game {

enum class TrafficLightColor { RED = 0, YELLOW = 1, GREEN = 2 };

} // namespace game
