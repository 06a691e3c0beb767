// Numbers printed through the numeric views (numview_printNumber) and typed
// strings read back (numview_convertPrintString), over a mix of views and
// values, beside the C library's snprintf and strtod on the same values in
// the same run. The report ends with conversions per second of each and
// the views' rate as a share of the C library's.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/rate_reporter.h"
#include "data/screens/views/screen_texts.h"
#include "input/text/text.h"
#include "input/views/numview.h"
#include "kernel/core/error_store.h"
#include "kernel/core/module_registry.h"
#include "paramdb/units/unit.h"
#include "platform/ose/ose_host.h"

namespace {

using namespace input;
using kernel::kNoArgument;
using kernel::kWholeModule;

// One entry of the mix, shared by PrintNumber and Snprintf so that both work through the same
// values in the same order.
struct Printed {
    kernel::Instance view;
    NumberValueItem value;
    int fractionDigits;  // what snprintf is asked for
};

// Fills the member that belongs to the type; another type would leave the value zeroed. The casts
// drop any fraction, so a fixed-point item made from 12 holds the integer 12 and a constant
// fraction, which Snprintf counts as 0.5.
NumberValueItem item(std::uint8_t type, std::int16_t unit, double value) {
    NumberValueItem made{type, unit, 0, 0, {}};
    if (type == NumberType::integer) made.value.integer = static_cast<std::int32_t>(value);
    if (type == NumberType::real) made.value.real = value;
    if (type == NumberType::fixedPoint) made.value.fixed = {static_cast<std::int32_t>(value), 1073741824};
    return made;
}

// Covers integer, real and fixed-point items. An entry needs a view that can print its type,
// because a single failure ends PrintNumber with an error.
const std::vector<Printed> kPrinted{
    {8, item(NumberType::integer, 37, 57), 0},
    {16, item(NumberType::real, 11, 12.25), 1},
    {17, item(NumberType::fixedPoint, 11, 12), 1},
    {32, item(NumberType::real, 12, 1234.5678), 3},
    {53, item(NumberType::real, 3, 7), 0},
    {62, item(NumberType::integer, -6, 7), 0},
    {71, item(NumberType::real, -6, 123456.789012), 6},
    {83, item(NumberType::real, -6, 12345.678901), 6},
};

// Signs, exponents, plain decimals and a blank between digits. At that blank strtod stops, so it
// reads "1 234.567" as 1.
const std::vector<std::string> kTyped{"-12.5e-1", "101.7", "2147483", "12.5", "1 234.567", "0.001", "3e6", "99.95"};

// Must run once, with the kernel up, before any view is used. The modules are registered before
// they are initialised, the text table is chosen before the text module starts, and numview
// follows text and unit, with its strings loaded last.
void startNumview() {
    kernel::returns_init(kWholeModule, kNoArgument);
    kernel::registerModule(kTextModule, &textDescriptor);
    kernel::registerModule(paramdb::kUnitModule, &paramdb::unitDescriptor);
    kernel::registerModule(kNumviewModule, &numviewDescriptor);
    useTextTable(romdata::kScreenTexts);
    text_init(kWholeModule, kNoArgument);
    text_install(kWholeModule, kNoArgument);
    paramdb::unit_init(kWholeModule, kNoArgument);
    paramdb::unit_install(kWholeModule, kNoArgument);
    numview_init(kWholeModule, kNoArgument);
    numview_install(kWholeModule, kNoArgument);
    numview_loadString(kWholeModule, kNoArgument);
}

void PrintNumber(benchmark::State& state) {
    std::array<char, 128> output{};
    std::size_t next = 0;
    for (auto _ : state) {
        const Printed& printed = kPrinted[next];
        // Wraps from the last entry to the first, so a long run gives each view nearly equal
        // weight.
        next = (next + 1) % kPrinted.size();
        const NumberValue value{printed.value, 0, {}};
        PrintNumberRequest request{0, &value, nullptr, nullptr, output.data(), 0, 128, nullptr};
        // Success here is kHandedBack, not kDone.
        if (numview_printNumber(printed.view, kernel::argumentOf(&request)) != kernel::kHandedBack) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError("a value of the mix did not print");
            break;
        }
        // Makes the compiler treat the text as used, so the work of writing it cannot be dropped.
        benchmark::DoNotOptimize(output);
    }
    state.counters["conversions/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(PrintNumber);

void Snprintf(benchmark::State& state) {
    std::array<char, 128> output{};
    std::size_t next = 0;
    for (auto _ : state) {
        const Printed& printed = kPrinted[next];
        next = (next + 1) % kPrinted.size();
        // Brings the three types to the double that "%.*f" expects. The fixed-point entry becomes
        // 12 + 0.5 and prints with one digit as "12.5". This choice is part of the measured time.
        const double value = printed.value.type == NumberType::integer    ? printed.value.value.integer
                             : printed.value.type == NumberType::fixedPoint ? printed.value.value.fixed.integer + 0.5
                                                                             : printed.value.value.real;
        std::snprintf(output.data(), output.size(), "%.*f", printed.fractionDigits, value);
        benchmark::DoNotOptimize(output);
    }
    // kIsRate divides the count by the measured time when the run ends, so the plain number of
    // iterations is handed over.
    state.counters["conversions/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(Snprintf);

void ConvertPrintString(benchmark::State& state) {
    // A copy of its own, so whatever the conversion does to its text, Strtod still finds kTyped as
    // written.
    std::vector<std::string> typed = kTyped;
    std::size_t next = 0;
    for (auto _ : state) {
        std::string& text = typed[next];
        next = (next + 1) % typed.size();
        // Built anew each time, because the call leaves its result in the request. The item asks
        // for a real, which is why only value.real is read afterwards.
        ConvertPrintStringRequest request{{text.data(), static_cast<std::uint8_t>(text.size()), 100},
                                          kernel::kNone,
                                          0,
                                          NumberValueItem{NumberType::real, 0, 0, 0, {}}};
        if (numview_convertPrintString(16, kernel::argumentOf(&request)) != kernel::kHandedBack) {
            state.SkipWithError("a string of the mix did not read");
            break;
        }
        benchmark::DoNotOptimize(request.result.value.real);
    }
    state.counters["conversions/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ConvertPrintString);

void Strtod(benchmark::State& state) {
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string& text = kTyped[next];
        next = (next + 1) % kTyped.size();
        // Without an end pointer nothing tells how much of the string was read; the returned
        // number is merely kept from being optimised away.
        benchmark::DoNotOptimize(std::strtod(text.c_str(), nullptr));
    }
    state.counters["conversions/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(Strtod);

// The console's report, then each benchmark's conversions per second and
// the views' as a share of the C library's.
void printLibraryRatios(const RateReporter& reporter) {
    // These must match the names of the registered functions, so renaming a benchmark means
    // changing its name here too.
    const std::pair<const char*, const char*> pairs[] = {{"PrintNumber", "Snprintf"}, {"ConvertPrintString", "Strtod"}};
    for (const auto& [view, library] : pairs) {
        // A filter on the command line can leave out one of a pair, and then there is no ratio to
        // print. With both present, 2000000 against 4000000 conversions per second prints 0.50.
        if (!reporter.ran(view) || !reporter.ran(library)) continue;
        std::printf("%-20s %12.0f conversions/s, %-8s %12.0f conversions/s: %.2f of the C library's rate\n", view,
                    reporter.rate(view), library, reporter.rate(library), reporter.rate(view) / reporter.rate(library));
    }
}

}  // namespace

// Written out instead of BENCHMARK_MAIN because the kernel and the views must be up before the
// first benchmark, and the report needs its own reporter. An unknown argument ends the program
// before either is started.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Reports go to the error store, whose lock needs the kernel.
    ose::host::Kernel kernel({.clock = ose::host::ClockMode::fast});
    startNumview();
    RateReporter reporter(printLibraryRatios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
