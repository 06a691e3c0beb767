// Frame composition rate: updates per second of a shown full-screen window
// through window_update, the sheet and the display driver, against a full
// recomposition of the frame pixel by pixel sent as one output request (the
// way the sheet worked before it kept visible regions), side by side in
// each iteration: a small rectangle drawn and brought to the display, and
// the whole window cleared and brought to the display.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "graphics/display/colour.h"
#include "graphics/display/display_driver.h"
#include "graphics/display/sheet.h"
#include "graphics/draw/graphic_context.h"
#include "graphics/graphics_modules.h"
#include "graphics/raster/bitmap.h"
#include "graphics/raster/raster.h"
#include "graphics/windows/window.h"
#include "kernel/core/error_store.h"
#include "modules/board/board_access.h"
#include "platform/board/simulated_board.h"
#include "platform/byteorder/byte_order.h"
#include "platform/ose/ose_host.h"

namespace {

using Clock = std::chrono::steady_clock;
using kernel::kNoArgument;
using kernel::kWholeModule;

template <std::size_t N>
struct Packed {
    std::array<std::uint8_t, N> bytes{};
    std::size_t used = 0;

    Packed& i16(int value) {
        byteorder::store_be16(&bytes[used], static_cast<std::uint16_t>(value));
        used += 2;
        return *this;
    }
    Packed& u8(int value) {
        bytes[used++] = static_cast<std::uint8_t>(value);
        return *this;
    }
    kernel::Argument argument() { return kernel::argumentOf(bytes.data()); }
};

// The graphics modules as the start-up leaves them, with window 0 shown
// and graphic context 2 open on it.
class Display {
public:
    Display() {
        modules::AttachBoard(board_.bus(), board_.core());
        graphics::registerGraphicsModules();
        kernel::returns_init(kWholeModule, kNoArgument);
        for (const kernel::Method step : {graphics::dispvga4_initDriver, graphics::bitmap_init, graphics::colour_init,
                                          graphics::sheet_init, graphics::window_init, graphics::graphic_init,
                                          graphics::dispvga4_installDriver, graphics::colour_install}) {
            step(kWholeModule, kNoArgument);
        }
        graphics::sheet_install(0, Packed<5>{}.i16(0).i16(0).u8(1).argument());
        graphics::sheet_updateColours(0, kNoArgument);
        graphics::sheet_updateBgColour(0, kNoArgument);
        graphics::window_install(0, Packed<12>{}.i16(0).i16(0).i16(240).i16(64).i16(-2512).i16(-6).argument());
        graphics::window_active(0, kNoArgument);
        graphics::graphic_install(2, Packed<7>{}.u8(1).i16(0).i16(0).i16(0).argument());
        graphics::WindowMapInfo map{};
        graphics::window_getMapNo(0, map);
        graphics::BitmapHandleRecord handle{};
        graphics::bitmap_getHandle(map.bitmap, kernel::argumentOf(&handle));
        bitmap_ = handle.record;
    }

    // The whole frame from window 0's pixels, as one copy request.
    void recompose() {
        composition_.fill(0);
        graphics::GetPixelRecord pixel{bitmap_, 0, 0, 0};
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 240; ++x) {
                pixel.x = static_cast<std::int16_t>(x);
                pixel.y = static_cast<std::int16_t>(y);
                graphics::rasterCall(pixel);
                if ((pixel.colour & 1) != 0) {
                    composition_[static_cast<std::size_t>(y * 30 + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
                }
            }
        }
        const graphics::DisplayPlaneRecord zeros{nullptr, 0, 0, graphics::PlaneOperation::fillZeros};
        graphics::DisplayOutputRequest request{
            0, 0, 0, 240, 64, {{{composition_.data(), 0, 0, graphics::PlaneOperation::copy}, zeros, zeros, zeros}}};
        graphics::dispvga4_outputDriver(0, kernel::argumentOf(&request));
        // What the drawing recorded is done with, as after an update.
        bitmap_->lastModified = -1;
    }

private:
    ose::host::Kernel kernel_{{.clock = ose::host::ClockMode::fast}};
    board::SimulatedBoard board_;
    graphics::BitmapRecord* bitmap_ = nullptr;
    std::array<std::uint8_t, 30 * 64> composition_{};
};

template <typename Draw>
void sideBySide(benchmark::State& state, Draw draw) {
    Display display;
    double updateSeconds = 0;
    double recomposeSeconds = 0;
    int step = 0;
    for (auto _ : state) {
        draw(step++);
        const auto start = Clock::now();
        graphics::window_update(0, kNoArgument);
        const auto middle = Clock::now();
        draw(step++);
        const auto before = Clock::now();
        display.recompose();
        const auto end = Clock::now();
        const double seconds = std::chrono::duration<double>(middle - start).count();
        updateSeconds += seconds;
        recomposeSeconds += std::chrono::duration<double>(end - before).count();
        state.SetIterationTime(seconds);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["updates/s"] = iterations / updateSeconds;
    state.counters["recompositions/s"] = iterations / recomposeSeconds;
    state.counters["times faster"] = recomposeSeconds / updateSeconds;
}

void BM_SmallRectangleUpdate(benchmark::State& state) {
    sideBySide(state, [](int step) {
        graphics::graphic_setFgColour(2, Packed<1>{}.u8(step & 1).argument());
        graphics::graphic_rectangle(2, Packed<9>{}.u8(2).i16(8 * (step % 29)).i16(4 * (step % 14)).i16(8).i16(8).argument());
    });
}
BENCHMARK(BM_SmallRectangleUpdate)->UseManualTime();

void BM_WholeWindowUpdate(benchmark::State& state) {
    sideBySide(state, [](int step) {
        graphics::graphic_setBgColour(2, Packed<1>{}.u8(step & 1).argument());
        graphics::graphic_clear(2, kNoArgument);
    });
}
BENCHMARK(BM_WholeWindowUpdate)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
