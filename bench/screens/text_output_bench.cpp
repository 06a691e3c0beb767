// Screen texts laid out and drawn per second (Typograph - textOut on a
// clipping context: the layout, then Graphic - TextOut) over a mix of the
// 887 screen texts in several views, beside the same texts only laid out
// and measured (Typograph - queryTextExtent) in the same run. The report
// ends with texts per second of each and the share that drawing leaves.

#include <benchmark/benchmark.h>

#include <cstdio>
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
#include "input/input_modules.h"
#include "input/text/text.h"
#include "input/views/numview.h"
#include "input/views/textview.h"
#include "kernel/core/error_store.h"
#include "modules/board/board_access.h"
#include "paramdb/units/unit.h"
#include "platform/board/simulated_board.h"
#include "platform/byteorder/byte_order.h"
#include "platform/ose/ose_host.h"

namespace {

using namespace graphics;
using kernel::argumentOf;
using kernel::kNoArgument;
using kernel::kWholeModule;

constexpr std::int16_t kContext = 2;
// Each text is tried in each of these views, so a text can enter the mix up to five times.
constexpr std::array<std::int16_t, 5> kViews{0, 1, 2, 4, 8};

struct Item {
    std::int16_t text;
    std::int16_t view;
};
// Filled once by makeMix before the benchmarks run. Both loops index it modulo its size, so it
// must not be empty; main checks that.
std::vector<Item> mix;

// Passes the address of the bytes, so the array must live until the method it is handed to has
// returned.
template <std::size_t N>
kernel::Argument packed(std::array<std::uint8_t, N>& bytes) {
    return argumentOf(bytes.data());
}

// Brings the modules up in stages: registration first, then the init steps, then the installs and
// stored defaults. The first step that fails ends it with false, and main then gives up.
bool bringUp() {
    registerGraphicsModules();
    input::registerInputModules();
    kernel::registerModule(paramdb::kUnitModule, &paramdb::unitDescriptor);
    kernel::returns_init(kWholeModule, kNoArgument);
    for (const kernel::Method step :
         {dispvga4_initDriver, bitmap_init, colour_init, sheet_init, window_init, graphic_init, image_init,
          typograph_init, font_init, bar_init, input::text_init, input::textview_init, input::numview_init,
          paramdb::unit_init, dispvga4_installDriver, colour_install, font_install, image_install,
          input::text_install, paramdb::unit_install, input::numview_install, input::numview_loadString,
          input::textview_install, typograph_loadDefaults}) {
        if (kernel::isFailure(step(kWholeModule, kNoArgument))) return false;
    }
    std::array<std::uint8_t, 5> sheet{0, 0, 0, 0, 1};
    std::array<std::uint8_t, 12> window{};
    // Four 16-bit big-endian values at byte offsets 4 to 11; the first four bytes stay 0. The cast
    // wraps negative values to two's complement, so -6 is stored as FF FA and -2512 as F6 30.
    for (const auto& [offset, value] : {std::pair{4, 240}, {6, 64}, {8, -2512}, {10, -6}}) {
        byteorder::store_be16(&window[static_cast<std::size_t>(offset)], static_cast<std::uint16_t>(value));
    }
    std::array<std::uint8_t, 7> context{1, 0, 0, 0, 0, 0, 0};
    std::array<std::uint8_t, 9> clip{1, 0, 0, 0, 0, 0, 240, 0, 64};
    // The order matters: && stops at the first failure, and the clipping rectangle is set on a
    // context that the call before it installs. The clip bytes hold the same 240 and 64 as the
    // window.
    return !kernel::isFailure(sheet_install(0, packed(sheet))) && !kernel::isFailure(window_install(0, packed(window))) &&
           !kernel::isFailure(graphic_install(kContext, packed(context))) &&
           !kernel::isFailure(graphic_setClippingRect(kContext, packed(clip)));
}

// Drawing and measuring share this source, so the two rates differ by the work done on a text and
// not by what is asked for.
TextSource sourceOf(const Item& item) {
    return TextSource{kContext, TextOutFlag::view | TextOutFlag::textNumber | TextOutFlag::position, nullptr,
                      item.text, item.view, -1, nullptr, 120, 30, 0};
}

// The request is built anew for each call, within the timed loop, as the query is in measure.
kernel::Result draw(const Item& item) {
    TextOutRequest request{sourceOf(item), 0, 0, {}};
    return typograph_textOut(kWholeModule, argumentOf(&request));
}

kernel::Result measure(const Item& item) {
    TextExtentQuery query{sourceOf(item), {0, 0, 240, 64}, {}, 0, 0, 0, 0, 0, 0};
    return typograph_queryTextExtent(kWholeModule, argumentOf(&query));
}

// The texts that lay out in each view (a few need parameters that only the
// running firmware has).
void makeMix() {
    // Tries 887 x 5 = 4435 pairs by really drawing them, before any timing starts. Pairs that fail
    // are dropped here, so the timed loops don't spend their time on early error returns.
    for (std::int16_t text = 0; text < 887; ++text) {
        for (const std::int16_t view : kViews) {
            const Item item{text, view};
            if (!kernel::isFailure(draw(item))) mix.push_back(item);
        }
    }
}

void LayOutAndDraw(benchmark::State& state) {
    // The library may call this function several times with different iteration counts; each call
    // starts again at the first item, so a short run covers just the front of the mix.
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(draw(mix[next]));
        // Wraps round at the end: with three items the index goes 0, 1, 2, 0.
        next = (next + 1) % mix.size();
    }
    // kIsRate divides the count by the measured time: 1000 iterations in 0.5 s are reported as
    // 2000 texts/s.
    state.counters["texts/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(LayOutAndDraw);

// Walks the mix in the same order as LayOutAndDraw, which makes the two rates comparable.
void LayOutOnly(benchmark::State& state) {
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(measure(mix[next]));
        next = (next + 1) % mix.size();
    }
    state.counters["texts/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(LayOutOnly);

void printDrawingShare(const RateReporter& reporter) {
    // A benchmark filter on the command line can leave either one out, and then there is no ratio
    // to print.
    if (!reporter.ran("LayOutAndDraw") || !reporter.ran("LayOutOnly")) return;
    const double drawn = reporter.rate("LayOutAndDraw");
    const double laidOut = reporter.rate("LayOutOnly");
    // The last figure is the drawn rate over the laid-out rate: 6000 against 10000 texts/s prints
    // 0.60.
    std::printf("%zu texts in the mix; laid out and drawn %.0f texts/s, laid out only %.0f texts/s: %.2f\n",
                mix.size(), drawn, laidOut, drawn / laidOut);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the arguments it knows; whatever is left over ends the program.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The kernel and the board are locals of main, so they outlive the bring-up and all the timed
    // calls.
    ose::host::Kernel kernel({.clock = ose::host::ClockMode::fast});
    board::SimulatedBoard board;
    modules::AttachBoard(board.bus(), board.core());
    if (!bringUp()) {
        std::fprintf(stderr, "text_output_bench: the modules did not start\n");
        return 1;
    }
    makeMix();
    // An empty mix would make the loops take a remainder by zero.
    if (mix.empty()) {
        std::fprintf(stderr, "text_output_bench: no text laid out\n");
        return 1;
    }
    RateReporter reporter(printDrawingShare);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
