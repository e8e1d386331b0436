/*
 * Runs one match's rules without drawing. The constructor sets up one player against four computer
 * tanks, or two to four players; key events become held-key bookkeeping and bullets; endCheck
 * handles waves and the end; update moves bullets, then players, then computer tanks. Under the
 * pause menu, releases come through handlePausedKeyEvent and a lost focus through releaseHeldKeys,
 * which keeps heldKeys in step with what the tanks saw.
 */
#include "match.h"

#include <algorithm>
#include <cmath>

#include "seams.h"

void spawnPlayers(const sf::Texture& texture, std::vector<Tank>& players, int count) {
    // Capped by the four spawn places and by the vector's size; player i gets type i + 1.
    int n = std::min({count, 4, static_cast<int>(players.size())});
    for (int i = 0; i < n; ++i) {
        const SpawnPlace& s = kSpawnPlaces[i];
        players[i].init(texture, s.angle, i + 1, s.x, s.y, 0, 0);
    }
}

Match::Match(const sf::Texture& tankTex, const sf::Texture& barrierTex,
             const sf::Texture& bulletTex, int count, const std::string& levelPath)
    : tankTexture(tankTex), bulletTexture(bulletTex), playerCount(count),
      arena(barrierTex, levelPath), players(count), mobs(count == 1 ? 4 : 0) {
    // Only a one-player match has computer tanks: four of them, counted living from the start.
    aliveMobs = count == 1 ? 4 : 0;
    if (count == 1) {
        players[0].init(tankTexture, 0, 1, 375, 225, 0, 0);
        spawnMobs(tankTexture, mobs, 4);
    } else {
        spawnPlayers(tankTexture, players, count);
    }
    bullets.reserve(64);
}

void Match::handleKeyEvent(const sf::Event& event, const std::vector<int>& keys) {
    if (event.type != sf::Event::KeyPressed && event.type != sf::Event::KeyReleased)
        return;
    const int code = event.key.code;
    // Only the chosen keys are tracked, each at most once: a press of a code already held is not
    // added again, and a release of an untracked code changes nothing.
    if (std::find(keys.begin(), keys.end(), code) != keys.end()) {
        auto held = std::find(heldKeys.begin(), heldKeys.end(), code);
        if (event.type == sf::Event::KeyPressed && held == heldKeys.end())
            heldKeys.push_back(code);
        else if (event.type == sf::Event::KeyReleased && held != heldKeys.end())
            heldKeys.erase(held);
    }
    // Players sharing a key all get its event; a fire request adds a bullet at that tank's centre
    // along its direction.
    for (int i = 0; i < playerCount && i < static_cast<int>(keys.size()); ++i) {
        Tank& p = players[i];
        if (keys[i] != code || p.dead)
            continue;
        if (p.handleKey(event)) {
            bullets.emplace_back(bulletTexture, p.type, p.x, p.y, p.dirX, p.dirY);
            playBubble();
        }
    }
}

void Match::releaseHeldKeys(const std::vector<int>& keys) {
    std::vector<int> held;
    // Swapped out first because handleKeyEvent erases released codes from heldKeys; the loop walks
    // the copy, and heldKeys ends empty.
    held.swap(heldKeys);
    for (int code : held) {
        sf::Event release{};
        release.type = sf::Event::KeyReleased;
        release.key.code = static_cast<sf::Keyboard::Key>(code);
        handleKeyEvent(release, keys);
    }
}

void Match::handlePausedKeyEvent(const sf::Event& event, const std::vector<int>& keys) {
    if (event.type == sf::Event::KeyReleased &&
        std::find(heldKeys.begin(), heldKeys.end(), int(event.key.code)) != heldKeys.end())
        handleKeyEvent(event, keys);
}

bool Match::endCheck(float dt) {
    if (playerCount == 1) {
        // With no computer tank left, waveTimer gathers dt until it passes 3, then four spawn
        // again; a paused dt of 0 holds the wait.
        if (aliveMobs == 0) {
            if (waveTimer > 3) {
                spawnMobs(tankTexture, mobs, 4);
                aliveMobs = 4;
                waveTimer = 0;
            } else {
                waveTimer += dt;
            }
        }
        return players[0].dead;
    }
    int living = static_cast<int>(
        std::count_if(players.begin(), players.end(), [](const Tank& t) { return !t.dead; }));
    return living < 2;
}

void Match::update(float dt) {
    // Bullets in list order; removed ones are compacted out in the same pass so
    // that later bullets still meet each pair exactly once.
    size_t keep = 0;
    for (size_t i = 0; i < bullets.size(); ++i) {
        Bullet& b = bullets[i];
        bool live = b.update(dt, arena);
        if (live) {
            for (size_t j = i + 1; j < bullets.size(); ++j)
                resolveBulletPair(b, bullets[j]);
            if (b.armed)
                bulletHits(b, players, mobs, kills, aliveMobs);
            if (keep != i)
                bullets[keep] = std::move(b);
            ++keep;
        }
    }
    bullets.erase(bullets.begin() + static_cast<std::ptrdiff_t>(keep), bullets.end());

    // Each pair of living players is separated once per frame, from the lower-numbered player's
    // turn.
    for (size_t i = 0; i < players.size(); ++i) {
        Tank& p = players[i];
        if (p.dead)
            continue;
        p.update(dt, arena);
        for (Mob& m : mobs)
            if (!m.dead)
                separateTanks(p, m);
        for (size_t j = i + 1; j < players.size(); ++j)
            if (!players[j].dead)
                separateTanks(p, players[j]);
    }

    const int mobCount = static_cast<int>(mobs.size());
    for (size_t i = 0; i < mobs.size(); ++i) {
        Mob& m = mobs[i];
        if (m.dead)
            continue;
        // think also moves the tank; fire may still refuse a shot request while reloading.
        if (m.think(dt, arena, players, playerCount, mobs, mobCount))
            m.fire(bulletTexture, bullets);
        for (size_t j = i + 1; j < mobs.size(); ++j)
            if (!m.dead && !mobs[j].dead)
                separateTanks(m, mobs[j]);
    }

    arena.cycleLayouts(dt);
}

std::string formatClock(float seconds) {
    int minutes = static_cast<int>(seconds / 60);
    // Minutes are not wrapped: 3725.4 seconds gives "62:05", and 125.7 gives "02:05".
    int secs = static_cast<int>(seconds) % 60;
    std::string out;
    if (minutes < 10)
        out += '0';
    out += std::to_string(minutes);
    out += ':';
    if (secs < 10)
        out += '0';
    out += std::to_string(secs);
    return out;
}

int waveCountdown(float waveTimer) {
    // Truncated toward zero: waveTimer 0 shows 3, 1.0 shows 2, 2.0 shows 1 and 2.5 shows 0, until
    // the wave spawns once it passes 3.
    return static_cast<int>(3.4 - waveTimer);
}
