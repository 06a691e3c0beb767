// A grouping's selection moved by the ANT key (as the key page hands it on:
// ModifyInput with move key 286) from one field to the other and back,
// each move brought to the display, against the same two fields deselected
// and selected with plain Select calls and the window brought to the
// display, side by side in each iteration, on the firmware booted in this
// process. The grouping is a session of two fields without applications,
// so that a move is the job of the selection alone. The counters give both
// rates and how many times the grouping's move takes.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "data/screens/objects/grouping_definitions.h"
#include "graphics/windows/window.h"
#include "programs/firmware_session.h"
#include "screens/fields/field.h"
#include "screens/groupings/grouping.h"

namespace {

using Clock = std::chrono::steady_clock;
using kernel::argumentOf;
using namespace screens;

constexpr kernel::Instance kGrouping = 27;
constexpr std::array<kernel::Instance, 2> kFields{483, 484};
constexpr std::int16_t kMoveKey = 286;
constexpr std::int16_t kNone = -6;
constexpr kernel::AnswerAddress kNobody{kernel::kNobodyAnswered, kernel::kNotAModule, kNone, 0};

constexpr GroupingStyle kPlain{0, 0, 0, 0, 0, kNone};
constexpr GroupingElement fieldElement(kernel::Instance field, std::uint16_t other) {
    return {0, {other, other, other, other, other, other}, kNone, 0, nullptr, nullptr, 13, field};
}
constexpr std::size_t kStoredElements = 13;
// The two fields, then fields that are not on the screen: the grouping
// leaves those out of its run-time table (flag 0x0100).
constexpr std::array<GroupingElement, kStoredElements> benchElements() {
    std::array<GroupingElement, kStoredElements> elements{};
    elements[0] = fieldElement(kFields[0], 1);
    elements[1] = fieldElement(kFields[1], 0);
    for (std::size_t i = 2; i < kStoredElements; ++i) {
        elements[i] = fieldElement(static_cast<kernel::Instance>(470 + i), 0);
    }
    return elements;
}
constexpr std::array<GroupingElement, kStoredElements> kElements = benchElements();

// The stored groupings with the last one made of the fields above.
GroupingDefinitionTable benchGroupings() {
    GroupingDefinitionTable table = romdata::kGroupingDefinitions;
    GroupingDefinition& d = table[kGrouping];
    d.styles = {&kPlain, &kPlain, &kPlain, &kPlain, &kPlain, &kPlain};
    d.elements = kElements.data();
    d.elementCount = kStoredElements;
    d.firstElement = 0;
    d.keyPage = kNone;
    d.flags = GroupingFlag::leaveOutAbsent;
    d.stateParameter = kNone;
    return table;
}
const GroupingDefinitionTable kBenchGroupings = benchGroupings();

void bringToDisplay() {
    std::array<std::uint8_t, 3> update{};
    graphics::window_update(0, argumentOf(update.data()));
}

void moveByGrouping() {
    GroupingSessionArgument key{kMoveKey, kNone, {0, 0, 0, 0}, kNobody, kDrawAndShow};
    grouping_modifyInput(kGrouping, argumentOf(&key));
}

void moveByFields(std::size_t from) {
    SelectArgument deselect{kDrawIntoWindow, 6};
    field_select(kFields[from], argumentOf(&deselect));
    SelectArgument select{kDrawIntoWindow, 10};
    field_select(kFields[1 - from], argumentOf(&select));
    bringToDisplay();
}

void BM_SelectionMove(benchmark::State& state) {
    for (const kernel::Instance field : kFields) {
        ControlArgument construct{ControlCode::construct, kNone, 0, kNobody, kDrawIntoWindow, 3, 6, kNone, -1};
        field_control(field, argumentOf(&construct));
    }
    grouping_useDefinitions(kBenchGroupings);
    grouping_init(kernel::kWholeModule, kernel::kNoArgument);
    grouping_install(kernel::kWholeModule, kernel::kNoArgument);
    ControlArgument session{ControlCode::construct, kNone, 0, kNobody, kDrawIntoWindow, 5, 0, -1, -1};
    grouping_control(kGrouping, argumentOf(&session));
    double groupingSeconds = 0;
    double fieldSeconds = 0;
    std::size_t from = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        moveByGrouping();
        const auto middle = Clock::now();
        moveByFields(from);
        const auto end = Clock::now();
        from = 1 - from;
        const double seconds = std::chrono::duration<double>(middle - start).count();
        groupingSeconds += seconds;
        fieldSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(seconds);
    }
    ControlArgument destruct{ControlCode::destruct, kNone, 0, kNobody, kStateOnly, 0, 0, -1, -1};
    grouping_control(kGrouping, argumentOf(&destruct));
    for (const kernel::Instance field : kFields) field_control(field, argumentOf(&destruct));
    const auto moves = static_cast<double>(state.iterations());
    state.counters["grouping moves/s"] = moves / groupingSeconds;
    state.counters["field selects/s"] = moves / fieldSeconds;
    state.counters["times slower"] = groupingSeconds / fieldSeconds;
    state.counters["selected"] = grouping_readOut(kGrouping).selectedElement;
}
BENCHMARK(BM_SelectionMove)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    programs::RunInBootedFirmware([] { benchmark::RunSpecifiedBenchmarks(); });
    benchmark::Shutdown();
    return 0;
}
