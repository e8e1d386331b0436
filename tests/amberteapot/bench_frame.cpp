// Counted run of the game's frame cost: the game itself, bound to
// libravenquill.so, kept playing (a new run after every death) with the
// particle pool busy. Each game frame (the frame callback: update, world,
// particles, GUI) is timed in CPU time of the engine thread; the swap and
// the GL driver's own threads are outside it.
//
//   amberteapot_frame_bench [STAGE_DIR] [FRAMES]
// Run it on a display (xvfb-run) pinned to one core (taskset -c N).
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "GameStage.h"
#include "Particles.h"
#include "Program.h"
#include "StageController.h"
#include "ravenquill.h"

namespace {

int g_frames = 3000;
int g_seen = 0;
std::vector<double> g_costs; // ms

double ThreadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void Load() {
    amber::OnEngineLoad();
    amber::SwitchStage(amber::StageGame); // past the splash at once
}

void Frame() {
    using namespace amber;
    if (CurrentStage() == StageGame && StageGame->Mode != ModePlaying)
        StageGame->SetMode(ModePlaying);
    if (StageGame->Mode == ModePlaying && g_seen % 3 == 0)
        ParticleManager->Emit("blood", {RandomFloat(0, ScreenWidth), RandomFloat(0, ScreenHeight)});
    const double start = ThreadMs();
    OnEngineFrame();
    const double cost = ThreadMs() - start;
    if (++g_seen > 300)
        g_costs.push_back(cost); // after the fades and the first loads
    if (int(g_costs.size()) >= g_frames)
        rqStop();
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char** argv) {
    const char* stage = argc > 1 ? argv[1] : ".";
    if (argc > 2)
        g_frames = std::max(1, std::atoi(argv[2]));
    if (chdir(stage) != 0) {
        std::perror(stage);
        return 1;
    }
    amber::SeedRandom(1);
    rqSetCaption("Amber Teapot");
    rqTextureParams(0, 0, 0);
    rqRegProc(amber::OnEngineInit, Load, nullptr, Frame, amber::OnEngineQuit);
    rqStart(1024, 768, 0, 0, 0, 0, 0);
    if (g_costs.empty()) {
        std::fprintf(stderr, "no frames measured (no display?)\n");
        return 1;
    }
    std::printf("frames %zu  game frame CPU ms: min %.3f  median %.3f  p90 %.3f  p99 %.3f  max "
                "%.3f\n",
                g_costs.size(), Percentile(g_costs, 0), Percentile(g_costs, 0.5),
                Percentile(g_costs, 0.9), Percentile(g_costs, 0.99), Percentile(g_costs, 1.0));
    return 0;
}
