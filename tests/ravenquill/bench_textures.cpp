// Texture decode speed: the engine's PNG and JPEG readers against bare
// libpng / libjpeg decoding the same bytes, PNG both plain and interlaced.
// Throughput in bytes of pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "image_fixtures.h"
#include "rqTextures.h"

namespace {

// The sides give 1024 × 1024 × 3 = 3,145,728 bytes of pixels per decode, the figure every
// benchmark here reports through SetBytesProcessed.
constexpr int kW = 1024, kH = 1024;

// Each RGB channel is a different function of x and y, wrapped to a byte by the cast. For x = 300
// and y = 5: red is 300 ^ 5 = 297, which becomes 41; green is 305, which becomes 49; blue is 2100
// >> 2 = 525, which becomes 13.
std::vector<uint8_t> Pixels() {
    std::vector<uint8_t> px(size_t{kW} * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Widening y to size_t before the multiply keeps the whole offset in size_t.
            uint8_t* p = &px[(size_t{static_cast<size_t>(y)} * kW + x) * 3];
            p[0] = static_cast<uint8_t>(x ^ y);
            p[1] = static_cast<uint8_t>(x + y);
            p[2] = static_cast<uint8_t>((x * 7) >> 2);
        }
    return px;
}

// The function-local static encodes the file once, on first use. The engine and bare benchmarks
// therefore decode the very same bytes, and since the benchmarks fetch it before their loops, the
// encoding stays out of the timed part.
const std::vector<uint8_t>& PngFile() {
    static const std::vector<uint8_t> f = fixtures::Png(kW, kH, PNG_COLOR_TYPE_RGB, Pixels());
    return f;
}

// These are the same pixels at 8 bits per sample, stored with Adam7 interlacing, so both readers
// must run the seven passes.
const std::vector<uint8_t>& InterlacedPngFile() {
    static const std::vector<uint8_t> f =
        fixtures::Png(kW, kH, PNG_COLOR_TYPE_RGB, Pixels(), 8, PNG_INTERLACE_ADAM7);
    return f;
}

const std::vector<uint8_t>& JpegFile() {
    static const std::vector<uint8_t> f = fixtures::Jpeg(kW, kH, 3, Pixels(), 90);
    return f;
}

// A fresh Image each iteration makes every decode start empty. DoNotOptimize on the result keeps
// the call from being dropped. Throughput counts decoded pixel bytes, not file bytes, so PNG and
// JPEG figures compare.
void EnginePng(benchmark::State& state, const std::vector<uint8_t>& f) {
    for (auto _ : state) {
        rq::Image img;
        benchmark::DoNotOptimize(rq::DecodePng(f.data(), f.size(), "bench.png", img));
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 3);
}

// This is the cursor the libpng read callback advances: pos moves forward by each request,
// starting at the file's first byte.
struct MemReader {
    const uint8_t* data;
    size_t pos;
};

void BM_EnginePng(benchmark::State& state) {
    EnginePng(state, PngFile());
}

void BM_EnginePngInterlaced(benchmark::State& state) {
    EnginePng(state, InterlacedPngFile());
}

// libpng's own image reader with no engine code around it.
void BarePng(benchmark::State& state, const std::vector<uint8_t>& f) {
    // The output buffer and its row pointers are built once, outside the timed loop, so only
    // library setup and decoding are measured. Each row pointer points into out.
    std::vector<uint8_t> out(size_t{kW} * kH * 3);
    std::vector<png_bytep> rows(kH);
    for (int y = 0; y < kH; ++y)
        rows[y] = out.data() + size_t{static_cast<size_t>(y)} * kW * 3;
    for (auto _ : state) {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        MemReader src{f.data(), 0};
        // A capture-less lambda converts to the plain function pointer libpng wants, and its
        // cursor is reached again through png_get_io_ptr.
        png_set_read_fn(png, &src, [](png_structp p, png_bytep d, png_size_t n) {
            auto* r = static_cast<MemReader*>(png_get_io_ptr(p));
            std::memcpy(d, r->data + r->pos, n);
            r->pos += n;
        });
        png_read_info(png, info);
        png_set_bgr(png);
        // With interlace handling on, png_read_image runs every Adam7 pass itself and leaves full
        // rows. For the plain file it is a single pass.
        png_set_interlace_handling(png);
        // This has to come after the transform requests so libpng recomputes the row layout with
        // them in effect.
        png_read_update_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 3);
}

void BM_BarePng(benchmark::State& state) {
    BarePng(state, PngFile());
}

void BM_BarePngInterlaced(benchmark::State& state) {
    BarePng(state, InterlacedPngFile());
}

void BM_EngineJpeg(benchmark::State& state) {
    const auto& f = JpegFile();
    for (auto _ : state) {
        rq::Image img;
        benchmark::DoNotOptimize(rq::DecodeJpeg(f.data(), f.size(), img));
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 3);
}

void BM_BareJpeg(benchmark::State& state) {
    const auto& f = JpegFile();
    std::vector<uint8_t> out(size_t{kW} * kH * 3);
    for (auto _ : state) {
        // The error manager must be installed before jpeg_create_decompress, and both structs are
        // rebuilt each iteration like the PNG ones.
        jpeg_decompress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_decompress(&c);
        jpeg_mem_src(&c, f.data(), f.size());
        jpeg_read_header(&c, TRUE);
        jpeg_start_decompress(&c);
        // jpeg_read_scanlines advances output_scanline, so each call writes the next row; the
        // offset uses kW because the fixture has exactly that width.
        while (c.output_scanline < c.output_height) {
            JSAMPROW row = out.data() + size_t{c.output_scanline} * kW * 3;
            jpeg_read_scanlines(&c, &row, 1);
        }
        jpeg_finish_decompress(&c);
        jpeg_destroy_decompress(&c);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 3);
}

// The registrations put each engine benchmark beside its bare counterpart in the output.
BENCHMARK(BM_EnginePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePngInterlaced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePngInterlaced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareJpeg)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
