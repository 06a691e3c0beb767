// What every request machine of the Parameter module shares (taking blocks,
// handing requests out, answering the requester), the install machine that
// fetches the values of the screen parameters from the store with its
// result method, and the request watchdog. A machine writes its request
// into the block it owns, takes a spare block or a new one, hands the
// request to the Translator and waits; a shortage of blocks or queue room
// parks it in its state until the recovery call runs it again.

#include <algorithm>

#include "kernel/core/agency.h"
#include "kernel/core/call_message.h"
#include "kernel/core/queues.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/translator.h"
#include "paramdb/screen_parameters/parameter_state.h"
#include "paramdb/store/userbase_protocol.h"

namespace paramdb {

using namespace detail;

namespace detail {

// Runs the dialogue with the store as state machines that keep all progress in their
// RequestMachine, so that any call can return while waiting and a later one can resume. For an
// install, the walk gathers neighbouring parameters into a run, the run is written and sent, and
// the result method places each answer and wakes the machine after the last one. The machine then
// takes a new block before it judges the result and walks on. The watchdog, driven by a periodic
// timer, fails machines whose answers stay out and makes their parameters idle again.
Result takeBlock(Instance index, kernel::Method recovery, std::intptr_t& target) {
    kernel::RamRecoveryRequest request{{1, kernel::kWholeModule, 0}, {recovery, index, kernel::kNoArgument, {}}};
    const Result r = ram().port.allocate(2, kernel::argumentOf(&request));
    if (r == kernel::kHandedBack) {
        target = request.request.data;
    }
    return r;
}

// Ownership of the block passes on only when the send succeeds. If it is parked or fails, the
// machine keeps the block, so a recovery call can send the same request again.
Result sendBlock(Instance index, kernel::Method recovery, bool callback) {
    RequestMachine& machine = machineAt(index);
    kernel::EventRequest event{machine.block, kernel::blockOf(machine.block).length, kernel::kHandOnBlock,
                               {recovery, index, kernel::kNoArgument, {}}};
    const Result r = (callback ? ram().port.sendCallback : ram().port.send)(kernel::kCurrentInstance,
                                                                             kernel::argumentOf(&event));
    if (r == kernel::kGoesOnLater || kernel::isFailure(r)) {
        return r;
    }
    // The block now belongs to the receiver, so the machine must forget it and may not write to or
    // free it.
    machine.block = kNoBlock;
    return kernel::kDone;
}

// The caller hears kAnswerFollows both when the request is out and when it is parked. The
// difference lies in the state: a parked machine stays in its send state and sends again on
// recovery, while one that has sent moves to the given waiting state.
Result sendForAnswer(Instance index, kernel::Method recovery, std::int16_t waiting) {
    const Result r = sendBlock(index, recovery, false);
    if (r != kernel::kDone) {
        return r == kernel::kGoesOnLater ? kernel::kAnswerFollows : r;
    }
    machineAt(index).state = waiting;
    parameter_requestSent(machineAt(index));
    return kernel::kAnswerFollows;
}

// The block that carried the request was given away, so a new one is needed before the machine can
// write again or be released. During a shortage the state stays as it is, and the recovery call
// enters this step once more.
Result takeBlockAfterAnswer(Instance index, kernel::Method recovery) {
    RequestMachine& machine = machineAt(index);
    const Result r = takeBlock(index, recovery, machine.block);
    if (r == kernel::kGoesOnLater) {
        return r;
    }
    if (r != kernel::kHandedBack) {
        return ParameterCode::noBlock;
    }
    machine.state = MachineState::evaluate;
    return kernel::kDone;
}

// The tag of the stored address goes back with the answer, which lets the requester match it to
// its order.
Result answerRequester(const RequestMachine& machine, Result result, std::uint8_t kind, std::intptr_t data) {
    return kernel::answerTo(machine.answerAddress, {result, machine.answerAddress.tag, kind, data});
}

// A parameter is not idle from the moment it joins a request until its answer is complete, the run
// fails or the watchdog gives up. AttachRemote refuses a parameter in that time, because moving
// the window would no longer fit the request under way.
void setIdle(std::int16_t p, bool idle) {
    ScreenParameterState& state = stateOf(p);
    state.stateFlags = static_cast<std::uint8_t>(idle ? state.stateFlags | StateFlag::idle
                                                      : state.stateFlags & ~StateFlag::idle);
}

// Called at the end of a module install and after the update that closes a run begun while
// running, so the values these brought do not stay marked as changed.
void parameter_clearChanged() {
    for (ScreenParameterState& state : ram().parameters) {
        state.resultChanged = 0;
        state.stateFlags &= static_cast<std::uint8_t>(~StateFlag::handedOut);
    }
}

}  // namespace detail

namespace {

// The machine index goes out as the instance, so the result method is called with the machine that
// the answer belongs to.
AnswerHead headFor(Instance index, std::uint8_t method) { return {0, {kParameterModule, method}, index}; }

// ---- Install walk ----

// Prepares a parameter met for the first time; 0 or the failure.
Result prepareParameter(std::int16_t p) {
    const ScreenParameterDescriptor& d = descriptorOf(p);
    // A single unit word is set before validation and before a default record is read, so neither
    // finds an old unit there. An interface-only parameter gets its own receiver unit, the others
    // start without one.
    if (unitKindOf(d) == ScreenFlag::unitSingle && !isConstant(d)) {
        if (d.unitStorage == nullptr) {
            return ParameterCode::unitWordMissing;
        }
        d.unitStorage[0] = isInterfaceOnly(d) ? d.receiverUnit : kNoScreenReference;
    }
    if (const Result r = parameter_validateDescriptor(ram().table, p); r != kernel::kDone) {
        return r;
    }
    // No request is sent for interface-only parameters and examine marks them valid right after
    // this, so an immediately updated variable must get its default value here.
    if (isInterfaceOnly(d) && isVariable(d) && d.deferredUpdate == kImmediateUpdate) {
        return parameter_readValueRecord(d, d.defaultRecord, d.storage, d.attributeStorage, d.unitStorage,
                                         kAllScreenElements);
    }
    return kernel::kDone;
}

// Closes the open run but sends nothing itself. The machine's next state writes one request for
// all parameters from firstParameter to lastRequested, each with all its elements.
void sendRun(RequestMachine& machine) {
    machine.state = MachineState::write;
    machine.element = kAllScreenElements;
}

// A windowed parameter is asked for alone, from its window start to the end
// of the window or of the receiver array.
void requestWindow(RequestMachine& machine, std::int16_t p) {
    const ScreenParameterDescriptor& d = descriptorOf(p);
    const std::uint16_t start = stateOf(p).windowStart;
    machine.firstParameter = machine.lastRequested = p;
    setIdle(p, false);
    machine.element = start;
    // With 10 receiver elements, a window of 4 and start 8, 12 exceeds 10, so only elements 8 and
    // 9 are asked for here. continueWalk asks for the other two once these have arrived.
    machine.count = start + d.elementCount > d.receiverCount ? static_cast<std::uint16_t>(d.receiverCount - start)
                                                              : d.elementCount;
    machine.state = MachineState::write;
}

// One step of state 1; `leave` is set when the walk must leave state 1.
Result examine(RequestMachine& machine, bool& leave) {
    // If 5, 6 and 8 need values and 7 is a constant, 5 opens a run, 6 joins it and 7 closes it.
    // After the answer the walk resumes at 7, finds it valid, and opens a new run at 8.
    const std::int16_t p = machine.currentParameter;
    const bool runOpen = machine.firstParameter != kNoScreenReference;
    ScreenParameterState& state = stateOf(p);
    // A parameter that closes a run is examined again after the answer. One still not installed,
    // such as a windowed one, is therefore prepared a second time, so preparation must bear
    // repeating.
    if (state.status == kStatusNotInstalled) {
        if (const Result r = prepareParameter(p); r != kernel::kDone) {
            return r;
        }
    }
    // Leaving is the normal outcome. Only a parameter that joins a run, or one that needs nothing
    // while no run is open, keeps the walk going.
    leave = true;
    if (runOpen && p != machine.lastRequested + 1) {
        machine.currentParameter = machine.lastRequested;
        sendRun(machine);
        return kernel::kDone;
    }
    const ScreenParameterDescriptor& d = descriptorOf(p);
    const bool needsNothing = state.status != kStatusNotInstalled;
    // The store holds no value to fetch for these, so they count as valid once they are prepared.
    const bool local = isConstant(d) || isInterfaceOnly(d);
    if (needsNothing || local) {
        if (!needsNothing) {
            state.status = kStatusValid;
        }
        leave = runOpen;
        if (runOpen) {
            sendRun(machine);
        }
        return kernel::kDone;
    }
    if (isWindowed(d)) {
        // The open run goes out first and the windowed parameter is left untouched. The walk comes
        // back to it because it resumes right after lastRequested.
        if (runOpen) {
            sendRun(machine);
        } else {
            requestWindow(machine, p);
        }
        return kernel::kDone;
    }
    if (!runOpen) {
        machine.firstParameter = p;
    }
    machine.lastRequested = p;
    // Cleared as soon as the parameter joins, before the request is written, so that nothing else
    // starts on it while the run is still being gathered.
    setIdle(p, false);
    leave = false;
    return kernel::kDone;
}

Result endWalk(Instance index) {
    RequestMachine& machine = machineAt(index);
    // Only the walk of a module install switches the module to running. A walk started by
    // AttachRemote finds another state here and leaves it and the change marks alone.
    if (ram().moduleState == ParameterState::installing) {
        parameter_clearChanged();
        ram().moduleState = ParameterState::running;
    }
    parameter_releaseMachine(index);
    // answerOwed is set once a request has been written. Without it the starting call has not
    // returned yet, and its return value is the answer. The machine is read after its release, so
    // the release must leave answerOwed and the address intact.
    return machine.answerOwed != 0 ? answerRequester(machine, kernel::kDone, 0, kernel::kNoAnswerData)
                                   : kernel::kDone;
}

// Walks from the current parameter until a request is due or the walk
// ends (`ended`: the machine is released and its requester answered).
Result walk(Instance index, bool& ended) {
    RequestMachine& machine = machineAt(index);
    while (machine.state == MachineState::examine) {
        bool leave = false;
        // A parameter that cannot be prepared ends the whole walk. The machine is freed and the
        // failure goes back through the return value.
        if (const Result r = examine(machine, leave); r != kernel::kDone) {
            parameter_releaseMachine(index);
            ended = true;
            return r;
        }
        if (leave) {
            return kernel::kDone;
        }
        ++machine.currentParameter;
        if (machine.currentParameter > machine.lastParameter) {
            // No run is open behind the last parameter, so nothing is left to fetch. Otherwise the
            // last run still has to be sent, and continueWalk ends the walk after its answer.
            if (machine.firstParameter == kNoScreenReference) {
                ended = true;
                return endWalk(index);
            }
            machine.currentParameter = machine.lastRequested;
            sendRun(machine);
        }
    }
    return kernel::kDone;
}

void writeInstallRequest(Instance index) {
    RequestMachine& machine = machineAt(index);
    // A request names a first parameter and a number, so a run must be without gaps: 5 to 7 goes
    // out as first 5 and number 3.
    writeRequest(kernel::blockOf(machine.block), headFor(index, ParameterMethod::installResult),
                 InstallRequest{machine.firstParameter,
                                static_cast<std::int16_t>(machine.lastRequested - machine.firstParameter + 1),
                                machine.element, machine.count});
    // kAllScreenElements is a marker and not a position, so for whole parameters the answers are
    // expected from element 0.
    machine.expectedElement = machine.element == kAllScreenElements ? std::uint16_t{0} : machine.element;
}

// A refused answer ends the run: its parameters are idle again and the
// requester hears the refusal.
Result failRun(Instance index) {
    RequestMachine& machine = machineAt(index);
    // Without an open run only the current parameter is concerned. The bounds are copied before
    // the release, so the loop below does not depend on what the release does to the machine.
    const bool recorded = machine.firstParameter != kNoScreenReference;
    const std::int16_t first = recorded ? machine.firstParameter : machine.currentParameter;
    const std::int16_t last = recorded ? machine.lastRequested : machine.currentParameter;
    parameter_releaseMachine(index);
    // The lower bound and isScreenParameter keep the loop inside the parameter table even if a
    // bound is kNoScreenReference or another number outside it.
    for (std::int16_t p = std::max<std::int16_t>(first, 0); p <= last && isScreenParameter(p); ++p) {
        setIdle(p, true);
    }
    return machine.answerOwed != 0 ? answerRequester(machine, machine.result, 0, kernel::kNoAnswerData)
                                   : machine.result;
}

// State 5 after a complete answer: the rest of a wrapped window, or the
// next parameter.
Result continueWalk(Instance index, bool& ended) {
    RequestMachine& machine = machineAt(index);
    const std::int16_t p = machine.lastRequested;
    const ScreenParameterDescriptor& d = descriptorOf(p);
    const std::uint16_t start = stateOf(p).windowStart;
    // True only after the first part of a wrapped window, since the second part starts at element
    // 0 and not at the window start. With start 8, window 4 and receiver 10 the second part has (8
    // + 4) % 10 = 2 elements.
    if (isWindowed(d) && machine.element == start && machine.count < d.elementCount) {
        machine.element = 0;
        machine.count = static_cast<std::uint16_t>((start + d.elementCount) % d.receiverCount);
        machine.state = MachineState::write;
        return kernel::kDone;
    }
    machine.currentParameter = static_cast<std::int16_t>(p + 1);
    // Clearing firstParameter marks that no run is open, which lets the next examined parameter
    // begin one.
    machine.firstParameter = kNoScreenReference;
    if (machine.currentParameter > machine.lastParameter) {
        ended = true;
        return endWalk(index);
    }
    machine.state = MachineState::examine;
    return kernel::kDone;
}

}  // namespace

namespace detail {

// Runs through the states until it has to wait or the walk ends. It is entered by the starting
// call, by the recovery calls and by the result method, and the stored state alone tells where to
// go on, which is why no argument is accepted.
Result parameter_installMachine(Instance index, Argument argument) {
    if (argument != kernel::kNoArgument) {
        return ParameterCode::argumentNotNone;
    }
    RequestMachine& machine = machineAt(index);
    if (machine.kind != MachineKind::install) {
        return ParameterCode::wrongMachineState;
    }
    bool ended = false;
    for (;;) {
        switch (machine.state) {
        case MachineState::start:
            if (!isScreenParameter(machine.firstParameter)) {
                return ParameterCode::parameterRange;
            }
            // On entry firstParameter holds the start of the order, but during the walk it means
            // the start of the open run. It is therefore moved to currentParameter and cleared.
            machine.currentParameter = machine.firstParameter;
            machine.firstParameter = kNoScreenReference;
            machine.state = MachineState::examine;
            break;
        case MachineState::examine:
            if (const Result r = walk(index, ended); r != kernel::kDone || ended) {
                return r;
            }
            break;
        case MachineState::write:
            // From here on the starting call returns before the result is known, so the result
            // must reach the requester through its answer address.
            machine.answerOwed = 1;
            writeInstallRequest(index);
            machine.state = MachineState::send;
            break;
        case MachineState::send:
            return sendForAnswer(index, parameter_installMachine, MachineState::waitInstall);
        // Reached when the result method calls the machine after the last or a failed answer.
        case MachineState::waitInstall:
            parameter_answerArrived(machine);
            machine.state = MachineState::takeBlock;
            break;
        case MachineState::takeBlock:
            if (const Result r = takeBlockAfterAnswer(index, parameter_installMachine); r != kernel::kDone) {
                // A shortage is no failure for the caller, which is the result method or a
                // recovery call. The machine stays in this state and is run again later.
                return r == kernel::kGoesOnLater ? kernel::kDone : r;
            }
            break;
        case MachineState::evaluate:
            // The result is judged only now that the machine holds a block again, so a refused run
            // also releases its machine with one.
            if (machine.result != kernel::kHandedBack) {
                return failRun(index);
            }
            if (const Result r = continueWalk(index, ended); r != kernel::kDone || ended) {
                return r;
            }
            break;
        default:
            return ParameterCode::wrongMachineState;
        }
    }
}

}  // namespace detail

namespace {

// The parameter is complete when the answer reaches its last element
// (a windowed one counted from its window start).
void completeParameter(const Answer& a) {
    const ScreenParameterDescriptor& d = descriptorOf(a.screenParameter);
    ScreenParameterState& state = stateOf(a.screenParameter);
    // A string counts as one element, whatever number the answer carries.
    const std::uint16_t elements = isString(d.valueType) ? std::uint16_t{1} : a.count;
    std::uint32_t reached = a.first + elements;
    if (isWindowed(d)) {
        // Counts from the window start around the ring. With receiver 10, start 8 and window 4, an
        // answer for elements 8 and 9 reaches 2 and leaves the parameter incomplete; the next one
        // for 0 and 1 reaches 4 and completes it.
        reached = (a.first + elements - 1u + d.receiverCount - state.windowStart) % d.receiverCount + 1u;
    }
    if (reached >= d.elementCount) {
        state.stateFlags = static_cast<std::uint8_t>((state.stateFlags & ~StateFlag::handedOut) | StateFlag::idle);
        state.status = kStatusValid;
    }
}

// Checks the answer, places its values and wakes the machine when the request is finished. The
// index must be tested first, because it selects the machine whose order decides which module
// states are allowed.
Result installAnswer(Instance index, Argument argument) {
    if (!isMachineIndex(index)) {
        return ParameterCode::machineRange;
    }
    if (argument == kernel::kNoArgument) {
        return ParameterCode::noArgument;
    }
    RequestMachine& machine = machineAt(index);
    const std::int16_t state = ram().moduleState;
    // A machine that works for the whole module takes answers only during the install. One that
    // works for a single parameter needs a usable module with no reset or factory default run
    // under way.
    const bool wrongState = machine.parameter == kernel::kWholeModule
                                ? state != ParameterState::installing
                                : !isUsableState(state) || isRunState(state);
    if (wrongState) {
        return ParameterCode::notUsable;
    }
    Answer answer{};
    Result r = readAnswer(argument, AnswerKind::result, answer) ? kernel::kDone : Result{ParameterCode::rangeBeyond};
    if (r == kernel::kDone) {
        r = parameter_checkAnswer(index, answer);
    }
    // An answer nobody waits for must not disturb the machine, which may be in the middle of
    // something else, so it is refused without a change of state.
    if (r == ParameterCode::noAnswerExpected) {
        return r;
    }
    if (r == kernel::kDone) {
        r = parameter_placeAnswer(answer);
    }
    if (r != kernel::kDone) {
        // The failure is stored before the machine runs, because its evaluate state reads it and
        // ends the run. The sender of the answer gets the same result through the return value.
        machine.result = r;
        parameter_installMachine(index, kernel::kNoArgument);
        return r;
    }
    completeParameter(answer);
    // More answers to this request follow, so the machine stays in its waiting state.
    if ((answer.flags & 3) == 1) {
        return kernel::kDone;
    }
    // This is the value that evaluate takes as success.
    machine.result = kernel::kHandedBack;
    return parameter_installMachine(index, kernel::kNoArgument);
}

}  // namespace

Result parameter_installResult(Instance instance, Argument argument) {
    return reportAs(installAnswer(instance, argument), "Parameter - InstallResult", instance, argument);
}

// ---- Watchdog ----

namespace {

// A machine failed while it waits leaves with exactly one block of its own,
// as every free machine holds one: one that handed its request over and
// waits for the answer before taking a new block gets one now, and one that
// also took a spare gives the spare back.
void keepOneBlock(Instance index) {
    RequestMachine& machine = machineAt(index);
    // The request's block is gone but a spare is there, so the spare takes its place and nothing
    // has to be allocated or freed.
    if (machine.block == kNoBlock && machine.spareBlock != kNoBlock) {
        useSpareBlock(machine);
        return;
    }
    if (machine.spareBlock != kNoBlock) {
        kernel::ram_free(kernel::kWholeModule, machine.spareBlock);
        machine.spareBlock = kNoBlock;
    }
    if (machine.block == kNoBlock) {
        // Allocated without a recovery routine, since a later recovery call would run a machine
        // that has been released in the meantime.
        kernel::RamRequest request{1, kernel::kWholeModule, 0};
        if (kernel::ram_alloc(2, kernel::argumentOf(&request)) == kernel::kHandedBack) {
            machine.block = request.data;
        }
    }
}

// The parameters a failed install or stalled transfer kept busy are idle
// again, so that they can be installed, placed and transferred anew.
void releaseParameters(const RequestMachine& machine) {
    if (machine.kind == MachineKind::transfer) {
        // Only a transfer in one of these two states is counted as stalled. The count is tested
        // first so that it cannot drop below 0.
        const bool stalled = machine.state == MachineState::takeBlock || machine.state == MachineState::send;
        if (stalled && ram().stalledTransfers > 0) {
            --ram().stalledTransfers;
        }
        setIdle(machine.parameter, true);
        return;
    }
    // Without an open run an install machine has made no parameter busy, so there is nothing to
    // give back.
    if (machine.kind != MachineKind::install || machine.firstParameter == kNoScreenReference) {
        return;
    }
    for (std::int16_t p = machine.firstParameter; p <= machine.lastRequested && isScreenParameter(p); ++p) {
        setIdle(p, true);
    }
}

}  // namespace

// Runs once per timer period. It first decides whether the module as a whole has gone silent, then
// visits the taken machines and fails those that are affected.
Result parameter_timeoutFct(Instance instance, Argument argument) {
    constexpr const char* label = "Parameter - TimeoutFct";
    ModuleRam& module = ram();
    if (instance != kernel::kWholeModule) {
        return reportAs(ParameterCode::notForModule, label, instance, argument);
    }
    if (!isUsableState(module.moduleState)) {
        return reportAs(ParameterCode::notUsable, label, instance, argument);
    }
    if (argument != kernel::kNoArgument) {
        return reportAs(ParameterCode::argumentNotNone, label, instance, argument);
    }
    // Periods count only while answers are outstanding, so a module with nothing to wait for never
    // grows silent.
    if (module.outstandingAnswers != 0) {
        ++module.watchdogTicks;
    }
    // When no answer has come for two periods every taken machine fails;
    // a machine whose own answer has been awaited that long fails too,
    // while answers to the others still come: its answer is lost, and its
    // requester (an editor holding the keys back) must hear of it.
    const bool silent = module.watchdogTicks >= 2;
    Result result = kernel::kDone;
    for (std::int16_t i = 0; i < static_cast<std::int16_t>(kMachineCount) && result == kernel::kDone; ++i) {
        RequestMachine& machine = machineAt(i);
        if (machine.state == kMachineFree) {
            continue;
        }
        // The tick is counted only for a machine that awaits an answer. If its count starts at 0,
        // it fails at the second tick, between one and two minutes after it began to wait.
        const bool lost = machine.awaitsAnswer && ++machine.awaitedTicks >= 2;
        if (!silent && !lost) {
            continue;
        }
        // One lost answer is taken off the common count while the others are still expected. In
        // the silent case the count is set to 0 as a whole after the loop.
        if (lost && !silent && module.outstandingAnswers > 0) {
            --module.outstandingAnswers;
        }
        if (answerRequester(machine, ParameterCode::watchdogExpired, 0, kernel::kNoAnswerData) != kernel::kDone) {
            result = ParameterCode::answerRoutineFailed;
        }
        // Block and parameters are settled before the release, because both steps read the block,
        // kind, state and run bounds that still describe the failed request.
        keepOneBlock(i);
        releaseParameters(machine);
        parameter_releaseMachine(i);
    }
    if (silent) {
        module.outstandingAnswers = 0;
        module.watchdogTicks = 0;
    }
    return reportAs(result, label, instance, argument);
}

namespace {

constexpr std::uint16_t kWatchdogPeriod = 6000;  // ticks of 10 ms: one minute
constexpr std::uint8_t kTimeoutMethod = 43;

// The stored call with which the watchdog's timer runs TimeoutFct in queue
// context 0.
kernel::MemoryBlock makeTimeoutMessage() {
    kernel::MemoryBlock block = kernel::staticBlock(kParameterModule, kernel::kWholeModule);
    kernel::writeCall(block, 0, {kParameterModule, kTimeoutMethod}, kernel::kWholeModule);
    return block;
}
// The timer is given the address of this block and is found again by it, so the block must live as
// long as the timer and be the same one for installing and removing.
kernel::MemoryBlock timeoutMessage = makeTimeoutMessage();

// Shared by installing and removing: both concern the whole module, need a usable state and take
// no argument.
Result timerChecks(Instance instance, Argument argument) {
    if (instance != kernel::kWholeModule) {
        return ParameterCode::notForModule;
    }
    if (!isUsableState(ram().moduleState)) {
        return ParameterCode::notUsable;
    }
    return argument == kernel::kNoArgument ? kernel::kDone : Result{ParameterCode::argumentNotNone};
}

Result installTimer(Instance instance, Argument argument) {
    if (const Result r = timerChecks(instance, argument); r != kernel::kDone) {
        return r;
    }
    kernel::AgencyTimerRequest timer{kWatchdogPeriod, kernel::TimerKind::periodicCall, kernel::queue_post, 0,
                                     kernel::dataAddressOf(timeoutMessage)};
    const Result r = kernel::agency_setTime(0, kernel::argumentOf(&timer));
    // Any result that is not a failure counts as installed, whereas removing accepts only kDone.
    return kernel::isFailure(r) ? r : kernel::kDone;
}

Result removeTimer(Instance instance, Argument argument) {
    if (const Result r = timerChecks(instance, argument); r != kernel::kDone) {
        return r;
    }
    // Routine, queue context and message address must equal those given at installation, as
    // together they identify the timer.
    kernel::AgencyTimerKey key{kernel::queue_post, 0, kernel::dataAddressOf(timeoutMessage)};
    const Result r = kernel::agency_removeTime(0, kernel::argumentOf(&key));
    return r == kernel::kDone ? kernel::kDone : Result{ParameterCode::timerNotRemoved};
}

// A windowed parameter shows another part of its receiver array: the new
// window is read from the store.
Result attachRemote(Instance instance, Argument argument) {
    if (!isRunning()) {
        return ParameterCode::notUsable;
    }
    if (const Result r = checkParameterCall(instance, argument); r != kernel::kDone) {
        return r;
    }
    ScreenParameterState& state = stateOf(instance);
    const ScreenParameterDescriptor& d = descriptorOf(instance);
    if (isInterfaceOnly(d)) {
        return ParameterCode::interfaceOnly;
    }
    if (!isWindowed(d)) {
        return ParameterCode::notWindowed;
    }
    const auto& order = kernel::recordAt<const ParameterAttachOrder>(argument);
    if (order.windowStart >= d.receiverCount) {
        return ParameterCode::elementRange;
    }
    // A request for the old window may still be under way, and its answers would be placed by the
    // new window start.
    if ((state.stateFlags & StateFlag::idle) == 0) {
        return ParameterCode::notIdle;
    }
    std::int16_t index = 0;
    // The last step that can refuse the order. Window and status change only afterwards, so a
    // refused order leaves the parameter as it was.
    if (const Result r = takeMachineFor(MachineKind::install, order.answerAddress, index); r != kernel::kDone) {
        return r;
    }
    RequestMachine& machine = machineAt(index);
    // First and last are the same, so the install walk covers just this parameter and ends after
    // its window has been read.
    machine.parameter = machine.firstParameter = machine.lastParameter = instance;
    state.windowStart = order.windowStart;
    // The walk skips parameters that are already valid. Without this the new window would never be
    // requested.
    state.status = kStatusNotInstalled;
    return parameter_installMachine(index, kernel::kNoArgument);
}

}  // namespace

Result parameter_installTimer(Instance instance, Argument argument) {
    return reportAs(installTimer(instance, argument), "Parameter - InstallTimer", instance, argument);
}

Result parameter_removeTimer(Instance instance, Argument argument) {
    return reportAs(removeTimer(instance, argument), "Parameter - RemoveTimer", instance, argument);
}

Result parameter_attachRemote(Instance instance, Argument argument) {
    return reportAs(attachRemote(instance, argument), "Parameter - AttachRemote", instance, argument);
}

}  // namespace paramdb
