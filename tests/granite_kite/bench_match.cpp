// Cost of one frame's update step (no drawing, no buffer swap) in a busy match:
// four players turning, driving and shooting, and a full wave of four computer
// tanks, 60 frames per second. Each benchmark iteration is one frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "match.h"
#include "private_display.h"
#include "seams.h"

namespace {

sf::Event keyEvent(bool press) {
    sf::Event e{};
    e.type = press ? sf::Event::KeyPressed : sf::Event::KeyReleased;
    e.key.code = sf::Keyboard::Space;
    return e;
}

// A fixed keying pattern per player: turn, double tap to shoot, turn, hold to drive.
// Returns true when the player fires.
bool keyPlayer(Tank& t, int phase) {
    switch (phase) {
    case 0:
    case 30:
    case 32:
    case 60:
    case 80:
        return t.handleKey(keyEvent(true));
    case 1:
    case 31:
    case 61:
    case 140:
        return t.handleKey(keyEvent(false));
    default:
        return false;
    }
}

void BM_MatchFrame(benchmark::State& state) {
    std::srand(1);
    std::ostringstream quiet;
    auto* saved = std::cout.rdbuf(quiet.rdbuf());
    sf::Texture texture;
    Match match(texture, texture, texture, 4, GK_LEVEL_FILE);
    match.mobs.resize(4);
    spawnMobs(texture, match.mobs, 4);
    match.aliveMobs = 4;
    const float dt = 1.f / 60;
    long frame = 0;
    long bulletFrames = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            Tank& p = match.players[static_cast<size_t>(k)];
            if (p.dead) {
                const SpawnPlace& s = kSpawnPlaces[k];
                p.init(texture, s.angle, k + 1, s.x, s.y, 0, 0);
            }
            if (keyPlayer(p, static_cast<int>((frame + 37 * k) % 200)))
                match.bullets.emplace_back(texture, p.type, p.x, p.y, p.dirX, p.dirY);
        }
        if (match.aliveMobs == 0) {
            spawnMobs(texture, match.mobs, 4);
            match.aliveMobs = 4;
        }
        match.endCheck(dt);
        match.update(dt);
        match.gameTime += dt;
        bulletFrames += static_cast<long>(match.bullets.size());
        ++frame;
        benchmark::ClobberMemory();
    }
    std::cout.rdbuf(saved);
    state.counters["bullets_avg"] = static_cast<double>(bulletFrames) / static_cast<double>(frame);
    state.counters["kills"] = match.kills;
}
BENCHMARK(BM_MatchFrame)->Iterations(60 * 600); // ten minutes of play

} // namespace

int main(int argc, char** argv) {
    std::atexit(gk_test::PrivateDisplay::stop);
    gk_test::PrivateDisplay display;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
