// Raster operations per second against the per-pixel reference model of
// the tests, side by side in each iteration: full-bitmap fills, spans,
// lines, whole-frame copies of the display driver, and the line engine's
// thin, wide and dashed lines and polygon fills. The counters give
// both rates and how many times faster the byte-wise operation is.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "graphics/display/display_driver.h"
#include "graphics/draw/line_engine.h"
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

// The pixels a drawing sets on an empty bitmap, which the model then
// combines one by one.
template <typename Draw>
std::vector<std::pair<int, int>> pixelsDrawnBy(Draw draw) {
    TestBitmap empty(240, 64, 1);
    draw(empty.record());
    const PixelModel drawn(*empty.record());
    std::vector<std::pair<int, int>> pixels;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 240; ++x) {
            if (drawn.bit(0, x, y)) pixels.emplace_back(x, y);
        }
    }
    return pixels;
}

std::vector<std::pair<int, int>> pixelsOf(graphics::LineRecord line) {
    return pixelsDrawnBy([&](graphics::BitmapRecord* bitmap) {
        line.bitmap = bitmap;
        line.mode = graphics::WriteMode::copy;
        graphics::rasterCall(line);
    });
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

// A context over a bitmap of its own, clipping to the whole bitmap, as the
// line engine meets it.
graphics::GraphicContext contextOver(graphics::BitmapRecord* bitmap, std::uint8_t mode, int lineWidth,
                                     std::uint32_t lineStyle) {
    graphics::GraphicContext context{};
    context.bitmap = bitmap;
    context.clipActive = true;
    context.clip = context.bounds = context.wholeBitmap();
    context.attributes.writeMode = mode;
    context.attributes.fgColour = 1;
    context.attributes.lineWidth = static_cast<std::int16_t>(lineWidth);
    context.attributes.lineStyle = lineStyle;
    return context;
}

// Lines through the line engine, clipped at both ends: thin, wide, dashed
// wide, and a dashed horizontal band.
void BM_EngineLine(benchmark::State& state) {
    struct Kind {
        int width;
        std::uint32_t style;
        graphics::Point a;
        graphics::Point b;
    };
    const Kind kinds[] = {{1, 0xFFFFFFFF, {-20, 3}, {250, 60}},
                          {5, 0xFFFFFFFF, {-20, 3}, {250, 60}},
                          {3, 0xFFF0FFF0, {-20, 3}, {250, 60}},
                          {4, 0xF0F0F0F0, {-20, 30}, {250, 30}}};
    const Kind& kind = kinds[state.range(0)];
    const auto mode = graphics::WriteMode::exclusiveOr;
    const auto pixels = pixelsDrawnBy([&](graphics::BitmapRecord* bitmap) {
        graphics::GraphicContext once = contextOver(bitmap, graphics::WriteMode::copy, kind.width, kind.style);
        graphics::graphic_drawLine(once, kind.a, kind.b);
    });
    TestBitmap bitmap(240, 64, 1);
    PixelModel model(*bitmap.record());
    graphics::GraphicContext context = contextOver(bitmap.record(), mode, kind.width, kind.style);
    sideBySide(
        state, [&] { graphics::graphic_drawLine(context, kind.a, kind.b); benchmark::ClobberMemory(); },
        [&] {
            for (const auto& [x, y] : pixels) model.draw(mode, x, y, 1);
        });
}
BENCHMARK(BM_EngineLine)->ArgName("thin,wide,dashed,band")->DenseRange(0, 3)->UseManualTime();

// A convex octagon filled between its two edge chains.
void BM_PolygonFill(benchmark::State& state) {
    const graphics::Point octagon[] = {{60, 2}, {180, 2}, {230, 20}, {230, 44}, {180, 62}, {60, 62}, {10, 44}, {10, 20}};
    const auto mode = graphics::WriteMode::exclusiveOr;
    const auto pixels = pixelsDrawnBy([&](graphics::BitmapRecord* bitmap) {
        graphics::GraphicContext once = contextOver(bitmap, graphics::WriteMode::copy, 1, 0xFFFFFFFF);
        graphics::graphic_fillPolygon(once, octagon, 8);
    });
    TestBitmap bitmap(240, 64, 1);
    PixelModel model(*bitmap.record());
    graphics::GraphicContext context = contextOver(bitmap.record(), mode, 1, 0xFFFFFFFF);
    sideBySide(
        state, [&] { graphics::graphic_fillPolygon(context, octagon, 8); benchmark::ClobberMemory(); },
        [&] {
            for (const auto& [x, y] : pixels) model.draw(mode, x, y, 1);
        });
}
BENCHMARK(BM_PolygonFill)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
