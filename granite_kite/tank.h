// Tanks steered by one key, their bullets, the collisions between them and the
// per-player status panel.
#pragma once

#include <SFML/Graphics.hpp>
#include <SFML/Window/Event.hpp>

#include <vector>

#include "arena.h"
#include "entity.h"

enum TankState : int { Idle = 0, Turning = 1, TapWindow = 2, Driving = 3 };

// Tint of a tank or bullet by its owner's type; white for computer tanks.
sf::Color typeColour(int type);

class Tank : public Entity {
public:
    Tank() = default;
    virtual ~Tank() = default;
    Tank(const Tank&) = default;
    Tank& operator=(const Tank&) = default;

    virtual void init(const sf::Texture& texture, int angle, int type, float x, float y, float vx,
                      float vy);
    // One KeyPressed / KeyReleased event of this tank's key; true fires a shot.
    bool handleKey(const sf::Event& event);
    void update(float dt, Arena& arena);
    sf::Sprite getSprite() const { return sprite; }

    float reloadTimer = 0;
    float inputTimer = 0;
    float driveSpeed = 50;
    float turnSpeed = 50;
    int turnDir = 1;
    float dirX = 0, dirY = 0;
    sf::Sprite sprite;
    int state = Idle;
    int released = 0;
    int type = 0;
    int hp = 0;
    bool dead = false;
};

struct Bullet : Entity {
    Bullet(const sf::Texture& texture, int ownerType, float x, float y, float dirX, float dirY);
    bool update(float dt, Arena& arena);

    sf::Sprite sprite;
    float speed = 75;
    float age = 0;
    bool alive = true;
    bool armed = false;
    int ownerType = 0;
};

class Mob;

// Two overlapping bullets are pushed apart and exchange their velocity along
// the line of centres.
void resolveBulletPair(Bullet& s, Bullet& o);
// Hits of an armed bullet on players and (player bullets only) computer tanks.
void bulletHits(Bullet& b, std::vector<Tank>& players, std::vector<Mob>& mobs, int& kills,
                int& aliveMobs);
// Pushes two overlapping tanks apart along the line of centres.
void separateTanks(Tank& a, Tank& b);

struct HudPanel {
    void place(const sf::Texture& texture, int type);
    void draw(sf::RenderTarget& window, const Tank& tank);

    int hp = 0;
    int turnDir = 0;
    int reloadWidth = 0;
    int arrowSign = 0;
    sf::Sprite frameSprite, hpBar, reloadBar, arrowSprite;
};
