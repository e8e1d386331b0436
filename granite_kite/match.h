// The rules side of one match: everything that moves between two frames,
// kept apart from drawing so it can run without a window.
#pragma once

#include <string>
#include <vector>

#include "arena.h"
#include "mob.h"
#include "tank.h"

struct Match {
    Match(const sf::Texture& tankTexture, const sf::Texture& barrierTexture,
          const sf::Texture& bulletTexture, int playerCount,
          const std::string& levelPath = "level.txt");

    // Feeds a key event to every living player on that key; fire requests
    // become bullets.
    void handleKeyEvent(const sf::Event& event, const std::vector<int>& keys);
    // The window lost the focus: the players' keys still held are let go as
    // if their KeyReleased had come. Their real releases go to whichever
    // window has the focus and never reach this one.
    void releaseHeldKeys(const std::vector<int>& keys);
    // An event under the pause menu, which takes the presses: a release of a
    // key the tanks saw pressed still reaches them, so a key let go there is
    // not down when the match goes on.
    void handlePausedKeyEvent(const sf::Event& event, const std::vector<int>& keys);
    // The wave step (one player) or the last-tank check; true ends the match.
    bool endCheck(float dt);
    // Bullets, players, computer tanks and the layout switch, in that order.
    void update(float dt);

    const sf::Texture& tankTexture;
    const sf::Texture& bulletTexture;
    int playerCount;
    Arena arena;
    std::vector<Tank> players;
    std::vector<Mob> mobs;
    std::vector<Bullet> bullets;
    int kills = 0;
    int aliveMobs = 0;
    float waveTimer = 0;
    float gameTime = 0;
    // Players' key codes the tanks have seen pressed and not yet released.
    std::vector<int> heldKeys;
};

// Spawns players 1..min(count, 4) at their corners.
void spawnPlayers(const sf::Texture& texture, std::vector<Tank>& players, int count);

// "MM:SS" with minutes counted past 59.
std::string formatClock(float seconds);
// The number shown while the next wave is due.
int waveCountdown(float waveTimer);
