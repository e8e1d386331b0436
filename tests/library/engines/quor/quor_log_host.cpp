// Logs through the engine from its loop on a scripted clock, then ends the
// way the first argument says: "return" from main after 40 frames, or in the
// middle of frame 25 "exit" (std::exit(3)) or "fatal" (a fatal error).
// Every frame starts by checking that standard output (a file) already holds
// every line logged before it; a frame that finds less ends the host with
// exit code 2.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DWinApi.h"
#include "Quor.h"
#include "dexception.h"

namespace {

int32_t gNow = 1000;
int32_t Clock() {
    return gNow;
}

const char* gMode = "return";
int gFrame = 0;
long long gLogged = 0; // bytes logged so far

void Log(const std::string& message) {
    gLogged += static_cast<long long>(FormatLogLine(Eng.LastUpdateTime(), "G", message).size() + 1);
    Eng.Log("G", message);
}

// Each frame after the first runs one update: three lines, a long one (past
// any stdio buffer) every tenth step.
void Update(TEngine) {
    struct stat st;
    if (fstat(1, &st) != 0 || st.st_size != gLogged) {
        std::fprintf(stderr, "frame %d found %lld bytes of %lld\n", gFrame,
                     static_cast<long long>(st.st_size), gLogged);
        std::_Exit(2);
    }
    for (int i = 0; i < 3; ++i) {
        std::string message = "step " + std::to_string(gFrame) + " line " + std::to_string(i);
        if (i == 2 && gFrame % 10 == 0)
            message += " " + std::string(6000, char('a' + gFrame % 26));
        Log(message);
        if (gFrame == 25 && i == 1) {
            if (std::strcmp(gMode, "exit") == 0)
                std::exit(3);
            if (std::strcmp(gMode, "fatal") == 0)
                RaiseException("stopped in frame 25");
        }
    }
}

void Render(TEngine engine) {
    Log("frame " + std::to_string(gFrame));
    gNow = engine->LastUpdateTime() + 31; // one update in the next frame

    if (++gFrame == 40)
        engine->StopLoop();
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1)
        gMode = argv[1];
    SetTimerSource(&Clock);
    Eng.InitUpdateFunc(&Update, 30);
    Eng.InitRenderFunc(&Render);
    Eng.StartLoop();
    return 0;
}
