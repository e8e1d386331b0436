#include "program.h"

namespace drizzlebox {

namespace {
constexpr double kKeyPollMs = 50;
constexpr int kTuneMs = 100;
const int kTune[] = {300, 1000, 500, 700};
} // namespace

std::string askNames(console::Console& con, int playerCount) {
    std::string names;
    for (int i = 1; i <= playerCount; ++i) {
        con.write("Player " + std::to_string(i) + " name?\n");
        con.flush();
        if (i > 1)
            names += " and ";
        names += con.readWord();
    }
    return names;
}

RainProgram::RainProgram(ProgramState& ps, std::function<uint64_t()> clockMs,
                         std::function<void()> onNewGame)
    : game(ps, 1), title(ps), ps_(&ps), clock_(std::move(clockMs)),
      onNewGame_(std::move(onNewGame)) {}

void RainProgram::start() {
    board.load();
    last_ = clock_();
    keyAccumulator = 0;
    mode = kTitle;
}

// Acts on one key; false when it ends the program.
bool RainProgram::takeKey(int key) {
    console::Console& con = *ps_->con;
    switch (mode) {
    case kTitle:
        if (key == 'z') {
            title.selection = (title.selection + 1) % kMenuItems;
            title.redrawNeeded = true; // the marker follows at the next rain step
        } else if (key == 'x') {
            if (title.selection < 2) {
                playerCount = title.selection + 1;
                if (onNewGame_)
                    onNewGame_();
                game = RainGame(*ps_, playerCount);
                con.clear();
                mode = kGame;
            } else if (title.selection == 2) {
                board.show(con, -1, "");
                mode = kScores;
            } else {
                return false;
            }
        }
        break;
    case kGame:
        game.handleKey(key);
        break;
    }
    return true;
}

bool RainProgram::pass() {
    console::Console& con = *ps_->con;
    uint64_t now = clock_();
    double elapsed = double(now - last_);
    last_ = now;
    keyAccumulator += elapsed;
    if (keyAccumulator >= kKeyPollMs) {
        if (con.kbhit()) {
            int key = con.getch();
            if (mode == kScores) {
                con.clear();
                mode = kTitle;
                title.redrawNeeded = true;
                title.screen.resetShadow();
                return true; // the key wait goes on as it is
            }
            if (!takeKey(key))
                return false;
        }
        keyAccumulator = 0;
    }
    if (mode == kTitle) {
        title.tick(elapsed);
    } else if (mode == kGame) {
        int result = game.tick(elapsed);
        if (result != -1) {
            for (int round = 0; round < 3; ++round)
                for (int f : kTune)
                    con.beep(f, kTuneMs);
            con.clear();
            mode = kScores;
            con.setColor(kYellow);
            // Keys pressed while dying must not end up in the name unseen.
            con.discardInput();
            std::string names = askNames(con, playerCount);
            board.insert(con, result, names);
        }
    }
    return true;
}

int RainProgram::run() {
    start();
    while (pass())
        console::sleepMs(1); // the clock paces everything; this only spares the CPU
    return 0;
}

} // namespace drizzlebox
