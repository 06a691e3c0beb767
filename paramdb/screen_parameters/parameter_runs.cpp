// Whole-system runs handed to the store: Reset and SetToFactoryDefault with
// the reset machine, whose answers bring the reset values of the mirrored
// parameters back, and Shutdown with the shutdown machine.

#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/memory_blocks.h"
#include "paramdb/screen_parameters/parameter_state.h"
#include "paramdb/store/userbase_protocol.h"

namespace paramdb {

using namespace detail;

namespace {

// Carries the runs that concern the whole module from the order to the answer. Reset and factory
// default share one path: the module state is saved and replaced by a run state, interface
// variables are refilled locally, and a machine sends the request and waits while answers are
// placed one by one. The last or a failed answer wakes the machine, which updates the parameters
// if the run began while running, then restores the saved state and answers the requester.
// Shutdown has a machine of its own that waits for no answer, only for queue room and a new block.
constexpr Instance kFrameworkCalls = -4;
constexpr std::uint8_t kAnswerKindFailed = 14;

// Ties a machine kind to the two module states of its run. The machine and the result methods both
// test it, so an answer to a reset is refused during a factory default run and outside any run.
bool servesKind(std::uint8_t kind, std::int16_t s) {
    if (kind == MachineKind::reset) {
        return s == ParameterState::resetFromRunning || s == ParameterState::resetFromReloaded;
    }
    return kind == MachineKind::factoryDefault &&
           (s == ParameterState::factoryFromRunning || s == ParameterState::factoryFromReloaded);
}

// For the runs the machine index is the instance to which the answers come back. Shutdown passes
// the whole module instead, as it expects none.
AnswerHead headFor(Instance index, std::uint8_t method) { return {0, {kParameterModule, method}, index}; }

// The end of a run: the module state it began in, the machine free, the
// requester answered.
Result endRun(Instance index, Result runResult) {
    ModuleRam& module = ram();
    // Only a run state has a saved state to go back to. In any other state savedState could be
    // left from an earlier run.
    if (!isRunState(module.moduleState)) {
        return ParameterCode::wrongStateForAll;
    }
    module.moduleState = static_cast<std::int16_t>(module.savedState);
    RequestMachine& machine = machineAt(index);
    // Address and result are copied because both fields are reset on the machine before the
    // requester is answered.
    const kernel::AnswerAddress address = machine.answerAddress;
    const Result result = machine.result;
    parameter_releaseMachine(index);
    machine.answerAddress.answerRoutine = kernel::kNobodyAnswered;
    machine.result = kernel::kHandedBack;
    if (machine.answerOwed != 0) {
        // The requester learns the outcome of the request itself from the machine's result. The
        // result of the closing update goes only to the caller of the machine, through the return
        // value.
        const std::uint8_t kind = result == kernel::kHandedBack ? kernel::kAnswerKindDone : kAnswerKindFailed;
        if (const Result r = kernel::answerTo(address, {result, address.tag, kind, kernel::kNoAnswerData});
            kernel::isFailure(r)) {
            return r;
        }
    }
    return runResult;
}

}  // namespace

namespace detail {

// Serves both runs, with the kind choosing the request, the result method and the waiting state.
// The argument is ignored, so the result methods can pass on whatever they were called with.
Result parameter_resetMachine(Instance index, Argument) {
    if (!isMachineIndex(index)) {
        return ParameterCode::machineRange;
    }
    RequestMachine& machine = machineAt(index);
    // Kind and module state must agree, so the machine cannot go on once the run state has been
    // left.
    if (!servesKind(machine.kind, ram().moduleState)) {
        return ParameterCode::wrongMachineState;
    }
    const bool reset = machine.kind == MachineKind::reset;
    for (;;) {
        switch (machine.state) {
        case MachineState::start:
            // These calls stay disabled until evaluate enables them again, so every path that ends
            // a run has to pass through that state.
            kernel::dispatcher_disable(kFrameworkCalls, kernel::kNoArgument);
            machine.state = MachineState::write;
            break;
        case MachineState::write:
            writeRequest(kernel::blockOf(machine.block),
                         headFor(index, reset ? ParameterMethod::resetResult : ParameterMethod::setDefResult),
                         reset ? RequestCode::reset : RequestCode::setDefault);
            machine.state = MachineState::send;
            break;
        case MachineState::send: {
            const Result r = sendForAnswer(index, parameter_resetMachine,
                                           reset ? MachineState::waitReset : MachineState::waitSetDefault);
            // The starter has only been told that an answer follows, so endRun has to send the
            // outcome to the stored address.
            machine.answerOwed = 1;
            return r;
        }
        // Entered from the result methods, after the final answer or a failed one.
        case MachineState::waitReset:
        case MachineState::waitSetDefault:
            parameter_answerArrived(machine);
            machine.state = MachineState::takeBlock;
            break;
        case MachineState::takeBlock:
            if (const Result r = takeBlockAfterAnswer(index, parameter_resetMachine); r != kernel::kDone) {
                // The answer that woke the machine has been dealt with, so a shortage of blocks is
                // not reported as a failure. The run stays open until the recovery call gets a
                // block.
                return r == kernel::kGoesOnLater ? kernel::kDone : r;
            }
            break;
        case MachineState::evaluate: {
            Result runResult = kernel::kDone;
            // A run begun in the reloaded state skips the update. Otherwise the update comes
            // first, with the change marks still in place, and the marks are cleared after it.
            if (isRunFromRunning(ram().moduleState)) {
                runResult = parameter_update(kernel::kWholeModule, kernel::kNoArgument);
                parameter_clearChanged();
            }
            // Enabled only after the update, so these calls do not come in between while the new
            // values are being passed on.
            kernel::dispatcher_enable(kFrameworkCalls, kernel::kNoArgument);
            machine.state = MachineState::start;
            return endRun(index, runResult);
        }
        default:
            return ParameterCode::wrongMachineState;
        }
    }
}

}  // namespace detail

namespace {

// Takes a machine for a run over the whole module (reset, factory default,
// shutdown) and starts it.
Result startModuleRun(std::uint8_t kind, kernel::Method machineRoutine, Argument argument) {
    std::int16_t index = 0;
    if (const Result r = takeMachineFor(kind, kernel::recordAt<const ParameterRunOrder>(argument).answerAddress, index);
        r != kernel::kDone) {
        return r;
    }
    RequestMachine& machine = machineAt(index);
    machine.parameter = kernel::kWholeModule;
    // Success is assumed from the start and replaced only by a failed answer, so a run whose
    // answers all fit ends with this value.
    machine.result = kernel::kHandedBack;
    return machineRoutine(index, kernel::kNoArgument);
}

// A run begins: interface variables take their reset values (a factory
// default run refills those that defer their update from their defaults).
Result beginRun(Instance instance, Argument argument, bool factory) {
    ModuleRam& module = ram();
    if (!isUsableState(module.moduleState)) {
        return ParameterCode::notUsable;
    }
    if (instance != kernel::kWholeModule) {
        return ParameterCode::notForModule;
    }
    if (argument == kernel::kNoArgument) {
        return ParameterCode::noArgument;
    }
    const std::int16_t state = module.moduleState;
    // Only these two states can begin a run. A second order during a run is refused here, which
    // keeps savedState from being overwritten with a run state.
    if (state != ParameterState::running && state != ParameterState::reloaded) {
        return ParameterCode::wrongStateForAll;
    }
    module.savedState = state;
    const bool running = state == ParameterState::running;
    // The run state records both the kind of run and where it began. The first decides which
    // answers are accepted, the second whether an update follows.
    module.moduleState = factory ? (running ? ParameterState::factoryFromRunning : ParameterState::factoryFromReloaded)
                                 : (running ? ParameterState::resetFromRunning : ParameterState::resetFromReloaded);
    for (std::int16_t p = kFirstInterfaceParameter; p < kScreenParameterCount; ++p) {
        const ScreenParameterDescriptor& d = descriptorOf(p);
        const ValueRecord* record = factory ? d.defaultRecord : d.resetRecord;
        // Reset refills only variables that have a reset record, while a factory default run goes
        // by the update setting and uses the default record.
        const bool refill = factory ? d.deferredUpdate == 0 : record != nullptr;
        if (!isInterfaceOnly(d) || isConstant(d) || !refill) {
            continue;
        }
        if (const Result r = parameter_readValueRecord(d, record, d.storage, d.attributeStorage, d.unitStorage,
                                                       kAllScreenElements);
            r != kernel::kDone) {
            return r;
        }
    }
    return startModuleRun(factory ? MachineKind::factoryDefault : MachineKind::reset, parameter_resetMachine,
                          argument);
}

// Handles the answers of both runs. The module state is tested before the machine index, so an
// answer that comes outside its run is refused whatever machine it names.
Result resetAnswer(Instance index, Argument argument, bool factory) {
    const std::int16_t state = ram().moduleState;
    if (!servesKind(factory ? MachineKind::factoryDefault : MachineKind::reset, state)) {
        return ParameterCode::notUsable;
    }
    if (!isMachineIndex(index)) {
        return ParameterCode::machineRange;
    }
    if (argument == kernel::kNoArgument) {
        return ParameterCode::noArgument;
    }
    RequestMachine& machine = machineAt(index);
    Answer answer{};
    if (!readAnswer(argument, AnswerKind::result, answer)) {
        return ParameterCode::rangeBeyond;
    }
    // An answer without a parameter brings no value and only reports the end of the run. It must
    // carry no flags, and the machine goes on with the result it already holds.
    if (answer.screenParameter == kNoScreenReference) {
        if (answer.flags != 0) {
            return ParameterCode::flagsNotZero;
        }
        return parameter_resetMachine(index, argument);
    }
    Result r = parameter_checkAnswer(index, answer);
    // Refused without waking the machine, which goes on waiting for the answer it does expect.
    if (r == ParameterCode::noAnswerExpected) {
        return r;
    }
    if (r == kernel::kDone) {
        r = parameter_placeAnswer(answer);
    }
    if (r != kernel::kDone) {
        // Stored before the machine runs, so that endRun reports this failure to the requester.
        // The module still returns to its saved state.
        machine.result = r;
        parameter_resetMachine(index, argument);
        return r;
    }
    // Both low bits clear mark the last answer. With either of them set, the machine keeps waiting
    // for more.
    return (answer.flags & 3) == 0 ? parameter_resetMachine(index, argument) : kernel::kDone;
}

}  // namespace

Result parameter_reset(Instance instance, Argument argument) {
    return reportAs(beginRun(instance, argument, false), "Parameter - Reset", instance, argument);
}

Result parameter_setToFactoryDefault(Instance instance, Argument argument) {
    return reportAs(beginRun(instance, argument, true), "Parameter - SetToFactoryDefault", instance, argument);
}

Result parameter_resetResult(Instance instance, Argument argument) {
    return reportAs(resetAnswer(instance, argument, false), "Parameter - ResetResult", instance, argument);
}

Result parameter_setDefResult(Instance instance, Argument argument) {
    return reportAs(resetAnswer(instance, argument, true), "Parameter - SetDefResult", instance, argument);
}

// ---- Shutdown ----

namespace detail {

// The store shuts down on this request and answers nothing; the requester
// hears the result the machine holds once the request is out.
Result parameter_shutdownMachine(Instance index, Argument) {
    // No module state is tested here, only the kind, because shutdown does not switch the module
    // to a run state.
    RequestMachine& machine = machineAt(index);
    if (machine.kind != MachineKind::shutdown) {
        return ParameterCode::wrongMachineState;
    }
    for (;;) {
        switch (machine.state) {
        case MachineState::start:
            machine.state = MachineState::write;
            break;
        case MachineState::write:
            writeRequest(kernel::blockOf(machine.block), headFor(kernel::kWholeModule, ParameterMethod::shutdown),
                         RequestCode::shutdown);
            machine.state = MachineState::send;
            break;
        case MachineState::send: {
            const Result r = sendBlock(index, parameter_shutdownMachine, false);
            if (r == kernel::kGoesOnLater) {
                // The starting call returns now, so the requester must be answered once a recovery
                // call has brought the machine to its end.
                machine.answerOwed = 1;
                return kernel::kAnswerFollows;
            }
            if (r != kernel::kDone) {
                return r;
            }
            // There is no answer to wait for, so the machine goes straight on to replace the block
            // it has just given away.
            machine.state = MachineState::takeBlock;
            break;
        }
        case MachineState::takeBlock: {
            const Result r = takeBlock(index, parameter_shutdownMachine, machine.block);
            if (r == kernel::kGoesOnLater) {
                // If an answer is already owed, this is a recovery call and the requester knows
                // that it has to wait. Otherwise it is still the starting call, which must say so
                // now.
                if (machine.answerOwed != 0) {
                    return kernel::kDone;
                }
                machine.answerOwed = 1;
                return kernel::kAnswerFollows;
            }
            if (r != kernel::kHandedBack) {
                return ParameterCode::noBlock;
            }
            machine.state = MachineState::start;
            parameter_releaseMachine(index);
            // If nothing was parked, the starting call is still running and its return value tells
            // the requester. Otherwise the requester gets the stored result, which startModuleRun
            // set to success.
            return machine.answerOwed != 0
                       ? answerRequester(machine, machine.result, kernel::kAnswerKindDone, kernel::kNoAnswerData)
                       : kernel::kDone;
        }
        default:
            return ParameterCode::wrongMachineState;
        }
    }
}

}  // namespace detail

namespace {

Result shutdown(Instance instance, Argument argument) {
    // Reset and factory default can also begin in the reloaded state, but shutdown asks for a
    // running module.
    if (!isRunning()) {
        return ParameterCode::notRunning;
    }
    if (instance != kernel::kWholeModule) {
        return ParameterCode::notForModule;
    }
    if (argument == kernel::kNoArgument) {
        return ParameterCode::noArgument;
    }
    return startModuleRun(MachineKind::shutdown, parameter_shutdownMachine, argument);
}

}  // namespace

Result parameter_shutdown(Instance instance, Argument argument) {
    return reportAs(shutdown(instance, argument), "Parameter - Shutdown", instance, argument);
}

}  // namespace paramdb
