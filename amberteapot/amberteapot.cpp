// The roof-running game: configures the engine library, registers the
// game's callbacks and hands control to the engine's loop.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "ravenquill.h"
#include "source/Program.h"
#include "source/Ravenquill.h"

int main(int argc, char** argv) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    amber::SeedRandom(static_cast<uint32_t>(ts.tv_sec * 1000000000LL + ts.tv_nsec));
    rqSetCaption("Amber Teapot");
    rqTextureParams(0, 0, 0);
    rqRegProc(amber::OnEngineInit, amber::OnEngineLoad, nullptr, amber::OnEngineFrame,
              amber::OnEngineQuit);
    const bool fullScreen = !(argc > 1 && std::strcmp(argv[1], "-nofullscreen") == 0);
    rqStart(1024, 768, 0, 0, fullScreen, 1, 1);
    // The engine returns quietly when it gets no window (no display).
    if (!amber::EngineStarted()) {
        std::fputs("Error: the game window could not be opened (see Log.txt)\n", stderr);
        return 1;
    }
    return 0;
}
