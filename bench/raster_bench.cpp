// Raster operations per second against the per-pixel reference model of
// the tests, side by side in each iteration: full-bitmap fills, spans,
// lines, and whole-frame copies of the display driver. The counters give
// both rates and how many times faster the byte-wise operation is.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "graphics/display/display_driver.h"
#include "graphics/raster/raster.h"
#include "modules/board/board_access.h"
#include "platform/board/simulated_board.h"
#include "tests/graphics/raster/reference_raster.h"

namespace {

using Clock = std::chrono::steady_clock;
using graphics::reference::PixelModel;
using graphics::reference::TestBitmap;

// Times `raster` and `reference` once per iteration; the benchmark's time
// is the raster operation's.
template <typename Raster, typename Reference>
void sideBySide(benchmark::State& state, Raster raster, Reference reference) {
    double rasterSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        raster();
        const auto middle = Clock::now();
        reference();
        const auto end = Clock::now();
        const double seconds = std::chrono::duration<double>(middle - start).count();
        rasterSeconds += seconds;
        referenceSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(seconds);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["ops/s"] = iterations / rasterSeconds;
    state.counters["reference ops/s"] = iterations / referenceSeconds;
    state.counters["times faster"] = referenceSeconds / rasterSeconds;
}

void BM_FullBitmapFill(benchmark::State& state) {
    TestBitmap bitmap(240, 64, 1);
    PixelModel model(*bitmap.record());
    graphics::FillRectangleRecord fill{bitmap.record(), 0, 0, 240, 64, graphics::WriteMode::exclusiveOr, 1};
    sideBySide(
        state, [&] { graphics::rasterCall(fill); benchmark::ClobberMemory(); },
        [&] { model.fill(graphics::WriteMode::exclusiveOr, 0, 0, 240, 64, [](int, int) { return 1; }); });
}
BENCHMARK(BM_FullBitmapFill)->UseManualTime();

void BM_Span(benchmark::State& state) {
    TestBitmap bitmap(240, 64, 1);
    PixelModel model(*bitmap.record());
    graphics::HorizontalLineRecord span{bitmap.record(), 3, 20, graphics::WriteMode::copy, 1, 99};
    sideBySide(
        state, [&] { graphics::rasterCall(span); benchmark::ClobberMemory(); },
        [&] { model.fill(graphics::WriteMode::copy, 3, 20, 100, 1, [](int, int) { return 1; }); });
}
BENCHMARK(BM_Span)->UseManualTime();

// A line's pixels in the model: the same pixels, combined one by one.
std::vector<std::pair<int, int>> pixelsOf(graphics::LineRecord line) {
    TestBitmap empty(240, 64, 1);
    line.bitmap = empty.record();
    line.mode = graphics::WriteMode::copy;
    graphics::rasterCall(line);
    const PixelModel drawn(*empty.record());
    std::vector<std::pair<int, int>> pixels;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 240; ++x) {
            if (drawn.bit(0, x, y)) pixels.emplace_back(x, y);
        }
    }
    return pixels;
}

void BM_Line(benchmark::State& state) {
    TestBitmap bitmap(240, 64, 1);
    PixelModel model(*bitmap.record());
    const auto dy = static_cast<std::int16_t>(state.range(0));
    graphics::LineRecord line{bitmap.record(), 0, 0, graphics::WriteMode::exclusiveOr, 1, 239, dy, 1};
    const auto pixels = pixelsOf(line);
    sideBySide(
        state, [&] { graphics::rasterCall(line); benchmark::ClobberMemory(); },
        [&] {
            for (const auto& [x, y] : pixels) model.draw(graphics::WriteMode::exclusiveOr, x, y, 1);
        });
}
// Shallow (drawn as runs) and between shallow and diagonal (pixel by pixel).
BENCHMARK(BM_Line)->Arg(40)->Arg(63)->UseManualTime();

void BM_WholeFrameCopy(benchmark::State& state) {
    board::SimulatedBoard board;
    modules::AttachBoard(board.bus(), board.core());
    graphics::dispvga4_initDriver(kernel::kWholeModule, kernel::kNoArgument);
    graphics::dispvga4_installDriver(kernel::kWholeModule, kernel::kNoArgument);
    std::vector<std::uint8_t> source(31 * 64);
    std::mt19937 random(1);
    for (std::uint8_t& byte : source) byte = static_cast<std::uint8_t>(random());
    // From bit 3 of a 31-byte row: every frame byte is shifted together.
    graphics::DisplayOutputRequest request{0, 0, 0, 240, 64, {}};
    for (graphics::DisplayPlaneRecord& plane : request.planes) plane.operation = graphics::PlaneOperation::none;
    request.planes[0] = {source.data(), 3, 8, graphics::PlaneOperation::copy};
    std::vector<std::uint8_t> frame(30 * 64);
    sideBySide(
        state, [&] { graphics::dispvga4_outputDriver(0, kernel::argumentOf(&request)); },
        [&] {
            graphics::reference::copyBitsPerPixel(frame.data(), 30, 0, 0, 240, 64, source.data(), 3, 31, false);
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_WholeFrameCopy)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
