/*
 * Drives the computer tanks. Each frame think finds the tank's cell, turns toward a player seen
 * along its row or column, and asks to fire once it faces them. Otherwise it runs an Idle, Turning
 * and Driving state machine that steps between the centres of 50-unit floor cells. Headings are
 * whole degrees in 0..359, compared with close. pickNeighbour keeps a tank out of cells that
 * others hold or are heading for.
 */
#include "mob.h"

#include <algorithm>
#include <cmath>

#include "seams.h"

// Each place is a cell centre: 75 is 1 * 50 + 25, 375 is row 7 and 675 is column 13.
const SpawnPlace kSpawnPlaces[4] = {{75, 75, 0}, {675, 375, 180}, {75, 375, 0}, {675, 75, 180}};

int headingTo(float fromX, float fromY, float toX, float toY) {
    return headingOf(toX - fromX, toY - fromY);
}

int headingOf(float dx, float dy) {
    float a = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
    // Radians to degrees, truncated toward zero: (0, -1) gives -90, which wraps to 270, and (0, 0)
    // gives 0.
    int h = static_cast<int>(a * 57.29577951471995);
    if (h < 0)
        h += 360;
    return h;
}

bool close(float a, float b, float t) {
    if (std::fabs(a - b) < t)
        return true;
    // Also true when both values sit within t of the seam: close(1, 358, 3) holds though they
    // differ by 357.
    auto nearSeam = [t](float v) { return v < t || v > 360 - t; };
    return nearSeam(a) && nearSeam(b);
}

void Mob::init(const sf::Texture& texture, int angle, int type_, float x_, float y_, float vx_,
               float vy_) {
    Tank::init(texture, angle, type_, x_, y_, vx_, vy_);
    targetAngle = angle;
    // A target column of 0 reads as unset in think, which then moves the target onto the current
    // cell.
    targetCol = targetRow = 0;
}

void Mob::turnToward(int angle) {
    state = Turning;
    if (angle < 0)
        angle += 360;
    targetAngle = angle;
    float r = sprite.getRotation();
    // turnDir is +1 when the target lies less than 180 degrees above the rotation, counting across
    // 360, else -1: rotation 350 toward 10 gives +1 and rotation 90 toward 270 gives -1; for a
    // target of 0 or 360, only rotations above 180 give +1.
    if (std::fabs(angle - 0.0) < 1e-4 || std::fabs(angle - 360.0) < 1e-4)
        turnDir = r > 180 ? 1 : -1;
    else if (angle - r > 0)
        turnDir = angle - r < 180 ? 1 : -1;
    else
        turnDir = r - angle > 180 ? 1 : -1;
}

bool Mob::canSee(const Arena& arena, const Tank& tank) const {
    Cell t = arena.nearestCell(tank.x, tank.y);
    // Sight runs only along a shared column or row, and no cell between the two, both ends
    // included, may be '1'; a diagonal never sees.
    if (curCol == t.col) {
        for (int r = std::min(curRow, t.row); r <= std::max(curRow, t.row); ++r)
            if (arena.cellAt(curCol, r) == '1')
                return false;
        return true;
    }
    if (curRow == t.row) {
        for (int c = std::min(curCol, t.col); c <= std::max(curCol, t.col); ++c)
            if (arena.cellAt(c, curRow) == '1')
                return false;
        return true;
    }
    return false;
}

void Mob::pickNeighbour(const Arena& arena, const std::vector<Mob>& mobs, int mobCount) {
    struct Step {
        int dc, dr, angle;
    };
    static const Step steps[4] = {{0, -1, 270}, {1, 0, 0}, {0, 1, 90}, {-1, 0, 180}};
    // Starting from a random one of the four steps and going round, the first floor neighbour not
    // taken by another tank wins; if none qualifies, the target stays on the current cell.
    int start = gameRand() % 4;
    if (start < 0)
        start += 4;
    int h = start;
    bool found = false;
    do {
        found = false;
        const Step& s = steps[h];
        int cc = curCol + s.dc;
        int cr = curRow + s.dr;
        if (arena.cellAt(cc, cr) == '0') {
            targetCol = cc;
            targetRow = cr;
            targetAngle = s.angle;
            found = true;
        }
        // Never into a cell another computer tank stands in or is heading for.
        for (int i = 0; i < mobCount; ++i) {
            const Mob& m = mobs[i];
            Cell mc = arena.nearestCell(m.x, m.y);
            // A tank standing in this tank's own cell, itself included, is skipped, so a tank
            // never blocks its own choice.
            if (mc == Cell{curCol, curRow})
                continue;
            if (mc == Cell{targetCol, targetRow} ||
                (m.targetCol == targetCol && m.targetRow == targetRow)) {
                targetCol = curCol;
                targetRow = curRow;
                found = false;
            }
        }
        h = (h + 1) % 4;
    } while (!found && h != start);
    if (!close(static_cast<float>(targetAngle), sprite.getRotation(), 2))
        turnToward(targetAngle);
}

bool Mob::think(float dt, Arena& arena, std::vector<Tank>& players, int playerCount,
                std::vector<Mob>& mobs, int mobCount) {
    Cell cur = arena.nearestCell(x, y);
    curCol = cur.col;
    curRow = cur.row;
    if (targetCol == 0) {
        targetCol = curCol;
        targetRow = curRow;
    }
    const float rotation = sprite.getRotation();

    if (state == Idle || state == Turning) {
        // Only while idle or turning: the first living player in sight is faced. When it is
        // already within 3 degrees, the tank starts driving and asks to fire, skipping
        // Tank::update for this frame.
        for (int i = 0; i < playerCount; ++i) {
            Tank& p = players[i];
            if (p.dead || !canSee(arena, p))
                continue;
            targetAngle = headingTo(x, y, p.x, p.y);
            if (close(rotation, static_cast<float>(targetAngle), 3)) {
                state = Driving;
                return true;
            }
            turnToward(targetAngle);
            break;
        }
    }

    // Cell centres: column 3 is at 3 * 50 + 25 = 175.
    auto centreX = [](int col) { return col * 50.f + 25.f; };
    auto centreY = [](int row) { return row * 50.f + 25.f; };

    switch (state) {
    case Idle:
        if (targetIsCurrent()) {
            float cx = centreX(curCol), cy = centreY(curRow);
            float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            // More than about 3.9 units (the square root of 15) off the centre: drive back to it
            // if already within 2 degrees, else turn first.
            if (d2 > 15) {
                targetAngle = headingTo(x, y, cx, cy);
                if (close(static_cast<float>(targetAngle), rotation, 2))
                    state = Driving;
                else
                    turnToward(targetAngle);
            } else {
                pickNeighbour(arena, mobs, mobCount);
            }
        } else if (close(static_cast<float>(targetAngle), rotation, 2)) {
            // Facing the target: the rotation is snapped, and the direction is set for the four
            // axis headings; any other angle keeps the old direction.
            sprite.setRotation(static_cast<float>(targetAngle));
            switch (targetAngle) {
            case 0:
                dirX = 1, dirY = 0;
                break;
            case 90:
                dirX = 0, dirY = 1;
                break;
            case 180:
                dirX = -1, dirY = 0;
                break;
            case 270:
                dirX = 0, dirY = -1;
                break;
            default:
                break;
            }
            state = Driving;
        }
        break;
    case Turning:
        if (close(static_cast<float>(targetAngle), rotation, 2)) {
            sprite.setRotation(static_cast<float>(targetAngle));
            // Turning ends in Idle, which sets the driving direction on a later frame.
            state = Idle;
        }
        break;
    case Driving: {
        float cx = centreX(targetCol), cy = centreY(targetRow);
        float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        // Within about 2.2 units (the square root of 5) of the target centre, the tank is placed
        // on it exactly.
        if (d2 < 5) {
            x = cx;
            y = cy;
            state = Idle;
        } else if (arena.cellAt(targetCol, targetRow) == '1' || d2 > 2500) {
            targetCol = curCol;
            targetRow = curRow;
            targetAngle = headingTo(x, y, centreX(curCol), centreY(curRow));
            turnToward(targetAngle);
        } else if (!close(static_cast<float>(headingOf(dirX, dirY)),
                          static_cast<float>(headingTo(x, y, cx, cy)), 30)) {
            state = Idle;
        }
        // The 30-degree check above keeps the target; this stricter 8-degree one drops it and
        // stops.
        if (!targetIsCurrent() &&
            !close(static_cast<float>(headingOf(dirX, dirY)),
                   static_cast<float>(headingTo(x, y, centreX(targetCol), centreY(targetRow))),
                   8)) {
            targetCol = curCol;
            targetRow = curRow;
            state = Idle;
        }
        break;
    }
    default:
        break;
    }

    Tank::update(dt, arena);
    return false;
}

void Mob::fire(const sf::Texture& bulletTexture, std::vector<Bullet>& bullets) {
    if (!(reloadTimer > 3))
        return;
    playBubble();
    reloadTimer = 0;
    bullets.emplace_back(bulletTexture, type, x, y, dirX, dirY);
}

void spawnMobs(const sf::Texture& texture, std::vector<Mob>& mobs, int n) {
    int count = std::min({n, 4, static_cast<int>(mobs.size())});
    for (int i = 0; i < count; ++i) {
        const SpawnPlace& s = kSpawnPlaces[i];
        // Computer tanks are type 0; players are 1 to 4.
        mobs[i].init(texture, s.angle, 0, s.x, s.y, 0, 0);
    }
}
