/*
 * Moves and collides the one-key tanks and their bullets against the arena's tiles and each other,
 * and draws each player's corner status panel. Tank::handleKey turns key events into state changes
 * and shot requests, and Tank::update then turns, drives and pushes the tank out of walls using
 * the state and timers that handleKey leaves behind. Bullets move one axis at a time and bounce
 * off walls. The free functions settle bullet-bullet, bullet-tank and tank-tank contacts, and
 * every contact calls playBubble.
 */
#include "tank.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "mob.h"
#include "seams.h"

namespace {
constexpr double kPi = 3.1415926535;
// Seconds the tap window lasts. Holding the key past it starts driving, while a release and a
// second press inside it fire a shot.
constexpr float kTapTime = 0.25f;
// Pushes smaller than this are ignored, so a body already resting on a wall edge keeps its
// coordinate.
constexpr float kPushEpsilon = 1e-5f;
} // namespace

sf::Color typeColour(int type) {
    switch (type) {
    case 1:
        return sf::Color(10, 0, 120, 255);
    case 2:
        return sf::Color(0, 100, 0, 255);
    case 3:
        return sf::Color(130, 0, 0, 255);
    case 4:
        return sf::Color(140, 100, 0, 255);
    default:
        return sf::Color::White;
    }
}

void Tank::init(const sf::Texture& texture, int angle, int type_, float x_, float y_, float vx_,
                float vy_) {
    texW = texH = 50;
    sprite.setTexture(texture);
    sprite.setTextureRect(sf::IntRect(0, 0, 50, 50));
    x = x_;
    y = y_;
    vx = vx_;
    vy = vy_;
    state = Idle;
    released = 0;
    radius = 15;
    turnSpeed = 50;
    turnDir = 1;
    driveSpeed = 50;
    dead = false;
    reloadTimer = inputTimer = 0;
    // The collision circle (radius 15) is smaller than this 36 by 50 box, and the origin at (18,
    // 25) makes x, y the sprite's centre of rotation.
    halfW = 18;
    halfH = 25;
    sprite.setOrigin(18, 25);
    sprite.setPosition(x, y);
    sprite.setRotation(static_cast<float>(angle));
    dirX = static_cast<float>(std::cos(angle * kPi / 180));
    dirY = static_cast<float>(std::sin(angle * kPi / 180));
    type = type_;
    sprite.setColor(typeColour(type));
    // Type 0 and other types below 1 get a single hit point; player types get four.
    hp = type < 1 ? 1 : 4;
    std::cout << "player done\n" << x << "  " << y << std::endl;
}

// A press in Idle starts turning, flipping the turn direction each time. The release that follows
// keeps the turn going, and the next press stops it and opens the tap window. Only KeyPressed and
// KeyReleased events change anything here.
bool Tank::handleKey(const sf::Event& event) {
    bool press = event.type == sf::Event::KeyPressed;
    bool release = event.type == sf::Event::KeyReleased;
    if (!press && !release)
        return false;
    switch (state) {
    case Idle:
        if (press) {
            turnDir = -turnDir;
            released = 0;
            state = Turning;
        }
        break;
    case Turning:
        if (!released && release) {
            released = 1;
        } else if (released && press) {
            state = TapWindow;
            released = 0;
            inputTimer = 0;
        }
        break;
    case TapWindow:
        if (!released) {
            if (inputTimer > kTapTime) {
                state = Driving;
            } else if (release) {
                released = 1;
                inputTimer = 0;
            }
        } else if (inputTimer > kTapTime) {
            state = Idle;
        } else if (press) {
            state = Idle;
            // A shot needs more than 2 seconds since the last one; a double tap during reload just
            // returns the tank to Idle.
            if (reloadTimer > 2) {
                reloadTimer = 0;
                return true;
            }
        }
        break;
    case Driving:
        if (release)
            state = Idle;
        break;
    default:
        break;
    }
    return false;
}

void Tank::update(float dt, Arena& arena) {
    inputTimer += dt;
    reloadTimer += dt;
    // The tap window also closes without any event. If the key is still held the tank drives; if
    // it was released it goes back to Idle.
    if (state == TapWindow && inputTimer > kTapTime)
        state = released ? Idle : Driving;

    if (state == Turning) {
        sprite.rotate(turnDir * turnSpeed * dt);
        // The direction is read back from the sprite's accumulated rotation in degrees. At
        // turnSpeed 50 a full turn takes 7.2 seconds.
        double rad = sprite.getRotation() * kPi / 180;
        dirX = static_cast<float>(std::cos(rad));
        dirY = static_cast<float>(std::sin(rad));
    } else if (state == Driving) {
        float mx = dirX * dt * driveSpeed;
        float my = dirY * dt * driveSpeed;
        x += mx;
        y += my;
        sprite.move(mx, my);
    }

    // Only the 3 by 3 tiles around the tank's cell are checked, and each overlap with a wall is
    // handled as it is found.
    Cell near = arena.nearestCell(x, y);
    for (int c = near.col - 1; c <= near.col + 1; ++c) {
        for (int r = near.row - 1; r <= near.row + 1; ++r) {
            Tile* t = arena.tileAt(c, r);
            if (!t)
                continue;
            float reach = t->halfW + radius;
            float dx = std::fabs(x - t->x);
            float dy = std::fabs(y - t->y);
            if (!(reach > dx && reach > dy))
                continue;
            // A wall pushes the tank out along the axis where it is farther from the tile centre.
            // For example, with reach 40, a tank 30 right and 5 below the centre is moved to 40
            // right of it.
            if (t->cell == '1') {
                if (dx > dy) {
                    float nx = x > t->x ? t->x + reach : t->x - reach;
                    if (std::fabs(nx - x) >= kPushEpsilon)
                        x = nx;
                } else {
                    float reachY = t->halfH + radius;
                    float ny = y > t->y ? t->y + reachY : t->y - reachY;
                    if (std::fabs(ny - y) >= kPushEpsilon)
                        y = ny;
                }
            } else if (t->cell == '0') {
                // Floor tiles that the tank covers are marked as not free.
                t->free = false;
            }
        }
    }
    sprite.setPosition(x, y);
}

Bullet::Bullet(const sf::Texture& texture, int ownerType_, float x_, float y_, float dirX,
               float dirY) {
    sprite.setTexture(texture);
    sprite.setTextureRect(sf::IntRect(0, 0, 50, 50));
    texW = texH = 50;
    speed = 75;
    vx = dirX * speed;
    vy = dirY * speed;
    radius = 8;
    halfW = halfH = 25;
    alive = true;
    armed = false;
    age = 0;
    x = x_;
    y = y_;
    ownerType = ownerType_;
    sprite.setOrigin(25, 25);
    sprite.setPosition(x, y);
    sprite.setColor(typeColour(ownerType));
}

bool Bullet::update(float dt, Arena& arena) {
    age += dt;
    // Hits only count once a bullet is armed, which happens after half a second. Whatever age it
    // reaches, the bullet stays in play for no more than 9 seconds.
    if (age > 0.5f)
        armed = true;
    if (age > 9) {
        alive = false;
        return false;
    }
    // The scan window is taken from the position before this step's move, and both passes use it.
    Cell low = arena.lowerCell(x, y);

    // Marks the floor tiles the bullet covers; returns the first wall tile that
    // pushes it along the pass's axis.
    auto pass = [&](bool alongX) {
        for (int c = low.col - 2; c <= low.col + 1; ++c) {
            for (int r = low.row - 2; r <= low.row + 1; ++r) {
                Tile* t = arena.tileAt(c, r);
                if (!t)
                    continue;
                float reach = t->halfW + radius;
                float dx = std::fabs(x - t->x);
                float dy = std::fabs(y - t->y);
                if (t->cell == '1') {
                    if (alongX) {
                        Offset off = pushOutOffset(*t, *this);
                        // Only a push that is not negligible counts as a bounce. It flips vx and
                        // ends the pass, so at most one wall acts per axis per frame.
                        if (std::fabs(off.dx) > kPushEpsilon) {
                            playBubble();
                            x = t->x + off.dx;
                            vx = -vx;
                            return;
                        }
                    } else if (reach > dx && reach > dy && dx <= dy) {
                        float push = t->halfH + radius;
                        if (!(y > t->y))
                            push = -push;
                        if (std::fabs(push) > kPushEpsilon) {
                            playBubble();
                            y = t->y + push;
                            vy = -vy;
                            return;
                        }
                    }
                } else if (t->cell == '0') {
                    if (reach > dx && reach > dy)
                        t->free = false;
                }
            }
        }
    };

    // Moving and resolving x before y lets a corner hit flip each velocity component on its own.
    x += dt * vx;
    pass(true);
    y += dt * vy;
    pass(false);
    sprite.setPosition(x, y);
    // alive may already be false here, cleared by bulletHits on an earlier frame.
    return alive;
}

void resolveBulletPair(Bullet& s, Bullet& o) {
    float dx = o.x - s.x;
    float dy = o.y - s.y;
    float reach = s.radius + o.radius;
    float d2 = dx * dx + dy * dy;
    if (!(reach * reach > d2))
        return;
    // The two calls advance the bubble index twice, so a collision plays two of the four sounds.
    playBubble();
    float d = std::sqrt(d2);
    playBubble();
    // Coinciding centres give no line to push along.
    if (d == 0)
        return;
    // Each bullet moves (2r - d) / 2 away from the other, leaving them 2r apart. With r = 8 and d
    // = 10, k = 0.3 and each moves 3 units.
    float k = (2 * s.radius - d) / (2 * d);
    s.x -= dx * k;
    s.y -= dy * k;
    o.x += dx * k;
    o.y += dy * k;
    // a and b are each velocity's projection onto the line of centres, divided by d squared. The
    // pair swaps those components and keeps the perpendicular parts.
    float a = (s.vx * dx + s.vy * dy) / d2;
    float b = (o.vx * dx + o.vy * dy) / d2;
    s.vx += (b - a) * dx;
    s.vy += (b - a) * dy;
    o.vx += (a - b) * dx;
    o.vy += (a - b) * dy;
}

namespace {
// The inequality is strict, so circles that only touch do not overlap.
bool overlaps(const Entity& a, const Entity& b) {
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    float reach = a.radius + b.radius;
    return reach * reach > dx * dx + dy * dy;
}
} // namespace

void bulletHits(Bullet& b, std::vector<Tank>& players, std::vector<Mob>& mobs, int& kills,
                int& aliveMobs) {
    // Any overlapping player takes damage, the bullet's owner included. The bullet is marked dead
    // but keeps checking the rest, so one call can hit several tanks.
    for (Tank& p : players) {
        if (p.dead || !overlaps(b, p))
            continue;
        playBubble();
        b.alive = false;
        p.hp -= 1;
        if (p.hp <= 0)
            p.dead = true;
    }
    // Bullets with owner type 0 come from computer tanks and never damage other computer tanks.
    if (b.ownerType == 0)
        return;
    for (Mob& m : mobs) {
        if (m.dead || !overlaps(b, m))
            continue;
        playBubble();
        b.alive = false;
        m.hp -= 1;
        if (m.hp <= 0)
            m.dead = true;
        // kills and aliveMobs change on every hit, not only when a tank's hp reaches zero.
        kills += 1;
        aliveMobs -= 1;
    }
}

void separateTanks(Tank& a, Tank& b) {
    if (!overlaps(a, b))
        return;
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    float d = std::sqrt(dx * dx + dy * dy);
    if (d == 0)
        return;
    // Both tanks end up 2 * a.radius apart. With radius 15 and d = 20, k = 0.25 and each moves 5
    // units, giving 30.
    float k = (2 * a.radius - d) / (2 * d);
    a.x -= dx * k;
    a.y -= dy * k;
    b.x += dx * k;
    b.y += dy * k;
}

void HudPanel::place(const sf::Texture& texture, int type) {
    frameSprite.setTexture(texture);
    hpBar.setTexture(texture);
    reloadBar.setTexture(texture);
    arrowSprite.setTexture(texture);
    frameSprite.setTextureRect(sf::IntRect(0, 0, 40, 30));
    hpBar.setTextureRect(sf::IntRect(0, 0, 40, 20));
    reloadBar.setTextureRect(sf::IntRect(40, 19, 40, 11));
    arrowSprite.setTextureRect(sf::IntRect(0, 29, 30, 30));
    hpBar.setColor(sf::Color(0, 255, 0, 255));
    struct Corner {
        float ax, ay, fx, fy, rx, ry;
    };
    static const Corner corners[4] = {{0, 0, 30, 0, 30, 20},
                                      {720, 420, 680, 420, 680, 440},
                                      {0, 420, 30, 420, 30, 440},
                                      {720, 0, 680, 0, 680, 20}};
    // For any other type the sprites keep their default positions.
    if (type < 1 || type > 4)
        return;
    const Corner& k = corners[type - 1];
    arrowSprite.setPosition(k.ax, k.ay);
    frameSprite.setPosition(k.fx, k.fy);
    hpBar.setPosition(k.fx, k.fy);
    reloadBar.setPosition(k.rx, k.ry);
}

void HudPanel::draw(sf::RenderTarget& window, const Tank& tank) {
    hp = tank.hp;
    // The reload bar fills at 20 pixels per second and is full at 40 px after 2 seconds, when a
    // shot becomes possible. The hp bar is 10 px per hit point.
    reloadWidth = std::min(static_cast<int>(tank.reloadTimer * 20), 40);
    hpBar.setTextureRect(sf::IntRect(0, 0, hp * 10, 20));
    reloadBar.setTextureRect(sf::IntRect(40, 19, reloadWidth, 11));
    switch (hp) {
    case 4:
        hpBar.setColor(sf::Color(0, 255, 0));
        break;
    case 3:
        hpBar.setColor(sf::Color(255, 255, 0));
        break;
    case 2:
        hpBar.setColor(sf::Color(255, 150, 0));
        break;
    case 1:
        hpBar.setColor(sf::Color(255, 0, 0));
        break;
    default:
        break;
    }
    turnDir = tank.turnDir;
    // When the tank is not turning, the arrow shows the opposite of turnDir. That is the direction
    // the next press will turn, since a press from Idle flips it. A negative rect width mirrors
    // the arrow.
    arrowSign = tank.state == Turning ? 1 : -1;
    if (arrowSign * turnDir > 0)
        arrowSprite.setTextureRect(sf::IntRect(0, 29, 30, 30));
    else
        arrowSprite.setTextureRect(sf::IntRect(31, 29, -30, 30));
    window.draw(arrowSprite);
    window.draw(frameSprite);
    window.draw(hpBar);
    window.draw(reloadBar);
}
