/*
 * Runs one game. The constructor draws the floor, the players and the status lines into the screen
 * buffer. Each call to tick then moves drops, ages pools, switches stages when due, spawns rows
 * and settles hits, shields and deaths, redrawing only changed cells. Moves from handleKey skip
 * the tick and write their cells straight to the console with setBoth, so the shadow stays in
 * step. The timing and spawn counters live in ProgramState, which the constructor does not reset.
 */
#include "rain_game.h"

#include <algorithm>

namespace drizzlebox {

// Fields in RainStage order: ticks, dropsPerRow, rowsPerSpawn, plusBelow, bigShare, shieldBelow,
// tickMs. The last stage sets plusBelow and shieldBelow to 0, so no '+' or 'T' falls after it.
const RainStage kStages[10] = {
    {100, 1, 2, 45, 5, 50, 170},  {100, 1, 1, 40, 10, 45, 170}, {200, 2, 1, 35, 15, 40, 170},
    {200, 3, 1, 30, 20, 35, 100}, {200, 4, 1, 25, 20, 30, 100}, {200, 4, 1, 20, 25, 25, 100},
    {200, 4, 1, 15, 30, 18, 100}, {200, 4, 1, 10, 30, 12, 100}, {200, 4, 1, 5, 30, 6, 100},
    {200, 4, 1, 0, 30, 0, 100},
};

namespace {
constexpr int kBeepMs = 20;
constexpr int kMaxLives = 9;
constexpr int kShieldTicks = 50;
constexpr int kHitShield = 10;
constexpr int kPoolTicks = 50;

// Only right for 0 to 9: lives are capped at kMaxLives so they fit one cell, and the shield is
// split into tens and ones before drawing.
char digit(int v) {
    return char('0' + v);
}
} // namespace

// Player two starts at column 21, player one at the RainPlayer default. Each status block starts
// 12 columns further right, with lives at x+7 on row 16 and shield digits at x+7 and x+8 on row
// 17, the two blanks after "Shield:".
RainGame::RainGame(ProgramState& ps, int playerCount)
    : redrawNeeded(true), score(0), dropsPerRow(1), rowsPerSpawn(4), plusBelow(50), bigShare(0),
      shieldBelow(55), tickMs(170), stages(std::begin(kStages), std::end(kStages)), pools{},
      ps_(&ps) {
    drops.reserve(64);
    players.resize(size_t(playerCount));
    if (playerCount > 1)
        players[1].column = 21;
    screen.lineEnds();
    for (int c = 0; c < kBoardWidth; ++c)
        screen.set(c, kFloorRow, '-', kDarkGreen);
    for (size_t p = 0; p < players.size(); ++p) {
        screen.set(players[p].column, kPlayerRow, playerGlyph(p), kYellow);
        int x = 12 * int(p);
        screen.text(x, 15, "Player ", kWhite);
        screen.set(x + 7, 15, digit(int(p) + 1), kWhite);
        screen.set(x + 8, 15, ':', kWhite);
        screen.text(x, 16, "Lives: ", kWhite);
        screen.set(x + 7, 16, digit(players[p].lives), kWhite);
        screen.text(x, 17, "Shield:  ", kWhite);
    }
}

void RainGame::handleKey(int key) {
    int player, step;
    switch (key) {
    case 'z':
        player = 0, step = -1;
        break;
    case 'x':
        player = 0, step = 1;
        break;
    case ',':
        player = 1, step = -1;
        break;
    case '.':
        player = 1, step = 1;
        break;
    default:
        return;
    }
    // A second-player key in a one-player game, or a key for a dead player, does nothing; limit is
    // the edge the step heads for, 0 or 25.
    if (size_t(player) >= players.size() || players[size_t(player)].lives <= 0)
        return;
    movePlayer(player, step, step < 0 ? 0 : kBoardWidth - 1);
}

void RainGame::beeps(int a, int b, int c) {
    ps_->con->beep(a, kBeepMs);
    ps_->con->beep(b, kBeepMs);
    ps_->con->beep(c, kBeepMs);
}

void RainGame::movePlayer(int player, int step, int limit) {
    RainPlayer& p = players[size_t(player)];
    if (p.column == limit)
        return;
    console::Console& con = *ps_->con;
    // The old cell is blanked in both picture and shadow and written at once, so the next redraw
    // sees no change there; drawPlayers puts back a partner left on it.
    screen.setBoth(p.column, kPlayerRow, 0, kBlankAttr);
    writeCell(con, screen, p.column, kPlayerRow);
    p.column += step;
    // Only a move checks pools, so stepping onto one costs a life but standing in one does not.
    if (pools[p.column] > 0 && p.shield == 0) {
        p.lives = std::max(p.lives - 1, 0);
        p.hit = true;
        con.beep(300, kBeepMs);
        con.beep(400, kBeepMs);
    }
    drawPlayers();
    parkCursor(con);
    con.flush();
}

// Writes the players' cells straight to the console, keeping buffer and shadow equal.
void RainGame::drawPlayers() {
    console::Console& con = *ps_->con;
    auto draw = [&](int column, char glyph) {
        screen.setBoth(column, kPlayerRow, glyph, kYellow);
        writeCell(con, screen, column, kPlayerRow);
    };
    if (players.size() == 1) {
        if (players[0].column >= 0)
            draw(players[0].column, 'H');
        return;
    }
    const RainPlayer &a = players[0], &b = players[1];
    if (a.column == b.column) {
        if (a.column >= 0)
            draw(a.column, 'W');
        return;
    }
    // Players on separate cells are drawn leftmost first, each only while it has lives and a
    // column.
    size_t first = a.column <= b.column ? 0 : 1;
    for (size_t i : {first, 1 - first}) {
        const RainPlayer& p = players[i];
        if (p.lives > 0 && p.column >= 0)
            draw(p.column, playerGlyph(i));
    }
}

int RainGame::tick(double elapsedMs) {
    // At most one game tick runs per call and the rest carries over: with tickMs 170, 400 ms
    // leaves 230, and a following 50 ms call makes 280, ticks again and leaves 110.
    ps_->tickAccumulator += elapsedMs;
    if (ps_->tickAccumulator >= tickMs) {
        ++score;
        // Drops land (hits included) before updatePlayers turns a hit into a shield this same
        // tick, and before spawnRow adds a row at row 0 that must not move yet.
        moveDrops();
        updatePools();
        redrawNeeded = true;
        ps_->tickAccumulator -= tickMs;
        // The head stage counts down in this copy of kStages; at zero its values take over and the
        // next stage starts counting. A new tickMs applies from the next comparison.
        if (!stages.empty() && --stages.front().ticks == 0) {
            const RainStage& s = stages.front();
            dropsPerRow = s.dropsPerRow;
            rowsPerSpawn = s.rowsPerSpawn;
            plusBelow = s.plusBelow;
            bigShare = s.bigShare;
            shieldBelow = s.shieldBelow;
            tickMs = s.tickMs;
            stages.erase(stages.begin());
        }
        if (++ps_->spawnCounter >= rowsPerSpawn) {
            spawnRow();
            ps_->spawnCounter = 0;
        }
        // When nobody lives the score is returned without a last redraw.
        if (updatePlayers())
            return score;
    }
    if (redrawNeeded) {
        redraw();
        redrawNeeded = false;
    }
    return -1;
}

void RainGame::spawnRow() {
    // Column j is taken with chance remaining/(26-j), so exactly dropsPerRow distinct columns get
    // drops while dropsPerRow is at most 26: with one drop, column 0 is taken 1 time in 26 and
    // column 25 surely if none was taken before.
    unsigned remaining = unsigned(dropsPerRow);
    for (int j = 0; j < kBoardWidth; ++j) {
        if (unsigned(ps_->rand() % (kBoardWidth - j)) >= remaining)
            continue;
        --remaining;
        // r in 0..999 picks the kind: with the first stage's 45, 50 and 5, r 0-44 gives '+', 45-49
        // 'T', 995-999 'O' and the rest '|'.
        int r = ps_->rand() % 1000;
        RainDrop d{j, 0, '|', kGreen};
        if (r < plusBelow)
            d.glyph = '+', d.attr = kRed;
        else if (r < shieldBelow)
            d.glyph = 'T', d.attr = kCyan;
        else if (r >= 1000 - bigShare)
            d.glyph = 'O';
        drops.push_back(d);
        screen.set(j, 0, d.glyph, d.attr);
    }
}

void RainGame::hitBy(RainPlayer& p, char glyph) {
    // A 'T' sets the shield to 50 whatever was left; any shield stops the life lost to '|' or 'O'.
    switch (glyph) {
    case '+':
        p.lives = std::min(p.lives + 1, kMaxLives);
        beeps(1000, 1100, 1200);
        break;
    case 'T':
        p.shield = kShieldTicks;
        beeps(1000, 800, 1000);
        break;
    default:
        if (p.shield != 0)
            break;
        // A player already out of lives (a pool between ticks) stays at zero.
        p.lives = std::max(p.lives - 1, 0);
        p.hit = true;
        beeps(500, 400, 300);
        break;
    }
}

// Drops are compacted in place, keeping order. Oldest first means lowest first, so clearing a
// drop's old cell never wipes a younger drop already drawn there.
void RainGame::moveDrops() {
    size_t kept = 0;
    for (size_t i = 0; i < drops.size(); ++i) {
        RainDrop d = drops[i];
        screen.set(d.column, d.row, 0, kBlankAttr);
        ++d.row;
        // A drop reaching the player row is used up and never drawn there, so player glyphs stay;
        // an 'O' also leaves a pool. Removed players sit at column -1 and match no drop.
        if (d.row == kPlayerRow) {
            if (d.glyph == 'O')
                pools[d.column] = kPoolTicks;
            for (RainPlayer& p : players)
                if (p.column == d.column)
                    hitBy(p, d.glyph);
            continue;
        }
        screen.set(d.column, d.row, d.glyph, d.attr);
        drops[kept++] = d;
    }
    drops.resize(kept);
}

void RainGame::updatePools() {
    for (int c = 0; c < kBoardWidth; ++c) {
        if (pools[c] <= 0)
            continue;
        // A new pool is aged in the tick it is made, so 50 shows '~' for 49 ticks and the 50th
        // puts the floor back.
        if (--pools[c] > 0)
            screen.set(c, kFloorRow, '~', kGreen);
        else
            screen.set(c, kFloorRow, '-', kDarkGreen);
    }
}

bool RainGame::updatePlayers() {
    bool anyAlive = false;
    for (size_t i = 0; i < players.size(); ++i) {
        RainPlayer& p = players[i];
        int x = 12 * int(i);
        // A hit grants at least 10 shield ticks without shortening a longer 'T' shield; the
        // decrement below shows 10 as 09 at once.
        if (p.hit) {
            p.shield = std::max(p.shield, int32_t(kHitShield));
            p.hit = false;
        }
        if (p.shield > 0) {
            if (--p.shield == 0) {
                screen.set(x + 7, 17, 0, kWhite);
                screen.set(x + 8, 17, 0, kWhite);
            } else {
                screen.set(x + 7, 17, digit(p.shield / 10), kWhite);
                screen.set(x + 8, 17, digit(p.shield % 10), kWhite);
            }
        }
        if (p.lives > 0) {
            anyAlive = true;
        } else if (p.column >= 0) {
            int column = p.column;
            p.column = -1;
            screen.set(column, kPlayerRow, 0, kBlankAttr);
            // A partner on the same cell ("W") must not vanish with the dead player.
            for (size_t k = 0; k < players.size(); ++k)
                if (k != i && players[k].column == column && players[k].lives > 0)
                    screen.set(column, kPlayerRow, playerGlyph(k), kYellow);
        }
        screen.set(x + 7, 16, digit(p.lives), kWhite);
    }
    return !anyAlive;
}

void RainGame::redraw() {
    redrawCells(screen, *ps_->con);
}

} // namespace drizzlebox
