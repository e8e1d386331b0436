// CPU cost of Ogg streaming: plays a looping generated track for two seconds
// through SDL's dummy audio driver and reports the process CPU time with and
// without the stream (the difference is the streaming thread's share).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "audio.h"
#include "log_capture.h"
#include "ogg_tone.h"
#include "rqDirectSound.h"
#include "rqVorbisSound.h"
#include "temp_dir.h"

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_OggStreamCpu(benchmark::State& state) {
    bool stream = state.range(0) != 0;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    TempDir dir;
    std::string tone = dir / "tone.ogg";
    // Ten seconds of stereo music, so decoding never rests on a short loop.
    std::vector<float> samples;
    for (int i = 0; i < 441000; ++i) {
        float v = 0.4f * float(std::sin(2 * M_PI * (220 + (i / 44100) * 40) * i / 44100.0));
        samples.push_back(v);
        samples.push_back(-v);
    }
    WriteOgg(tone, samples, 2, 44100);
    if (!rqSoundInit(3)) {
        state.SkipWithError("no audio device");
        return;
    }
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        if (stream) {
            rqOggLoad(tone.c_str());
            rqOggPlay(1);
        }
        double c0 = CpuSeconds();
        auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        cpu += CpuSeconds() - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (stream)
            rqOggStop();
    }
    state.counters["cpu_share_of_one_core"] = cpu / wall;
    SoundShutdown();
    testlog::Take();
}

BENCHMARK(BM_OggStreamCpu)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
