// A screenful of fields (the 80 softkey labels of keys 1 to 80) constructed,
// drawn into window 0 and destructed, against the same rectangles and
// texts drawn straight through the graphics calls, side by side in each
// iteration, on the firmware booted in this process. The counters give
// both rates and how many times the fields take.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "data/screens/objects/field_definitions.h"
#include "graphics/draw/graphic_context.h"
#include "graphics/text/typograph.h"
#include "graphics/windows/window.h"
#include "platform/byteorder/byte_order.h"
#include "programs/firmware_session.h"
#include "screens/fields/field.h"

namespace {

using Clock = std::chrono::steady_clock;
using kernel::argumentOf;

// Fields 405 to 484 (405 + 80 - 1). The same number addresses the field in field_control and
// indexes romdata::kFieldDefinitions, so the range must be valid for both.
constexpr kernel::Instance kFirstField = 405;
constexpr kernel::Instance kScreenful = 80;
constexpr kernel::Instance kContext = 700;

template <std::size_t Size>
struct Packed {
    // Starts all zero, so bytes a caller doesn't set are passed as 0.
    std::array<std::uint8_t, Size> bytes{};
    Packed& i16(std::size_t at, int value) {
        // Stores the high byte first, so -6 becomes FF FA. Offsets are not checked: at + 2 must
        // not exceed Size.
        byteorder::store_be16(bytes.data() + at, static_cast<std::uint16_t>(value));
        return *this;
    }
    // Points into this object, which must therefore outlive the call that takes the argument.
    kernel::Argument argument() { return argumentOf(bytes.data()); }
};

void drawFields() {
    using namespace screens;
    for (kernel::Instance n = kFirstField; n < kFirstField + kScreenful; ++n) {
        ControlArgument construct{ControlCode::construct, -6, 0, {kernel::kNobodyAnswered, kernel::kNotAModule, -6, 0},
                                  kDrawIntoWindow, 2, 6, -6, -1};
        field_control(n, argumentOf(&construct));
        // Only code and mode are rewritten. The rest of the block goes into the destruct call as
        // it stands.
        construct.code = ControlCode::destruct;
        construct.mode = kStateOnly;
        field_control(n, argumentOf(&construct));
    }
    // One update per screenful, inside the timed stretch. drawStraight ends with the same call, so
    // both sides bear its cost.
    Packed<3> update;
    graphics::window_update(0, update.argument());
}

void drawStraight() {
    for (kernel::Instance n = kFirstField; n < kFirstField + kScreenful; ++n) {
        const screens::FieldDefinition& d = romdata::kFieldDefinitions[static_cast<std::size_t>(n)];
        Packed<9> fill;
        fill.bytes[0] = 2;
        // The leading byte puts the 16-bit values at odd offsets, and the four of them fill the
        // block exactly to byte 8.
        fill.i16(1, d.x).i16(3, d.y).i16(5, d.width).i16(7, d.height);
        graphics::graphic_rectangle(kContext, fill.argument());
        Packed<10> text;
        // The text's y lies 2 above y + height: a field at y 50 with height 10 gives 58.
        text.i16(0, kContext).i16(2, d.textBase).i16(4, -6).i16(6, d.x + d.textXOffset).i16(8, d.y + d.height - 2);
        graphics::typograph_textOutLite(kernel::kWholeModule, text.argument());
    }
    Packed<3> update;
    graphics::window_update(0, update.argument());
}

void BM_ScreenfulOfFields(benchmark::State& state) {
    Packed<7> context;
    context.bytes[0] = 1;
    context.i16(1, 0).i16(3, -6);
    // drawStraight draws through this context, so it must be installed before the loop and removed
    // only after it.
    graphics::graphic_install(kContext, context.argument());
    // Clipped to the display, so that the straight drawing refuses no text.
    Packed<9> clip;
    clip.bytes[0] = 1;
    clip.i16(1, 0).i16(3, 0).i16(5, 240).i16(7, 64);
    graphics::graphic_setClippingRect(kContext, clip.argument());
    double fieldSeconds = 0;
    double straightSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        drawFields();
        const auto middle = Clock::now();
        drawStraight();
        const auto end = Clock::now();
        const double seconds = std::chrono::duration<double>(middle - start).count();
        fieldSeconds += seconds;
        straightSeconds += std::chrono::duration<double>(end - middle).count();
        // Only the fields' time is reported, so it alone decides how many iterations the library
        // runs.
        state.SetIterationTime(seconds);
    }
    graphics::graphic_remove(kContext, kernel::kNoArgument);
    // Both rates share this count. Ten iterations make 800 fields: 0.04 s against 0.01 s gives
    // 20,000/s, 80,000/s and 4 times slower.
    const auto fields = static_cast<double>(state.iterations()) * kScreenful;
    state.counters["fields/s"] = fields / fieldSeconds;
    state.counters["straight/s"] = fields / straightSeconds;
    state.counters["times slower"] = fieldSeconds / straightSeconds;
}
BENCHMARK(BM_ScreenfulOfFields)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    programs::RunInBootedFirmware([] { benchmark::RunSpecifiedBenchmarks(); });
    benchmark::Shutdown();
    return 0;
}
