// Tanks against walls, bullets against walls and each other, hits and the
// separation of tanks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fixtures.h"
#include "mob.h"
#include "tank.h"

namespace {

using gk_test::blankTexture;
using gk_test::BubbleCounter;
using gk_test::mobAt;
using gk_test::setCell;

// Builds a tank at rotation 0 of the given type, which defaults to 1, a four-hit player tank.
Tank tankAt(float x, float y, int type = 1) {
    Tank t;
    t.init(blankTexture(), 0, type, x, y, 0, 0);
    return t;
}

// init prints "player done" and then x and y separated by two spaces. Calling it again clears dead
// and state, and sets hp, colour and direction from the new type and rotation, so rotation 180
// gives dirX -1. The table shows hp 1 for types 0 and -3 and hp 4 otherwise. Types outside 1 to 4
// are drawn white.
TEST(GraniteTankInit, ResetsEverythingAndReportsThePosition) {
    testing::internal::CaptureStdout();
    Tank t = tankAt(75.5f, 375);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "player done\n75.5  375\n");
    EXPECT_EQ(t.hp, 4);
    EXPECT_FLOAT_EQ(t.radius, 15);
    EXPECT_EQ(t.sprite.getColor(), sf::Color(10, 0, 120));
    t.dead = true;
    t.state = Driving;
    t.init(blankTexture(), 180, 0, 10, 20, 0, 0);
    EXPECT_FALSE(t.dead);
    EXPECT_EQ(t.state, Idle);
    EXPECT_EQ(t.hp, 1);
    EXPECT_EQ(t.sprite.getColor(), sf::Color::White);
    EXPECT_NEAR(t.dirX, -1, 1e-6);
    struct {
        int type, hp;
        sf::Color colour;
    } const types[] = {{-3, 1, sf::Color::White},
                       {2, 4, sf::Color(0, 100, 0)},
                       {3, 4, sf::Color(130, 0, 0)},
                       {4, 4, sf::Color(140, 100, 0)},
                       {9, 4, sf::Color::White}};
    for (const auto& c : types) {
        t.init(blankTexture(), 0, c.type, 0, 0, 0, 0);
        EXPECT_EQ(t.hp, c.hp) << c.type;
        EXPECT_EQ(t.sprite.getColor(), c.colour) << c.type;
    }
}

// A zero dt only resolves collisions. The wall reach is 25 + 15 = 40, and the tank leaves along
// the axis where it is further from the wall's centre. (140, 170) is 35 off in x and 5 in y, so x
// becomes 175 - 40 = 135. At exactly 40 apart there is no overlap and no push.
TEST(GraniteTankWalls, PushedOutAlongTheLargerDistance) {
    Arena arena = gk_test::openArena();
    setCell(arena, 3, 3, '1'); // centre (175, 175), reach 40
    struct Case {
        float x, y, wantX, wantY;
    };
    const Case cases[] = {
        {140, 170, 135, 170}, // from the left
        {205, 180, 215, 180}, // from the right
        {172, 142, 172, 135}, // from above
        {180, 210, 180, 215}, // from below
        {215, 175, 215, 175}, // touching only: no push
    };
    for (const Case& c : cases) {
        Tank t = tankAt(c.x, c.y);
        t.update(0, arena);
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_FLOAT_EQ(t.x, c.wantX);
        EXPECT_FLOAT_EQ(t.y, c.wantY);
        EXPECT_EQ(t.sprite.getPosition(), sf::Vector2f(t.x, t.y));
    }
}

// Driving left for 5 s stops at 65: the ring tile at x 25 plus the 40 reach. The tile under the
// tank is marked not free. So cycling layouts at 30.5 s, even with a wall written into the grid
// for (1, 1), leaves that cell as floor.
TEST(GraniteTankWalls, OuterRingHoldsADrivingTankAndFloorUnderItIsHeld) {
    Arena arena = gk_test::openArena();
    Tank t = tankAt(75, 75);
    t.state = Driving;
    t.dirX = -1;
    t.dirY = 0;
    for (int i = 0; i < 50; ++i)
        t.update(0.1f, arena);
    EXPECT_FLOAT_EQ(t.x, 65); // wall tile (0, 1) at x 25 plus reach 40
    EXPECT_FALSE(arena.tileAt(1, 1)->free);
    arena.grid[1][1][1] = '1';
    arena.cycleLayouts(30.5f);
    EXPECT_EQ(arena.cellAt(1, 1), '0'); // kept while the tank covers it
}

// Motion and the wall test go one axis at a time with a reach of 33. Starting at 137.5 and moving
// 7.5 reaches 145, 30 from the wall centre. That is pushed back to 142 and vx is flipped, with one
// sound per bounce. When the x and y distances are equal the x pass keeps 150 and the y pass does
// the bounce.
TEST(GraniteBullets, BounceOffWallsAxisByAxis) {
    struct Case {
        const char* what;
        float x, y, vx, vy;
        float wantX, wantY, wantVx, wantVy;
        int sounds;
    };
    // Wall at (3, 3): centre (175, 175), reach 25 + 8 = 33.
    const Case cases[] = {
        {"face on from the left", 137.5f, 175, 75, 0, 142, 175, -75, 0, 1},
        {"face on from below", 175, 214.5f, 0, -75, 175, 208, 0, 75, 1},
        {"equal distances bounce in the y pass", 142.5f, 142.5f, 75, 75, 150, 142, 75, -75, 1},
        {"passing by", 100, 100, 75, 0, 107.5f, 100, 75, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arena arena = gk_test::openArena();
        setCell(arena, 3, 3, '1');
        BubbleCounter bubbles;
        Bullet b(blankTexture(), 1, c.x, c.y, 0, 0);
        b.vx = c.vx;
        b.vy = c.vy;
        EXPECT_TRUE(b.update(0.1f, arena));
        EXPECT_FLOAT_EQ(b.x, c.wantX);
        EXPECT_FLOAT_EQ(b.y, c.wantY);
        EXPECT_FLOAT_EQ(b.vx, c.wantVx);
        EXPECT_FLOAT_EQ(b.vy, c.wantVy);
        EXPECT_EQ(bubbles.count(), c.sounds);
    }
}

// The constructor scales the unit direction to speed 75 and colours the bullet like a tank of its
// owner type. Arming needs age strictly above 0.5 s. Expiry is checked before moving: 8.99 s still
// moves, and 9.01 s returns false in place.
TEST(GraniteBullets, ArmAfterHalfASecondAndExpireAfterNine) {
    Arena arena = gk_test::openArena();
    Bullet b(blankTexture(), 2, 375, 225, 1, 0);
    EXPECT_FLOAT_EQ(b.vx, 75);
    EXPECT_EQ(b.sprite.getColor(), sf::Color(0, 100, 0));
    for (int i = 0; i < 5; ++i)
        b.update(0.1f, arena);
    EXPECT_FALSE(b.armed); // 0.5 s is not past 0.5 s
    b.update(0.01f, arena);
    EXPECT_TRUE(b.armed);
    b.age = 8.95f;
    EXPECT_TRUE(b.update(0.04f, arena));
    float x = b.x;
    EXPECT_FALSE(b.update(0.02f, arena));
    EXPECT_FLOAT_EQ(b.x, x); // expired without moving
    EXPECT_FALSE(b.alive);
}

// The outer ring's tile centres sit at 25 and 725 across and 25 and 425 down. Each shrinks by the
// 33 reach, so every bullet must stay within 58 to 692 by 58 to 392.
TEST(GraniteBullets, StayInsideTheRingForTheirWholeLife) {
    Arena arena = gk_test::openArena();
    Bullet b(blankTexture(), 1, 375, 225, 0.6f, 0.8f);
    while (b.update(0.1f, arena)) {
        ASSERT_GT(b.x, 57.f);
        ASSERT_LT(b.x, 693.f);
        ASSERT_GT(b.y, 57.f);
        ASSERT_LT(b.y, 393.f);
    }
}

// The centres are 10 apart against 16 for two radii of 8. Each bullet moves back 3 along the line
// of centres, and their velocity components along that line are swapped. The sprites keep the old
// positions until the bullets' next update.
TEST(GraniteBulletPairs, HeadOnExchangeVelocitiesAndEndTwoRadiiApart) {
    BubbleCounter bubbles;
    Bullet s(blankTexture(), 1, 100, 100, 1, 0);
    Bullet o(blankTexture(), 2, 110, 100, -1, 0);
    resolveBulletPair(s, o);
    EXPECT_EQ(bubbles.count(), 2);
    EXPECT_FLOAT_EQ(s.x, 97);
    EXPECT_FLOAT_EQ(o.x, 113);
    EXPECT_FLOAT_EQ(s.vx, -75);
    EXPECT_FLOAT_EQ(o.vx, 75);
    EXPECT_FLOAT_EQ(s.vy, 0);
    EXPECT_EQ(s.sprite.getPosition(), sf::Vector2f(100, 100)); // follows next update
}

// The line of centres is (6, 8) / 10 = (0.6, 0.8). The moving bullet's whole velocity, 75 times
// (0.6, 0.8) = (45, 60), lies on it. So that bullet stops and the resting one takes (45, 60).
TEST(GraniteBulletPairs, GlancingCollisionSwapsOnlyTheComponentAlongTheCentres) {
    Bullet s(blankTexture(), 1, 100, 100, 0, 1); // moving down
    Bullet o(blankTexture(), 1, 110, 100, 0, 0); // at rest, to the right
    resolveBulletPair(s, o);
    // Along x nothing moved, so nothing is exchanged.
    EXPECT_FLOAT_EQ(s.vy, 75);
    EXPECT_FLOAT_EQ(o.vx, 0);
    EXPECT_FLOAT_EQ(o.vy, 0);
    Bullet a(blankTexture(), 1, 100, 100, 0.6f, 0.8f);
    Bullet b(blankTexture(), 1, 106, 108, 0, 0); // along (0.6, 0.8)
    resolveBulletPair(a, b);
    EXPECT_NEAR(a.vx, 0, 1e-4);
    EXPECT_NEAR(a.vy, 0, 1e-4);
    EXPECT_NEAR(b.vx, 45, 1e-4);
    EXPECT_NEAR(b.vy, 60, 1e-4);
    EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 16, 1e-4);
}

// Exactly 16 apart only touches, so nothing changes. Coinciding centres give no line to push
// along: the sounds still play, but positions and velocities stay as they were and no NaN appears.
TEST(GraniteBulletPairs, FarApartOrCoincidingCentres) {
    BubbleCounter bubbles;
    Bullet s(blankTexture(), 1, 100, 100, 1, 0);
    Bullet far(blankTexture(), 1, 116, 100, -1, 0);
    resolveBulletPair(s, far);
    EXPECT_EQ(bubbles.count(), 0);
    EXPECT_FLOAT_EQ(s.x, 100);
    Bullet same(blankTexture(), 1, 100, 100, -1, 0);
    resolveBulletPair(s, same);
    EXPECT_EQ(bubbles.count(), 2);
    EXPECT_FLOAT_EQ(s.x, 100);
    EXPECT_FLOAT_EQ(s.vx, 75);
    EXPECT_FALSE(std::isnan(same.x));
    EXPECT_FLOAT_EQ(same.vx, -75);
}

// ownerType 0 hurts only players. Any other owner type hurts players, its own shooter included,
// and kills mobs outright, which adds a kill and lowers the alive count. A bullet at 305 is within
// 23 of both 300 and 310. One bullet can hit both tanks, each hit plays one sound, and any hit
// kills the bullet.
TEST(GraniteBulletHits, WhoIsHit) {
    struct Case {
        const char* what;
        int ownerType;
        bool playerThere, mobThere, playerDead, mobDead;
        int wantPlayerHp, wantKills;
        bool wantBulletAlive;
    };
    const Case cases[] = {
        {"player bullet hits a computer tank", 1, false, true, false, false, 4, 1, false},
        {"computer bullet spares a computer tank", 0, false, true, false, false, 4, 0, true},
        {"computer bullet hits a player", 0, true, false, false, false, 3, 0, false},
        {"player bullet hits its own shooter", 1, true, false, false, false, 3, 0, false},
        {"one bullet hits both tanks", 2, true, true, false, false, 3, 1, false},
        {"dead tanks are not hit", 1, true, true, true, true, 4, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BubbleCounter bubbles;
        std::vector<Tank> players{tankAt(c.playerThere ? 300 : 500, 200)};
        std::vector<Mob> mobs{mobAt(c.mobThere ? 310 : 100, 200)};
        players[0].dead = c.playerDead;
        mobs[0].dead = c.mobDead;
        int kills = 0, alive = 4;
        Bullet b(blankTexture(), c.ownerType, 305, 200, 1, 0);
        b.armed = true;
        bulletHits(b, players, mobs, kills, alive);
        EXPECT_EQ(players[0].hp, c.wantPlayerHp);
        EXPECT_EQ(kills, c.wantKills);
        EXPECT_EQ(alive, 4 - c.wantKills);
        EXPECT_EQ(mobs[0].dead, c.mobDead || c.wantKills == 1);
        EXPECT_EQ(b.alive, c.wantBulletAlive);
        int hits = (4 - c.wantPlayerHp) + c.wantKills;
        EXPECT_EQ(bubbles.count(), hits);
    }
}

TEST(GraniteBulletHits, FourthHitDestroysAPlayer) {
    std::vector<Tank> players{tankAt(300, 200)};
    std::vector<Mob> mobs;
    int kills = 0, alive = 0;
    for (int i = 0; i < 4; ++i) {
        // 22.9 is inside the 15 + 8 sum of radii, and each hit costs one of the four hp.
        Bullet b(blankTexture(), 0, 300, 222.9f, 0, 0); // just inside 15 + 8
        b.armed = true;
        bulletHits(b, players, mobs, kills, alive);
        EXPECT_EQ(players[0].dead, i == 3);
    }
    EXPECT_EQ(players[0].hp, 0);
    Bullet miss(blankTexture(), 0, 300, 223, 0, 0); // exactly touching: no hit
    // Re-init restores hp 4. Then a bullet exactly 23 away, which only touches, does no harm.
    players[0].init(blankTexture(), 0, 1, 300, 200, 0, 0);
    bulletHits(miss, players, mobs, kills, alive);
    EXPECT_EQ(players[0].hp, 4);
}

// The tanks are 20 apart, since (12, 16) has length 20, and are pushed to 30, two radii of 15,
// each moving half the gap. Rotation is untouched. Coinciding tanks and tanks already exactly 30
// apart are left in place.
TEST(GraniteTankSeparation, PushesApartToThirtyUnits) {
    Tank a = tankAt(100, 100);
    Tank b = tankAt(112, 116); // 20 apart
    separateTanks(a, b);
    EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 30, 1e-4);
    EXPECT_NEAR(a.x + b.x, 212, 1e-4); // both moved by half
    EXPECT_FLOAT_EQ(a.sprite.getRotation(), 0);
    Tank c = tankAt(100, 100);
    Tank d = tankAt(100, 100);
    separateTanks(c, d); // no direction to push along: left as they are
    EXPECT_FLOAT_EQ(c.x, 100);
    EXPECT_FLOAT_EQ(d.x, 100);
    Tank e = tankAt(130, 100);
    separateTanks(c, e);
    EXPECT_FLOAT_EQ(e.x, 130);
}

} // namespace
