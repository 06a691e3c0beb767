// Bar updates per second: a level bar following a changing value and the
// digital scan's 190-column bar with every column changing, each through
// the parameter action's incremental repaint and through a full Draw of the
// same bar, beside a plain fill of the level bar's rectangle, in the same
// run. The report ends with the updates per second and the ratios.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/rate_reporter.h"
#include "graphics/bars/bar.h"
#include "graphics/display/colour.h"
#include "graphics/display/display_driver.h"
#include "graphics/display/sheet.h"
#include "graphics/draw/graphic_context.h"
#include "graphics/graphics_modules.h"
#include "graphics/raster/bitmap.h"
#include "graphics/text/font.h"
#include "graphics/text/image.h"
#include "graphics/text/typograph.h"
#include "graphics/windows/window.h"
#include "kernel/core/error_store.h"
#include "kernel/core/module_registry.h"
#include "kernel/core/translator.h"
#include "kernel/machines/action_list.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "modules/board/board_access.h"
#include "platform/board/simulated_board.h"
#include "platform/byteorder/byte_order.h"
#include "platform/ose/ose_host.h"

namespace {

using namespace graphics;
using kernel::argumentOf;
using kernel::kNoArgument;
using kernel::kWholeModule;

// The first two are bar instances, the next two are screen parameters, used both as keys of
// `values` and in the changes reported to the bars, and the last is the graphic context of the
// plain fill.
constexpr std::int16_t kLevelBar = 5;
constexpr std::int16_t kScanBar = 19;
constexpr std::int16_t kLevel = 22;
constexpr std::int16_t kScanTrace = 85;
constexpr std::int16_t kFillContext = 2;

// The screen parameters the two bars read; actions are accepted and not
// kept: the benchmark calls the bars' action itself.
std::map<std::int16_t, std::vector<std::int16_t>> values{
    {230, {-10, 88, -10}}, {kLevel, {40}}, {17, {0}}, {235, {-120, 250, -120}}, {kScanTrace, std::vector<std::int16_t>(190)}};

// Answers a bar's read from `values`, taking the instance as the parameter number. The element
// index goes straight into the vector, so a parameter has to hold as many elements as the bars ask
// for. The value is copied as two bytes in host order.
kernel::Result getValue(kernel::Instance p, kernel::Argument argument) {
    auto& access = kernel::recordAt<kernel::ParameterReadAccess>(argument);
    const std::int16_t value = values[p][access.element];
    std::memcpy(access.buffer, &value, sizeof value);
    access.attribute = 0;
    return kernel::kHandedBack;
}
kernel::Result acceptAction(kernel::Instance, kernel::Argument) { return kernel::kDone; }
// Method 26 reads a value, while 39 and 40 answer done without recording the action. The highest
// number, 40, needs a table of 41 slots.
constexpr auto kParameterSlots =
    kernel::methodSlots<41>(kernel::translator_error, {{26, getValue}, {39, acceptAction}, {40, acceptAction}});
const kernel::ModuleDescriptor parameterDescriptor =
    kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, kParameterSlots);

// The argument points into the caller's array, which has to stay alive through the call; the
// non-const reference keeps temporaries out.
template <std::size_t N>
kernel::Argument packed(std::array<std::uint8_t, N>& bytes) {
    return argumentOf(bytes.data());
}

kernel::Result installBar(std::int16_t bar) {
    BarControlRequest request{BarOperation::install, 6, 0, {}, 2};
    return bar_control(bar, argumentOf(&request));
}

// Runs the init steps before the install steps, then opens sheet 0, window 0, the fill context and
// at last the two bars. If it returns false, main runs no benchmark.
bool bringUp() {
    registerGraphicsModules();
    kernel::registerModule(1, &parameterDescriptor);
    kernel::returns_init(kWholeModule, kNoArgument);
    for (const kernel::Method step : {dispvga4_initDriver, bitmap_init, colour_init, sheet_init, window_init,
                                      graphic_init, image_init, typograph_init, font_init, bar_init,
                                      dispvga4_installDriver, colour_install, font_install, image_install}) {
        if (kernel::isFailure(step(kWholeModule, kNoArgument))) return false;
    }
    std::array<std::uint8_t, 5> sheet{0, 0, 0, 0, 1};
    std::array<std::uint8_t, 12> window{};
    // The request is a row of big-endian words, the first two left at zero: 240 goes to bytes 4
    // and 5 as 0x00 0xF0, and -6 to bytes 10 and 11 as 0xFF 0xFA.
    for (const auto& [offset, value] : {std::pair{4, 240}, {6, 64}, {8, -2512}, {10, -6}}) {
        byteorder::store_be16(&window[static_cast<std::size_t>(offset)], static_cast<std::uint16_t>(value));
    }
    std::array<std::uint8_t, 7> context{1, 0, 0, 0, 0, 0, 0};
    // The chain stops at the first step that fails. The bars are held to a stricter test: they
    // must answer exactly kDone, where the others need only not fail.
    return !kernel::isFailure(sheet_install(0, packed(sheet))) && !kernel::isFailure(window_install(0, packed(window))) &&
           !kernel::isFailure(window_active(0, kNoArgument)) &&
           !kernel::isFailure(graphic_install(kFillContext, packed(context))) && installBar(kLevelBar) == kernel::kDone &&
           installBar(kScanBar) == kernel::kDone;
}

// Tells the bar that `count` elements from `first` on have changed. The new values must already be
// in `values`, because the change itself carries none of them.
kernel::Result changed(std::int16_t parameter, std::uint16_t first, std::uint16_t count, std::int16_t bar) {
    kernel::ActionChange change{parameter, first, count};
    return bar_parameterAction(bar, argumentOf(&change));
}

// Levels that move the bar's end by 10 to 50 pixels.
constexpr std::array<std::int16_t, 4> kLevels{40, 10, 60, 30};

void LevelBarUpdate(benchmark::State& state) {
    std::size_t next = 0;
    for (auto _ : state) {
        // The first pass writes the 40 that the map starts with; later ones go 10, 60, 30 and back
        // to 40, so neighbouring passes differ.
        values[kLevel][0] = kLevels[next++ % kLevels.size()];
        benchmark::DoNotOptimize(changed(kLevel, 0, 1, kLevelBar));
    }
    state.counters["updates/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(LevelBarUpdate);

void LevelBarDraw(benchmark::State& state) {
    std::size_t next = 0;
    std::uint8_t level = 2;
    for (auto _ : state) {
        values[kLevel][0] = kLevels[next++ % kLevels.size()];
        benchmark::DoNotOptimize(bar_draw(kLevelBar, argumentOf(&level)));
        // Inside the timed loop, so the rate covers bringing the window to the display as well as
        // drawing the bar.
        benchmark::DoNotOptimize(window_update(0, kNoArgument));
    }
    state.counters["updates/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(LevelBarDraw);

// The reference: the level bar's rectangle filled through Graphic, and
// the window updated.
void LevelBarRectangleFill(benchmark::State& state) {
    // A leading byte, then four big-endian words: 100, 40, 99 and 2.
    std::array<std::uint8_t, 9> rectangle{2, 0, 100, 0, 40, 0, 99, 0, 2};
    for (auto _ : state) {
        benchmark::DoNotOptimize(graphic_rectangle(kFillContext, packed(rectangle)));
        benchmark::DoNotOptimize(window_update(0, kNoArgument));
    }
    state.counters["updates/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(LevelBarRectangleFill);

// Every column of the scan trace moves at each update.
void nextTrace(int round) {
    std::vector<std::int16_t>& trace = values[kScanTrace];
    for (std::size_t i = 0; i < trace.size(); ++i) {
        // Values run from -100 to 199. In round 0, columns 0, 1 and 9 get -100, -63 and -67 (333 %
        // 300 is 33); the next round moves a column up by 53 or down by 247, never by zero.
        trace[i] = static_cast<std::int16_t>(-100 + static_cast<int>((i * 37 + static_cast<std::size_t>(round) * 53) % 300));
    }
}

void ScanBarUpdate(benchmark::State& state) {
    int round = 0;
    for (auto _ : state) {
        nextTrace(round++);
        // The count of 190 has to agree with the length given to the trace in `values`, so that
        // the change covers all its columns.
        benchmark::DoNotOptimize(changed(kScanTrace, 0, 190, kScanBar));
    }
    state.counters["updates/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ScanBarUpdate);

void ScanBarDraw(benchmark::State& state) {
    int round = 0;
    std::uint8_t level = 2;
    for (auto _ : state) {
        nextTrace(round++);
        // An exclusive-or bar is drawn afresh over its last picture: take it
        // away first, as a screen that redraws it does.
        benchmark::DoNotOptimize(bar_hide(kScanBar, argumentOf(&level)));
        benchmark::DoNotOptimize(bar_draw(kScanBar, argumentOf(&level)));
        benchmark::DoNotOptimize(window_update(0, kNoArgument));
    }
    state.counters["updates/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ScanBarDraw);

void printUpdateRatios(const RateReporter& reporter) {
    const std::pair<const char*, const char*> pairs[] = {
        {"LevelBarUpdate", "LevelBarDraw"}, {"LevelBarUpdate", "LevelBarRectangleFill"}, {"ScanBarUpdate", "ScanBarDraw"}};
    for (const auto& [a, b] : pairs) {
        // A benchmark left out by a command-line filter has no rate to compare, so its pairs are
        // skipped.
        if (!reporter.ran(a) || !reporter.ran(b)) continue;
        // Above 1 the first of the pair is faster: 3000/s against 1000/s prints 3.00.
        std::printf("%s %.0f/s against %s %.0f/s: %.2f\n", a, reporter.rate(a), b, reporter.rate(b),
                    reporter.rate(a) / reporter.rate(b));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The kernel is constructed but not run: the benchmarks call the graphics methods directly
    // from main.
    ose::host::Kernel kernel({.clock = ose::host::ClockMode::fast});
    board::SimulatedBoard board;
    modules::AttachBoard(board.bus(), board.core());
    if (!bringUp()) {
        std::fprintf(stderr, "bar_update_bench: the bars could not be installed\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RateReporter reporter(printUpdateRatios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
