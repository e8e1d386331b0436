// Computer tanks: driven from cell centre to cell centre over floor cells,
// turning to shoot at any player seen along a row or column.
#pragma once

#include <vector>

#include "tank.h"

// Whole degrees 0..359 from (fromX, fromY) toward (toX, toY).
int headingTo(float fromX, float fromY, float toX, float toY);
// Whole-degree heading of a direction vector.
int headingOf(float dirX, float dirY);
// |a - b| < t, also across the 0/360 seam.
bool close(float a, float b, float t);

class Mob : public Tank {
public:
    void init(const sf::Texture& texture, int angle, int type, float x, float y, float vx,
              float vy) override;
    void turnToward(int angle);
    bool canSee(const Arena& arena, const Tank& tank) const;
    // One frame of decisions; true asks the caller to fire().
    bool think(float dt, Arena& arena, std::vector<Tank>& players, int playerCount,
               std::vector<Mob>& mobs, int mobCount);
    void fire(const sf::Texture& bulletTexture, std::vector<Bullet>& bullets);

    int targetAngle = 0;
    int targetCol = 0, targetRow = 0;
    int curCol = 0, curRow = 0;

private:
    bool targetIsCurrent() const { return targetCol == curCol && targetRow == curRow; }
    void pickNeighbour(const Arena& arena, const std::vector<Mob>& mobs, int mobCount);
};

// Re-initialises the first min(n, 4) computer tanks at the corner spawn places.
void spawnMobs(const sf::Texture& texture, std::vector<Mob>& mobs, int n);

// Spawn places of players 1-4 and computer tanks 0-3.
struct SpawnPlace {
    float x, y;
    int angle;
};
extern const SpawnPlace kSpawnPlaces[4];
