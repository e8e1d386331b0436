#include "program.h"

#include <algorithm>

namespace drizzlebox {

namespace {
constexpr double kKeyPollMs = 50;
constexpr int kTuneMs = 100;
const int kTune[] = {300, 1000, 500, 700};
} // namespace

std::optional<std::string> askNames(console::Console& con, int playerCount) {
    std::string names;
    for (int i = 1; i <= playerCount; ++i) {
        con.write("Player " + std::to_string(i) + " name?\n");
        con.flush();
        if (i > 1)
            names += " and ";
        std::string word = con.readWord();
        if (word.empty() && con.inputEnded())
            return std::nullopt;
        names += word;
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
                showScores(-1, "");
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

void RainProgram::showScores(int32_t score, const std::string& name) {
    board.show(*ps_->con, score, name);
    shownScore_ = score;
    shownName_ = name;
    mode = kScores;
}

// The score screen told the player, but it goes with the game: a line for
// each kind of failure stays on the terminal after the end.
void RainProgram::noteSaveFailure() {
    const std::string& failure = board.saveFailure;
    if (failure.empty() ||
        std::find(saveFailures_.begin(), saveFailures_.end(), failure) != saveFailures_.end())
        return;
    saveFailures_.push_back(failure);
    std::string note;
    for (const std::string& f : saveFailures_)
        note += "Error: " + f + "\n";
    ps_->con->setExitNote(note);
}

void RainProgram::repaint() {
    switch (mode) {
    case kTitle:
        title.screen.resetShadow();
        title.redrawNeeded = true;
        break;
    case kGame:
        game.screen.resetShadow();
        game.redrawNeeded = true;
        break;
    case kScores:
        board.show(*ps_->con, shownScore_, shownName_);
        break;
    }
}

bool RainProgram::pass() {
    console::Console& con = *ps_->con;
    if (con.screenLost())
        repaint();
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
        } else if (con.inputEnded()) {
            return false; // nobody can play any more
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
            std::optional<std::string> names = askNames(con, playerCount);
            if (!names)
                return false; // a score without a name is not kept
            board.insert(con, result, *names);
            shownScore_ = result;
            shownName_ = *names;
            noteSaveFailure();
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
