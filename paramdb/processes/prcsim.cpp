// The process engine's module: its state, start-up (Init, Install, Remove),
// the system-event slots and the method table.

#include "paramdb/processes/prcsim.h"

#include <array>

#include "data/parameters/parameter_process_table.h"
#include "kernel/core/call_message.h"
#include "kernel/core/translator.h"
#include "paramdb/processes/prcsim_engine.h"
#include "paramdb/processes/prcsimlib.h"

namespace paramdb {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;
using kernel::report;

namespace engine {

// The leading 0 makes checkInitialised refuse calls until prcsim_init has written -1.
PrcsimGlobals globals{0, kernel::kWholeModule, kNoProcess, kNoProcess, false, {kNoProcess, nullptr, nullptr}};

namespace {

// Indexed by process number, in step with the descriptor table.
std::array<ProcessState, kProcessCount> states{};
// A span that does not own its descriptors; prcsim_useTable can point it at another table.
ProcessTable table{romdata::kParameterProcessTable};
const BodyTable* bodies = &kStandardBodies;

}  // namespace

// The number is not tested here, so a caller must have established that it is a valid process; a
// negative one would turn into a huge index.
ProcessState& stateOf(std::int16_t process) { return states[static_cast<std::size_t>(process)]; }

const ProcessDescriptor& descriptorOf(std::int16_t process) { return table[static_cast<std::size_t>(process)]; }

// The body is chosen by the descriptor's body index, not by the process number, so several
// processes can share one body.
BodyRoutine bodyOf(std::int16_t process) {
    return (*bodies)[static_cast<std::size_t>(descriptorOf(process).body)];
}

Result checkInitialised() { return globals.initialised == -1 ? kernel::kDone : Result{PrcsimCode::notInitialised}; }

// Naming an instance also makes it current for later calls with -1. After prcsim_init the current
// instance is kWholeModule, so the answer need not be a process and the callers here test it
// again.
std::int16_t processNamedBy(Instance instance) {
    if (instance != kernel::kCurrentInstance) {
        globals.currentInstance = instance;
    }
    return globals.currentInstance;
}

// This concerns the process whose body runs now (globals.current), not the currentInstance of
// processNamedBy. The number is tested first because the state pointer is null while no process
// runs.
Result checkCurrentProcess() {
    if (!isProcess(globals.current.process)) {
        return PrcsimCode::notAcceptable;
    }
    return globals.current.state->installed == kInstalled ? kernel::kDone : Result{PrcsimCode::notInstalled};
}

// checkCurrentProcess has to come first: it rules out the null state pointer before resumeReason
// is read.
Result checkCurrentMayPark() {
    if (const Result failure = checkCurrentProcess(); failure != kernel::kDone) {
        return failure;
    }
    return mayPark(globals.current.state->control.resumeReason) ? kernel::kDone : Result{PrcsimCode::wrongState};
}

}  // namespace engine

namespace {

using namespace engine;

// The processes that Install and Remove work on: all of them for -2, the
// current instance for -1, else the one named, which becomes current.
struct ProcessRange {
    // When this is not kDone, first and last are only fillers; otherwise both ends belong to the
    // range.
    Result failure;
    std::int16_t first;
    std::int16_t last;
    // Makes the step routines pass over processes already in the wanted state, which they refuse
    // when one process is named.
    bool all;
};

ProcessRange rangeNamedBy(Instance instance, Argument argument) {
    if (const Result failure = checkInitialised(); failure != kernel::kDone) {
        return {failure, 0, 0, false};
    }
    if (instance < kernel::kWholeModule) {
        return {PrcsimCode::notAcceptable, 0, 0, false};
    }
    if (argument != kernel::kNoArgument) {
        return {PrcsimCode::argumentNotNone, 0, 0, false};
    }
    if (instance == kernel::kWholeModule) {
        return {kernel::kDone, 0, kProcessCount - 1, true};
    }
    // A bad number is refused before processNamedBy could store it as the current instance.
    if (instance != kernel::kCurrentInstance && !isProcess(instance)) {
        return {PrcsimCode::processOutOfRange, 0, 0, false};
    }
    const std::int16_t process = processNamedBy(instance);
    // Catches -1 when no process has become current since prcsim_init.
    if (!isProcess(process)) {
        return {PrcsimCode::processOutOfRange, 0, 0, false};
    }
    return {kernel::kDone, process, process, false};
}

// A process without a static wait message passes; an existing message must already carry the
// number of its own process as instance.
bool waitMessageNames(kernel::MemoryBlock* message, std::int16_t process) {
    return message == nullptr || kernel::callMessageAt(kernel::dataAddressOf(*message)).instance == process;
}

// The descriptor is checked before the installed state, so a mismatch is reported even for a
// process that is installed already. The state is filled first and marked installed last.
Result installProcess(std::int16_t process, bool all) {
    const ProcessDescriptor& descriptor = descriptorOf(process);
    if (descriptor.number != process || !waitMessageNames(descriptor.staticWaitMessage, process)) {
        return PrcsimCode::descriptorMismatch;
    }
    ProcessState& state = stateOf(process);
    if (state.installed == kInstalled) {
        return all ? kernel::kDone : Result{PrcsimCode::notAcceptable};
    }
    // prcsim_init and removeProcess change only the installed mark, so whatever an earlier run
    // left in the other fields is cleared here.
    state.nextGranulated = kNoProcess;
    state.conditionRequest = nullptr;
    state.busy = 0;
    state.answerToCallerProcess = 0;
    // Idle with all counts at zero is what valuetype_checkEvent demands on the first call for an
    // event.
    state.control = ProcessControl{kHandlesEvent, Reason::idle, 0, 0, 0, 0, 0};
    state.installed = kInstalled;
    return kernel::kDone;
}

Result removeProcess(std::int16_t process, bool all) {
    ProcessState& state = stateOf(process);
    switch (state.installed) {
    case kInstalled:
        // A process that is busy or parked is refused even when the whole module is removed; only
        // one at rest can go.
        if (state.busy != 0 || state.control.resumeReason != Reason::idle) {
            return PrcsimCode::removeBusy;
        }
        state.installed = kNotInstalled;
        return kernel::kDone;
    case kNotInstalled:
        return all ? kernel::kDone : Result{PrcsimCode::removeNotInstalled};
    default:
        return PrcsimCode::notAcceptable;
    }
}

using ProcessStep = Result (*)(std::int16_t process, bool all);

// Install and Remove share this loop and differ in the step. It stops at the first failure and
// undoes nothing: if process 5 is busy during a Remove of the whole module, 0 to 4 stay removed
// and the later ones are not touched.
Result forNamedProcesses(Instance instance, Argument argument, ProcessStep step, const char* label) {
    const ProcessRange range = rangeNamedBy(instance, argument);
    if (range.failure != kernel::kDone) {
        return report(range.failure, named(label), instance, argument);
    }
    for (std::int16_t process = range.first; process <= range.last; ++process) {
        if (const Result failure = step(process, range.all); failure != kernel::kDone) {
            return report(failure, named(label), instance, argument);
        }
    }
    return kernel::kDone;
}

// The system-event slots run their fixed process with the store's event.
Result raiseSystemEvent(std::int16_t process, Instance instance, Argument argument, const char* label) {
    // Each test runs only while the result is still kDone, so the first failure is the one
    // reported and the event is not started after it. The argument is handed on unchanged as the
    // address of the event.
    Result result = checkInitialised();
    if (result == kernel::kDone && instance != kernel::kSpecialInstance) {
        result = PrcsimCode::notSpecialInstance;
    }
    if (result == kernel::kDone && argument == kernel::kNoArgument) {
        result = PrcsimCode::addressMissing;
    }
    if (result == kernel::kDone) {
        result = prcsim_calculateEvent(process, argument);
    }
    return report(result, named(label), instance, argument);
}

// The position of a routine is its slot number, so entries must not be reordered. Slot 3, counted
// from 0, has no routine of this module and goes to translator_error.
constexpr std::array<kernel::Method, 16> kSlots{
    prcsim_init,           prcsim_install,         prcsim_remove,           kernel::translator_error,
    prcsim_completeStartup, prcsim_realizeReset,   prcsim_realizeSetdef,    prcsim_launchShutdown,
    prcsim_acceptError,    prcsim_nop,             prcsim_calculateCondition, prcsim_calculateEvent,
    prcsim_returnFromWait, prcsim_returnFromGranulate, prcsim_resume,       prcsim_translateQueueEvent,
};

}  // namespace

const kernel::ModuleDescriptor prcsimDescriptor =
    kernel::describeModule(kernel::kSpecialModuleKind, kernel::kAllMethodsLocked, kSlots);

// Both tables are referred to, not copied, and must outlive their use by the engine. Clearing the
// states discards every installation, while globals keeps its contents until prcsim_init runs.
void prcsim_useTable(ProcessTable processTable, const BodyTable& bodyTable) {
    engine::table = processTable;
    engine::bodies = &bodyTable;
    engine::states = {};
}

// The reference is to the live state, so it shows later changes too; the process number must be
// valid.
const ProcessState& prcsim_state(std::int16_t process) { return stateOf(process); }

// Accepts only the whole module and no argument; a refused call changes nothing. Calling it again
// drops all installations and empties the granulation queue without asking whether a process is
// busy, and each process then needs prcsim_install again.
Result prcsim_init(Instance instance, Argument argument) {
    const kernel::OperationName name = named("Prcsim - Init");
    if (instance != kernel::kWholeModule) {
        return report(PrcsimCode::notAcceptable, name, instance, argument);
    }
    if (argument != kernel::kNoArgument) {
        return report(PrcsimCode::argumentNotNone, name, instance, argument);
    }
    globals.currentInstance = kernel::kWholeModule;
    globals.granulationHead = kNoProcess;
    globals.granulationTail = kNoProcess;
    globals.granulationMessageQueued = false;
    globals.current = {kNoProcess, nullptr, nullptr};
    for (ProcessState& state : states) {
        state.installed = kNotInstalled;
    }
    globals.initialised = -1;
    return kernel::kDone;
}

Result prcsim_install(Instance instance, Argument argument) {
    return forNamedProcesses(instance, argument, installProcess, "Prcsim - Install");
}

Result prcsim_remove(Instance instance, Argument argument) {
    return forNamedProcesses(instance, argument, removeProcess, "Prcsim - Remove");
}

// This slot and the four after it differ only in the fixed process they run and the name they
// report; raiseSystemEvent does the checks.
Result prcsim_completeStartup(Instance instance, Argument argument) {
    return raiseSystemEvent(kStartupCompleteProcess, instance, argument, "Prcsim - CompleteStartup");
}

Result prcsim_realizeReset(Instance instance, Argument argument) {
    return raiseSystemEvent(kResetProcess, instance, argument, "Prcsim - RealizeReset");
}

Result prcsim_realizeSetdef(Instance instance, Argument argument) {
    return raiseSystemEvent(kSetDefaultProcess, instance, argument, "Prcsim - RealizeSetdef");
}

Result prcsim_launchShutdown(Instance instance, Argument argument) {
    return raiseSystemEvent(kShutdownProcess, instance, argument, "Prcsim - LaunchShutdown");
}

Result prcsim_acceptError(Instance instance, Argument argument) {
    return raiseSystemEvent(kErrorProcess, instance, argument, "Prcsim - AcceptError");
}

// Runs no body, but is not without effect: a process named here becomes the current instance, even
// if it then proves not to be installed.
Result prcsim_nop(Instance instance, Argument argument) {
    Result result = checkInitialised();
    if (result == kernel::kDone && instance != kernel::kCurrentInstance && !isProcess(instance)) {
        result = PrcsimCode::notAcceptable;
    }
    if (result == kernel::kDone && argument != kernel::kNoArgument) {
        result = PrcsimCode::argumentNotNone;
    }
    if (result == kernel::kDone) {
        const std::int16_t process = processNamedBy(instance);
        // Reached with -1 while no process is current; the test also keeps stateOf from being
        // given an invalid index.
        if (!isProcess(process)) {
            result = PrcsimCode::processRange;
        } else if (stateOf(process).installed != kInstalled) {
            result = PrcsimCode::notInstalled;
        }
    }
    return report(result, named("Prcsim - Nop"), instance, argument);
}

}  // namespace paramdb
