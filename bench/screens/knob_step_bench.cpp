// A knob step through a frequency entry session (the step, the limit check,
// the value printed again into its field, and the save that places the new
// frequency into the parameter store) beside the same change of
// PAR_FREQUENCY made directly in the store, side by side in each iteration.
// The field and the screen parameter are small stand-ins that print
// "%.3f kHz" and hand a placed value to the store; the counters give both
// rates and what a step costs against a direct change.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "input/editing/editor.h"
#include "input/editing/entry_subclasses.h"
#include "kernel/core/error_store.h"
#include "kernel/drivers/nonvolatile_driver.h"
#include "kernel/drivers/nonvolatile_memory_access.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/protection/protection_orders.h"
#include "paramdb/store/userbase.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "platform/board/memory/battery_ram.h"
#include "platform/ose/ose_host.h"
#include "screens/fields/field.h"
#include "screens/screen_object.h"

namespace {

using Clock = std::chrono::steady_clock;
using kernel::Argument;
using kernel::Instance;
using kernel::Result;

constexpr Instance kFrequencyEditor = 1;
constexpr std::int16_t kFrequencyField = 18;
constexpr std::int16_t kStepParameter = 300;
// The parameter's references, the field's screen information and the editor's prepare record all
// name this unit, so the three have to change together.
constexpr std::int16_t kKHz = 11;
constexpr std::uint8_t kChangeFlags = paramdb::ChangeFlag::store | paramdb::ChangeFlag::notify;

// Lets kDone alone pass. Any other result becomes an exception whose text holds the step's name,
// the result and each error store entry with a nonzero code, so a failed setup step can be told
// from the message.
void check(Result result, const char* step) {
    if (result == kernel::kDone) return;
    std::string reports;
    for (const kernel::ErrorStoreEntry& entry : kernel::errorStore().entries) {
        if (entry.code != 0) reports += " " + std::to_string(entry.code) + " " + entry.label.data() + ";";
    }
    throw std::runtime_error(std::string(step) + " answered " + std::to_string(result) + reports);
}

// Default for the slot tables below: a method they do not list answers kDone and changes nothing.
Result answerDone(Instance, Argument) { return kernel::kDone; }

// The receiver side hears every change and answers at once.
std::uint64_t heard = 0;
Result heardDrain(Instance, const paramdb::DrainEvent*) {
    ++heard;
    return kernel::kDone;
}

// The parameter store with its battery RAM in a temporary host file.
class FrequencyStore {
public:
    // The memory is attached before the driver is initialised, and both modules are initialised
    // before either is installed. The process id in the file name keeps two runs at the same time
    // from sharing one file.
    FrequencyStore()
        : kernel_({.clock = ose::host::ClockMode::fast}),
          path_(std::filesystem::temp_directory_path() / ("knob_step_bench_" + std::to_string(::getpid()) + ".nvram")),
          ram_(std::make_unique<board::BatteryRam>(path_)) {
        kernel::nvllib_attachMemory(ram_.get());
        std::int16_t driverIndex = 9;
        check(kernel::returns_init(kernel::kWholeModule, kernel::kNoArgument), "Returns - Init");
        check(paramdb::userbase_init(kernel::kWholeModule, kernel::kNoArgument), "Userbase - Init");
        check(kernel::nonvolatile_initDriver(kernel::kWholeModule, kernel::argumentOf(&driverIndex)), "InitDriver");
        check(paramdb::userbase_install(kernel::kWholeModule, kernel::kNoArgument), "Userbase - Install");
        check(kernel::nonvolatile_installDriver(kernel::kWholeModule, kernel::kNoArgument), "InstallDriver");
        check(paramdb::userbase_testRam(kernel::kWholeModule, kernel::kNoArgument), "Userbase - TestRam");
        check(paramdb::userbase_reload(kernel::kWholeModule, kernel::kNoArgument), "Userbase - Reload");
        // Set after the reload, so heardDrain is not called for anything the store does while it
        // starts.
        const paramdb::Drain drain{paramdb::DrainClass::Callback, heardDrain, 0, 0};
        check(paramdb::userbase_setValueDrain(PAR_FREQUENCY, kernel::argumentOf(&drain)), "Userbase - SetValueDrain");
    }
    // The memory is detached before it is freed, so the driver keeps no pointer to a dead object,
    // and the file is removed only after the BatteryRam using it is gone. The kernel outlives all
    // of this, as members are destroyed after the body.
    ~FrequencyStore() {
        kernel::nvllib_attachMemory(nullptr);
        ram_.reset();
        std::filesystem::remove(path_);
    }
    FrequencyStore(const FrequencyStore&) = delete;
    FrequencyStore& operator=(const FrequencyStore&) = delete;

private:
    // Declaration order matters: the kernel is built first and destroyed last, and path_ has to
    // exist before ram_ is built from it.
    ose::host::Kernel kernel_;
    std::filesystem::path path_;
    std::unique_ptr<board::BatteryRam> ram_;
};

Result changeFrequency(std::uint32_t hertz) {
    paramdb::ValueDescriptor v{0, 1, nullptr, reinterpret_cast<std::uint8_t*>(&hertz), 4, kChangeFlags};
    return paramdb::userbase_changeValue(PAR_FREQUENCY, kernel::argumentOf(&v));
}

// ---- The screen parameter of the frequency in kHz, and its step ----

double frequencyKHz = 100000.0;

// Instance 300 answers a step of 1.0, which in kHz equals the 1000 Hz of the direct change; any
// other instance answers the current frequency.
Result getValue(Instance parameter, Argument argument) {
    auto& access = kernel::recordAt<kernel::ParameterReadAccess>(argument);
    const double value = parameter == kStepParameter ? 1.0 : frequencyKHz;
    std::memcpy(access.buffer, &value, sizeof value);
    access.attribute = 0;
    return kernel::kDone;
}

// The frequency names 300 as its step parameter, and 300 names none, so the chain of references
// ends after one link.
Result getReferences(Instance parameter, Argument argument) {
    auto& references = kernel::recordAt<kernel::ParameterReferences>(argument);
    references.elementCount = 1;
    references.defaultUnit = kKHz;
    references.stepParameter = parameter == kStepParameter ? kernel::kNone : kStepParameter;
    references.flags = parameter == kStepParameter ? 0x18 : 0;
    return kernel::kDone;
}

// Lower bound first, then upper, in the same unit as frequencyKHz: 10 kHz to 3 GHz.
Result limits(Instance, Argument argument) {
    auto& order = kernel::recordAt<paramdb::ParameterLimitOrder>(argument);
    const double range[2] = {10.0, 3000000.0};
    std::memcpy(order.limits.data(), range, sizeof range);
    order.result = 0;
    return kernel::kHandedBack;
}

Result checkValue(Instance, Argument argument) {
    kernel::recordAt<paramdb::ParameterCheckOrder>(argument).verdict = 0;
    return kernel::kHandedBack;
}

// Takes the value in kHz and hands it on in Hz: 100001.0 becomes 100001000. Rounding matters
// because a product just below a whole number would lose 1 Hz if cut off. The upper limit gives
// 3000000000, which fits 32 bits only unsigned. The store's result is returned, so a refused
// change reaches the caller.
Result place(Instance, Argument argument) {
    const auto& access = kernel::recordAt<const paramdb::ParameterPlaceAccess>(argument);
    std::memcpy(&frequencyKHz, access.value, sizeof frequencyKHz);
    return changeFrequency(static_cast<std::uint32_t>(std::lround(frequencyKHz * 1000.0)));
}

// The numbers are the positions at which the methods are called, so a handler moved to another
// slot would leave answerDone in its place.
constexpr auto kParameterSlots = kernel::methodSlots<41>(
    answerDone, {{23, place}, {26, getValue}, {27, getReferences}, {32, checkValue}, {33, limits}});
const kernel::ModuleDescriptor kParameterStandIn =
    kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, kParameterSlots);

// ---- The frequency field: "%.3f kHz", wide enough ----

Result screenInfo(Instance, Argument argument) {
    kernel::recordAt<screens::ScreenInfo>(argument).unit = kKHz;
    return kernel::kDone;
}

// On entry size is the room in output, on return the length of the text without its terminator.
// The marks rely on the whole text fitting, since snprintf returns the full length even when it
// cuts.
Result print(Instance, Argument argument) {
    auto& a = kernel::recordAt<screens::BinaryToStringArgument>(argument);
    const int length = std::snprintf(a.output, a.size, "%.3f kHz", a.value->value.value.real);
    if (a.positions != nullptr) {
        // Cleared first, so a mark this text lacks does not keep an old position. For "100000.000
        // kHz", 14 characters long, the point is at 6, the first decimal at 7, the blank at 10 and
        // the unit at 11.
        a.positions->fill(input::kNoPosition);
        const char* point = std::strchr(a.output, '.');
        (*a.positions)[4] = 0;
        (*a.positions)[6] = static_cast<std::uint8_t>(point - a.output);
        (*a.positions)[8] = static_cast<std::uint8_t>(point - a.output + 1);
        (*a.positions)[15] = static_cast<std::uint8_t>(length - 4);
        (*a.positions)[16] = static_cast<std::uint8_t>(length - 3);
    }
    a.size = static_cast<std::uint16_t>(length);
    return kernel::kHandedBack;
}

constexpr auto kFieldSlots = kernel::methodSlots<32>(answerDone, {{19, screenInfo}, {27, print}});
const kernel::ModuleDescriptor kFieldStandIn =
    kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, kFieldSlots);

// Numview's GetView: no sign or point texts.
Result getView(Instance, Argument argument) {
    auto& request = kernel::recordAt<input::GetViewRequest>(argument);
    std::fill_n(request.specialTexts, input::kSpecialTexts, kernel::kNone);
    return kernel::kHandedBack;
}
constexpr auto kNumviewSlots = kernel::methodSlots<7>(answerDone, {{6, getView}});
const kernel::ModuleDescriptor kNumviewStandIn =
    kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, kNumviewSlots);

// Named in each session request as the function to answer to; the benchmark takes its results from
// the calls themselves, so nothing is done here.
Result answered(Instance, Argument) { return kernel::kDone; }

// Starting and stopping leave the key empty; only a knob step fills it.
input::EditorSessionRequest request(std::int16_t first, input::KeyEvent key = {}) {
    return {{}, first, kernel::kNone, key, {answered, 8, 0, 0}};
}

void startFrequencySession() {
    kernel::registerModule(1, &kParameterStandIn);
    kernel::registerModule(screens::kFieldModule, &kFieldStandIn);
    kernel::registerModule(input::kNumviewModule, &kNumviewStandIn);
    check(input::editor_init(kernel::kWholeModule, kernel::kNoArgument), "Editor - Init");
    check(input::editor_install(kernel::kWholeModule, kernel::kNoArgument), "Editor - Install");
    input::EditorPrepareRecord prepare{0, 0, 0, 0, kKHz, kFrequencyField, 0, kernel::kNone};
    check(input::editor_prepareSession(kFrequencyEditor, kernel::argumentOf(&prepare)), "Editor - PrepareSession");
    input::EditorSessionRequest start = request(200);
    check(input::editor_startSession(kFrequencyEditor, kernel::argumentOf(&start)), "Editor - StartSession");
}

void KnobStepBesideDirectChange(benchmark::State& state) {
    FrequencyStore store;
    // Cleared before the session starts, so a change made while starting it would count too.
    heard = 0;
    startFrequencySession();
    double knob = 0;
    double direct = 0;
    // The same 100 MHz at which frequencyKHz begins. This one starts afresh in each run of the
    // function, while frequencyKHz carries on from the run before.
    std::uint32_t hertz = 100000000;
    for (auto _ : state) {
        // Built before the first clock reading, so only the editor's call is timed.
        input::EditorSessionRequest step = request(kernel::kNone, {1, input::KeyGroup::roll, 0, 0});
        const Clock::time_point stepped = Clock::now();
        check(input::editor_inputKey(kFrequencyEditor, kernel::argumentOf(&step)), "Editor - InputKey");
        // One reading ends the knob's span and begins the direct one. The check of the result
        // falls inside both spans, so it weighs on them alike.
        const Clock::time_point changed = Clock::now();
        check(changeFrequency(hertz += 1000), "Userbase - ChangeValue");
        const Clock::time_point done = Clock::now();
        knob += std::chrono::duration<double>(changed - stepped).count();
        direct += std::chrono::duration<double>(done - changed).count();
    }
    // The session ends while the store is still in scope, with its kernel running and its memory
    // attached.
    input::EditorSessionRequest stop = request(kernel::kNone);
    input::editor_breakSession(kFrequencyEditor, kernel::argumentOf(&stop));
    const auto rounds = static_cast<double>(state.iterations());
    // The rates come from the summed spans, not from the library's own time: 1000 rounds with
    // 0.004 s in knob give 250000 steps per second. Against 0.001 s in direct, a step costs 4
    // direct changes.
    state.counters["knob_steps_per_s"] = rounds / knob;
    state.counters["direct_changes_per_s"] = rounds / direct;
    state.counters["step_per_direct_change"] = knob / direct;
    // Counts the calls of heardDrain from both kinds of change together, so 2 means that each was
    // heard once.
    state.counters["changes_heard_per_round"] = static_cast<double>(heard) / rounds;
}
BENCHMARK(KnobStepBesideDirectChange)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
