// The Parameter module's set-up: Init, Install, Remove, the descriptor
// rules of the install walk, the request-machine pool and the method table.

#include <cstring>

#include "data/parameters/screen_parameter_table.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/translator.h"
#include "paramdb/screen_parameters/parameter_state.h"

namespace paramdb {

namespace detail {

// Holds the module's one shared state and the routines that set it up. Init prepares the parameter
// states, action lists and request machines; Install then takes a machine from the pool and starts
// it, while Remove returns valid parameters to the status Install expects. A machine is borrowed
// through take and release, and the count of outstanding answers is kept beside the pool. The
// descriptor rules test one entry of a table handed to them, and the method table at the end gives
// the kernel the entry points.
ModuleRam& ram() {
    // Built on the first call. Init leaves table and port alone, so a replacement put in place
    // earlier outlives it.
    static ModuleRam module{.table = romdata::screenParameterTable(), .port = parameter_standardRequestPort()};
    return module;
}

Result reportAs(Result result, const char* label, Instance instance, Argument argument) {
    return kernel::report(result, {kParameterSource, label}, instance, argument);
}

Result checkParameterCall(Instance instance, Argument argument) {
    if (instance == kernel::kWholeModule) {
        return ParameterCode::wholeModule;
    }
    if (argument == kernel::kNoArgument) {
        return ParameterCode::noArgument;
    }
    // Range comes before status, because the state is looked up by this number.
    if (!isScreenParameter(instance)) {
        return ParameterCode::parameterRange;
    }
    return stateOf(instance).status == kStatusValid ? kernel::kDone : Result{ParameterCode::notValid};
}

// Takes the lowest free machine and marks it taken at once, so that the next call does not find
// the same one. With none free, index keeps its old value.
Result parameter_takeMachine(std::int16_t& index) {
    ModuleRam& module = ram();
    for (std::size_t i = 0; i < kMachineCount; ++i) {
        if (module.machines[i].state == kMachineFree) {
            module.machines[i].state = kMachineTaken;
            index = static_cast<std::int16_t>(i);
            module.highestMachine = std::max(module.highestMachine, index);
            return kernel::kDone;
        }
    }
    return ParameterCode::noMachine;
}

// Sets only these fields; parameter and request data may still hold the last user's values, so the
// caller fills what its run needs before starting the machine. A caller that begins at another
// step overwrites the start state, as the edit announcement does.
Result takeMachineFor(std::uint8_t kind, const kernel::AnswerAddress& answerAddress, std::int16_t& index) {
    if (const Result r = parameter_takeMachine(index); r != kernel::kDone) {
        return r;
    }
    RequestMachine& machine = machineAt(index);
    machine.state = MachineState::start;
    machine.kind = kind;
    machine.answerOwed = 0;
    machine.answerAddress = answerAddress;
    return kernel::kDone;
}

// The block stays with the machine for its next user; only the state and two flags are cleared.
Result parameter_releaseMachine(std::int16_t index) {
    if (index < 0 || index >= static_cast<std::int16_t>(kMachineCount)) {
        return ParameterCode::machineRange;
    }
    ModuleRam& module = ram();
    module.machines[static_cast<std::size_t>(index)].state = kMachineFree;
    module.machines[static_cast<std::size_t>(index)].isTransfer = 0;
    module.machines[static_cast<std::size_t>(index)].awaitsAnswer = false;
    // highestMachine is the last machine in use, or -1 for none. With 0, 1 and 3 taken, releasing
    // 3 passes the free 2 and stops at 1; releasing 1 instead changes nothing.
    if (index == module.highestMachine) {
        std::int16_t highest = static_cast<std::int16_t>(index - 1);
        while (highest >= 0 && module.machines[static_cast<std::size_t>(highest)].state == kMachineFree) {
            --highest;
        }
        module.highestMachine = highest;
    }
    return kernel::kDone;
}

// Pairs with parameter_answerArrived, which takes the module-wide count down again. awaitedTicks
// restarts for this machine alone.
void parameter_requestSent(RequestMachine& machine) {
    ++ram().outstandingAnswers;
    machine.awaitsAnswer = true;
    machine.awaitedTicks = 0;
}

Result parameter_answerArrived(RequestMachine& machine) {
    ModuleRam& module = ram();
    machine.awaitsAnswer = false;
    // A count of zero means that no request is open; the answer is refused before the decrement,
    // so the count does not pass below zero. The machine has stopped waiting by then all the same.
    if (module.outstandingAnswers == 0) {
        return ParameterCode::noAnswerOutstanding;
    }
    --module.outstandingAnswers;
    // A counted answer restarts the module's watchdog, whichever machine it was for.
    module.watchdogTicks = 0;
    return kernel::kDone;
}

Result runActions(std::int16_t p, std::uint16_t first, std::uint16_t count) {
    kernel::ActionList& list = stateOf(p).actionList;
    if (kernel::action_isListEmpty(list)) {
        return kernel::kDone;
    }
    return kernel::action_runActionList(list, {p, first, count});
}

}  // namespace detail

using namespace detail;

namespace {

// Idle is set because both Install and Remove refuse a parameter without it. The two -1 values
// stand for an empty pending range. The action lists are left to setUpActionLists.
void resetParameterStates(ModuleRam& module) {
    for (ScreenParameterState& state : module.parameters) {
        state.status = kStatusNotInstalled;
        state.stateFlags = StateFlag::idle;
        state.windowStart = 0;
        state.editSlot = -1;
        state.resultChanged = 0;
        state.pendingFirst = -1;
        state.pendingLast = -1;
    }
}

Result setUpActionLists(ModuleRam& module) {
    // The pool comes first, as the lists are installed with it. Results that are not failures end
    // as a plain kDone, the one value Init goes on with.
    if (const Result result = kernel::action_init(module.actionPool, module.actionEntries); kernel::isFailure(result)) {
        return result;
    }
    for (ScreenParameterState& state : module.parameters) {
        if (const Result result = kernel::action_install(module.actionPool, state.actionList);
            kernel::isFailure(result)) {
            return result;
        }
    }
    return kernel::kDone;
}

// Each machine owns a block from Init on.
Result setUpMachines(ModuleRam& module) {
    if (kernel::ram_install(2, kernel::kNoArgument) != kernel::kDone) {
        return ParameterCode::ramNotInstalled;
    }
    for (RequestMachine& machine : module.machines) {
        kernel::RamRequest request{1, kernel::kWholeModule, 0};
        if (kernel::ram_alloc(2, kernel::argumentOf(&request)) != kernel::kHandedBack) {
            return ParameterCode::noBlock;
        }
        // The reset also clears the block field, so the new block is stored only afterwards.
        machine = RequestMachine{};
        machine.state = kMachineFree;
        machine.block = request.data;
        machine.parameter = machine.currentParameter = machine.firstParameter = kNoScreenReference;
        machine.lastRequested = machine.lastParameter = kNoScreenReference;
        machine.element = machine.count = machine.expectedElement = 0xFFFF;
    }
    return kernel::kDone;
}

Result startInstall(Instance instance, Argument argument) {
    ModuleRam& module = ram();
    std::int16_t index = 0;
    if (instance == kernel::kWholeModule) {
        // The whole module can be installed only from the reloaded state, while a single parameter
        // is judged by its own status and idle flag.
        if (module.moduleState != ParameterState::reloaded) {
            return ParameterCode::wrongStateForAll;
        }
    } else {
        if (!isScreenParameter(instance)) {
            return ParameterCode::parameterRange;
        }
        const ScreenParameterState& state = stateOf(instance);
        // Status -5 is answered like a removed parameter; any status left after this other than
        // not installed counts as already valid.
        if (state.status == kStatusRemoved || state.status == -5) {
            return ParameterCode::removed;
        }
        if (state.status != kStatusNotInstalled) {
            return ParameterCode::alreadyValid;
        }
        if ((state.stateFlags & StateFlag::idle) == 0) {
            return ParameterCode::notIdle;
        }
    }
    const kernel::AnswerAddress answerAddress =
        kernel::decodeAnswerAddress(kernel::recordAt<const ParameterInstallOrder>(argument).data());
    if (const Result result = takeMachineFor(MachineKind::install, answerAddress, index); result != kernel::kDone) {
        return result;
    }
    RequestMachine& machine = machineAt(index);
    const bool all = instance == kernel::kWholeModule;
    machine.firstParameter = all ? std::int16_t{0} : instance;
    machine.lastParameter = all ? std::int16_t{kScreenParameterCount - 1} : instance;
    // The module state changes only once a machine is secured, so a full pool leaves it at
    // reloaded and the call can be repeated.
    if (all) {
        module.moduleState = ParameterState::installing;
    }
    machine.parameter = instance;
    return parameter_installMachine(index, kernel::kNoArgument);
}

// Both refusals come before any change. Setting the status to not installed, rather than removed,
// lets startInstall accept the parameter again.
Result removeOne(std::int16_t p) {
    ScreenParameterState& state = stateOf(p);
    if ((state.stateFlags & StateFlag::idle) == 0) {
        return ParameterCode::notIdle;
    }
    if (!kernel::action_isListEmpty(state.actionList)) {
        return ParameterCode::actionsLeft;
    }
    state.status = kStatusNotInstalled;
    return kernel::kDone;
}

}  // namespace

Result parameter_init(Instance instance, Argument argument) {
    constexpr const char* label = "Parameter - Init";
    ModuleRam& module = ram();
    if (instance != kernel::kWholeModule) {
        return reportAs(ParameterCode::notForModule, label, instance, argument);
    }
    if (argument != kernel::kNoArgument) {
        return reportAs(ParameterCode::argumentNotNone, label, instance, argument);
    }
    // The state is taken down first and raised last, so an Init that fails halfway leaves the
    // module not initialised.
    module.moduleState = ParameterState::notInitialised;
    module.stalledTransfers = 0;
    module.outstandingAnswers = 0;
    module.watchdogTicks = 0;
    resetParameterStates(module);
    Result result = setUpActionLists(module);
    if (result == kernel::kDone) {
        result = setUpMachines(module);
    }
    if (result != kernel::kDone) {
        return reportAs(result, label, instance, argument);
    }
    module.highestMachine = -1;
    // Goes with the editSlot values of -1 set above: table and parameters must agree that no edit
    // is running.
    clearRegistrations();
    module.moduleState = ParameterState::initialised;
    return kernel::kDone;
}

Result parameter_install(Instance instance, Argument argument) {
    constexpr const char* label = "Parameter - Install";
    if (!isUsableState(ram().moduleState)) {
        return reportAs(ParameterCode::notUsable, label, instance, argument);
    }
    // startInstall reads the record behind the argument without testing it, so a missing one has
    // to stop here.
    if (argument == kernel::kNoArgument) {
        return reportAs(ParameterCode::noArgument, label, instance, argument);
    }
    return reportAs(startInstall(instance, argument), label, instance, argument);
}

Result parameter_remove(Instance instance, Argument argument) {
    constexpr const char* label = "Parameter - Remove";
    if (!isRunning()) {
        return reportAs(ParameterCode::notUsable, label, instance, argument);
    }
    if (argument != kernel::kNoArgument) {
        return reportAs(ParameterCode::argumentNotNone, label, instance, argument);
    }
    if (instance != kernel::kWholeModule) {
        if (!isScreenParameter(instance)) {
            return reportAs(ParameterCode::parameterRange, label, instance, argument);
        }
        if (stateOf(instance).status != kStatusValid) {
            return reportAs(ParameterCode::notValid, label, instance, argument);
        }
        return reportAs(removeOne(instance), label, instance, argument);
    }
    for (std::int16_t p = 0; p < kScreenParameterCount; ++p) {
        if (stateOf(p).status != kStatusValid) {
            continue;
        }
        // The first refusal ends the walk. Valid parameters before it are already removed, and a
        // repeated call passes over them because they are no longer valid.
        if (const Result result = removeOne(p); result != kernel::kDone) {
            return reportAs(result, label, instance, argument);
        }
    }
    return kernel::kDone;
}

// Fills the places of the method table that have no routine, so a call to one gets noOperation.
Result parameter_error(Instance instance, Argument argument) {
    return reportAs(ParameterCode::noOperation, "Parameter - Error", instance, argument);
}

// ---- Descriptor rules ----

namespace {

// Looks up the lending parameter in the table passed in, not in ram().table, so a table can be
// tested without being the one in use.
Result checkUnitRules(ScreenParameterTable table, const ScreenParameterDescriptor& d) {
    switch (unitKindOf(d)) {
    case ScreenFlag::unitNone:
        return d.unitStorage == nullptr && d.receiverUnit == kNoScreenReference ? kernel::kDone
                                                                                : Result{ParameterCode::descriptorBroken};
    case ScreenFlag::unitBorrowed: {
        if (d.unitStorage == nullptr) {
            return ParameterCode::descriptorBroken;
        }
        if (d.receiverUnit == kNoScreenReference) {
            return ParameterCode::missingReference;
        }
        if (isWindowed(d) || isRelative(d) || !isScreenParameter(d.receiverUnit)) {
            return ParameterCode::descriptorBroken;
        }
        const ScreenParameterDescriptor& source = table[static_cast<std::size_t>(d.receiverUnit)];
        // The lender's values are the borrower's unit words, so both must name the same memory and
        // agree in their counts; otherwise an element would not find its unit under its own
        // number.
        if (reinterpret_cast<void*>(source.storage) != reinterpret_cast<void*>(d.unitStorage) ||
            source.elementCount != d.elementCount || source.receiverCount != d.receiverCount) {
            return ParameterCode::descriptorBroken;
        }
        if (storageKindOf(source) == 0 && storageKindOf(d) == 0 && source.shape != d.shape) {
            return ParameterCode::valueSetShape;
        }
        if (unitKindOf(source) != ScreenFlag::unitNone || attributeKindOf(source) != ScreenFlag::attributeNone ||
            isWindowed(source)) {
            return ParameterCode::descriptorBroken;
        }
        // Type 3 takes two bytes, the width of a unit word.
        return source.valueType == 3 ? kernel::kDone : Result{ParameterCode::typeRefused};
    }
    default:
        return d.unitStorage != nullptr && d.receiverUnit != kNoScreenReference
                   ? kernel::kDone
                   : Result{ParameterCode::descriptorBroken};
    }
}

// Looks at one word per element for unitPerElement and at the first word otherwise. A constant
// must already carry its unit there.
Result checkConstantUnits(const ScreenParameterDescriptor& d) {
    if (!isConstant(d) || d.unitStorage == nullptr) {
        return kernel::kDone;
    }
    const std::uint16_t words = unitKindOf(d) == ScreenFlag::unitPerElement ? d.elementCount : 1;
    for (std::uint16_t i = 0; i < words; ++i) {
        if (d.unitStorage[i] == kNoScreenReference) {
            return ParameterCode::constantWithoutUnit;
        }
    }
    return kernel::kDone;
}

Result checkStepRules(ScreenParameterTable table, const ScreenParameterDescriptor& d) {
    if (!isScreenParameter(d.stepParameter)) {
        return ParameterCode::descriptorBroken;
    }
    const ScreenParameterDescriptor& step = table[static_cast<std::size_t>(d.stepParameter)];
    if (isRelative(d)) {
        // convertElement reads the reference straight from the step parameter without following
        // indirection, so the step must hold the value itself.
        if (isIndirect(step)) {
            return ParameterCode::descriptorBroken;
        }
        if (storageKindOf(step) == 0 && step.shape != d.shape) {
            return ParameterCode::valueSetShape;
        }
        // Pairing element with element needs equal counts on both sides; a fixed reference only
        // has to exist in the step parameter, so with 4 elements 3 is the highest.
        if (d.referenceElement == kSameElement) {
            if (step.elementCount != d.elementCount || step.receiverCount != d.receiverCount ||
                isWindowed(step) != isWindowed(d)) {
                return ParameterCode::descriptorBroken;
            }
        } else if (d.referenceElement < 0 || d.referenceElement >= step.elementCount) {
            return ParameterCode::referenceElement;
        }
    }
    if (isIndirect(d)) {
        if (unitKindOf(d) != ScreenFlag::unitNone || attributeKindOf(d) != ScreenFlag::attributeNone ||
            isWindowed(d) || isWindowed(step)) {
            return ParameterCode::descriptorBroken;
        }
        // indexEntry reads the storage as 16-bit entries, and type 3 is the two-byte type among
        // those a descriptor may store.
        if (d.valueType != 3) {
            return ParameterCode::typeRefused;
        }
    }
    if (d.elementSize > kLargestElement) {
        return ParameterCode::elementTooLarge;
    }
    const bool interfaceString = isInterfaceOnly(d) && isString(d.valueType);
    const auto isProgression = [](const ValueRecord* r) {
        return r != nullptr && r->kind == ValueRecordKind::progression;
    };
    if (interfaceString && (isProgression(d.defaultRecord) || isProgression(d.resetRecord))) {
        return ParameterCode::recordRefused;
    }
    // Only two values are accepted, and 0 is the one that makes markChanged note the range for
    // later.
    if (d.deferredUpdate != kImmediateUpdate && d.deferredUpdate != 0) {
        return ParameterCode::recordRefused;
    }
    // markChanged looks at deferredUpdate for interface-only parameters alone, so a deferral on
    // any other would have no effect there.
    if (!isInterfaceOnly(d) && (d.resetRecord != nullptr || d.deferredUpdate != kImmediateUpdate)) {
        return ParameterCode::recordRefused;
    }
    // An immediate update has nothing to wait for, so a delay beside it is refused as a
    // contradiction.
    if (d.deferredUpdate == kImmediateUpdate && (d.reserved2 != 0 || d.deferralDelay != 0)) {
        return ParameterCode::recordRefused;
    }
    return kernel::kDone;
}

}  // namespace

// Returns the first rule broken, so the order decides which code is reported. The number must
// already lie within the table, and the descriptor has to carry that same number. A windowed
// parameter needs at least as many receiver elements as screen elements: a window of 8 over 20
// passes, 8 over 6 does not.
Result parameter_validateDescriptor(ScreenParameterTable table, std::int16_t number) {
    const ScreenParameterDescriptor& d = table[static_cast<std::size_t>(number)];
    if (d.number != number || d.elementCount == 0 || (isWindowed(d) && d.receiverCount < d.elementCount)) {
        return ParameterCode::descriptorBroken;
    }
    // A descriptor may store only types 0 to 5, although parameter_typeSize knows sizes up to type
    // 12.
    if (d.valueType > 5) {
        return ParameterCode::typeRefused;
    }
    if (const Result r = checkUnitRules(table, d); r != kernel::kDone) {
        return r;
    }
    if (const Result r = checkConstantUnits(d); r != kernel::kDone) {
        return r;
    }
    const bool hasUnit = unitKindOf(d) != ScreenFlag::unitNone;
    if (!hasUnit && d.defaultUnit != kNoScreenReference) {
        return ParameterCode::defaultUnitWithoutUnit;
    }
    if (unitKindOf(d) != ScreenFlag::unitBorrowed && d.receiverUnit == kNoScreenReference &&
        d.defaultUnit != kNoScreenReference) {
        return ParameterCode::defaultUnitWithoutReceiverUnit;
    }
    if (isString(d.valueType)) {
        if (hasUnit || (d.flags & ScreenFlag::fixedReceiverUnit) != 0) {
            return ParameterCode::stringWithUnit;
        }
        if ((d.flags & ScreenFlag::fixedReceiverType) != 0) {
            return ParameterCode::stringWithFixedType;
        }
    }
    const bool hasAttributes = attributeKindOf(d) != ScreenFlag::attributeNone;
    // Flag and storage must come together; a declared attribute without memory and memory without
    // a declaration give different codes.
    if (hasAttributes != (d.attributeStorage != nullptr)) {
        return hasAttributes ? Result{ParameterCode::attributeStorage} : Result{ParameterCode::descriptorBroken};
    }
    if ((isRelative(d) || isIndirect(d)) && d.stepParameter == kNoScreenReference) {
        return ParameterCode::missingReference;
    }
    if (valueSetsOf(d) == 0) {
        return ParameterCode::noValueSet;
    }
    // A group shape needs storage kind 0 and at least two value sets; with a single set it is
    // refused.
    if ((d.shape & kShapeGroupMask) != 0 && (storageKindOf(d) != 0 || valueSetsOf(d) < 2)) {
        return ParameterCode::valueSetShape;
    }
    if (d.stepParameter != kNoScreenReference || isIndirect(d)) {
        if (const Result r = checkStepRules(table, d); r != kernel::kDone) {
            return r;
        }
    }
    // For a parameter that is not relative, referenceElement is tested as a parameter number. For
    // a relative one, checkStepRules has compared it with the elements of the step parameter.
    if (d.referenceElement != kNoScreenReference && !isRelative(d) && !isScreenParameter(d.referenceElement)) {
        return ParameterCode::referenceElementRange;
    }
    return kernel::kDone;
}

// Swaps the table only; the parameter states stay as they are until something resets them, as Init
// does.
void parameter_useTable(ScreenParameterTable table) { ram().table = table; }
void parameter_useRequestPort(const RequestPort& port) { ram().port = port; }

namespace {
// The wrappers give the port's routines one signature. The instance passed in is ignored and the
// current one used instead.
Result translatorEvent(Instance, Argument argument) { return kernel::translator_event(kernel::kCurrentInstance, argument); }
Result translatorCallback(Instance, Argument argument) {
    return kernel::translator_callback(kernel::kCurrentInstance, argument);
}
// Uses RAM instance 2, the one setUpMachines installs and takes the machines' blocks from.
Result ramAllocOrRecover(Instance, Argument argument) { return kernel::ram_allocOrRecover(2, argument); }
}  // namespace

// Runs while ram() is still building its static object, so it must not call ram() itself.
RequestPort parameter_standardRequestPort() { return {ramAllocOrRecover, translatorEvent, translatorCallback}; }

std::int16_t parameter_moduleState() { return ram().moduleState; }
// This and the next one look up the state directly, so the number must be a real parameter.
std::int16_t parameter_status(std::int16_t screenParameter) { return stateOf(screenParameter).status; }
std::uint8_t parameter_stateFlags(std::int16_t screenParameter) { return stateOf(screenParameter).stateFlags; }

namespace {
using kernel::Method;
constexpr Method E = parameter_error;
// The position identifies the method: parameter_init is 0, parameter_install 3,
// parameter_breakEditor 13. Inserting or dropping an entry shifts all behind it, which is why a
// place without a routine keeps its E.
constexpr std::array<Method, 61> kSlots{
    parameter_init, parameter_testRam, parameter_reload, parameter_install, parameter_remove,
    E, E, E, E, parameter_write,
    parameter_show, parameter_write_show, parameter_systemError, parameter_breakEditor, parameter_measureFrame,
    parameter_getResult, parameter_installResult, parameter_transferResult, parameter_checkResult,
    parameter_limitResult,
    parameter_resetResult, parameter_setDefResult, parameter_defaultResult, parameter_place, parameter_update,
    parameter_place_update, parameter_getValue, parameter_getReferences, parameter_copy, parameter_get,
    parameter_attachRemote, parameter_transfer, parameter_check, parameter_limit, parameter_convert,
    parameter_convertParameter, parameter_startEdit, parameter_switchEdit, parameter_finishEdit, parameter_addAction,
    parameter_deleteAction, parameter_installTimer, parameter_removeTimer, parameter_timeoutFct, parameter_getDefault,
    parameter_save, parameter_exchange, parameter_addActionRef, parameter_deleteActionRef, parameter_getArray,
    parameter_placeArray, parameter_moveArray, parameter_getArrayRef, parameter_placeArrayRef, parameter_transferRef,
    parameter_reset, parameter_setToFactoryDefault, parameter_shutdown, parameter_startDiagram, parameter_endDiagram,
    parameter_enterTimerEvent,
};
}  // namespace

const kernel::ModuleDescriptor parameterDescriptor = kernel::describeModule(7, 0xFF80001F, kSlots);

// The descriptor is handed over by address and has static lifetime. The second call passes in the
// routines for reading screen parameters, with parameter_error as the last of the three.
void parameter_register() {
    kernel::registerModule(1, &parameterDescriptor);
    kernel::code_useScreenParameters({parameter_getValue, parameter_getReferences, parameter_error});
}

}  // namespace paramdb
