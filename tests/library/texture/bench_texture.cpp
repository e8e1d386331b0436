// Decoder throughput: the flood fill over a 4096x4096 uniform image and a
// 2048x2048 32-bit TGA decoded from memory (uncompressed and run-length).
#include <benchmark/benchmark.h>

#include "formats/dbit.h"
#include "formats/dtga.h"
#include "image_fixtures.h"

namespace {

// Each iteration flood-fills the uniform image from its centre, with the fill colour alternating
// between 1 and 0.
void BM_FloodFill4096(benchmark::State& state) {
    const int n = 4096;
    TTexture2dRgba img(n, n);
    uint32_t color = 1;
    std::fill_n(img.Pixels(), size_t(n) * n, 0u);
    for (auto _ : state) {
        TTexture2dFormatBit::DoColoring(img, n / 2, n / 2, color);
        // Switching the colour leaves the next iteration a whole region of the other colour to
        // repaint.
        color = color == 1 ? 0 : 1;
        benchmark::DoNotOptimize(img.Pixels());
    }
    // Each iteration counts n * n pixels of 4 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * n * n * 4);
}
BENCHMARK(BM_FloodFill4096)->Unit(benchmark::kMillisecond);

Bytes BigTga(bool rle) {
    const int n = 2048;
    // In the 12-byte TGA header, the third byte is the image type: 10 for run-length true colour,
    // 2 for uncompressed.
    Bytes b = {0, 0, uint8_t(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Add16(b, n);
    Add16(b, n);
    // 32 bits per pixel, with 8 alpha bits in the descriptor.
    Append(b, {32, 8});
    for (int y = 0; y < n; ++y) {
        if (rle) {
            // Each row alternates raw and run packets of 128 pixels, 16 packets in all for 2048
            // pixels.
            for (int x = 0; x < n; x += 128) {
                if ((x / 128) % 2) {
                    // A set high bit with count 127 repeats the following single pixel 128 times.
                    b.push_back(0x80 | 127);
                    Append(b, {uint8_t(y), uint8_t(x), 7, 255});
                } else {
                    // Without the high bit, count 127 is followed by 128 literal pixels.
                    b.push_back(127);
                    for (int k = 0; k < 128; ++k)
                        Append(b, {uint8_t(k), uint8_t(y), uint8_t(x), 255});
                }
            }
        } else {
            for (int x = 0; x < n; ++x)
                Append(b, {uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255});
        }
    }
    return b;
}

void BM_DecodeTga2048(benchmark::State& state) {
    const Bytes file = BigTga(state.range(0) != 0);
    TTexture2dFormatTga format;
    for (auto _ : state) {
        // A fresh stream is needed each iteration because loading reads it to the end.
        TBytesStream s(file);
        std::unique_ptr<TTexture2d> image;
        format.Load(&s, image);
        benchmark::DoNotOptimize(image->Data());
    }
    // Decoded bytes per second.
    state.SetBytesProcessed(int64_t(state.iterations()) * 2048 * 2048 * 4);
}
BENCHMARK(BM_DecodeTga2048)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
