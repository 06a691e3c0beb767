// The Softkey module's frame: its method table, Init, Install with the
// validation of each definition and the group rings, Remove, the methods
// that feed inputs into a key's machine, the two result translations, the
// answer to the caller and the group walks.

#include <array>

#include "data/screens/navigation/softkey_definitions.h"
#include "data/screens/navigation/softkey_machine.h"
#include "kernel/core/agency.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/machines/action_list.h"
#include "kernel/machines/automaton.h"
#include "paramdb/screen_parameters/parameter.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/softkey_state.h"
#include "screens/screen_object.h"

namespace screens {
namespace softkey_internal {
namespace {

using namespace kernel;
namespace Code = SoftkeyCode;
namespace Flag = SoftkeyFlag;
namespace Input = SoftkeyInput;

// Names handed to report() together with a result. Because each routine has its own, a failure
// that passes through several layers, such as enterMachine inside softkey_hideKey, is reported
// under each of their names.
constexpr const char* kSource = "SOFTKEY";
constexpr OperationName kInitName{kSource, "Softkey - Init"};
constexpr OperationName kInstallName{kSource, "Softkey - Install"};
constexpr OperationName kRemoveName{kSource, "Softkey - Remove"};
constexpr OperationName kErrorName{kSource, "Softkey - Error"};
constexpr OperationName kStartName{kSource, "Softkey - StartOperation"};
constexpr OperationName kBreakName{kSource, "Softkey - BreakOperation"};
constexpr OperationName kStopName{kSource, "Softkey - StopOperation"};
constexpr OperationName kChangedName{kSource, "Softkey - ChangedByParam"};
constexpr OperationName kHideName{kSource, "Softkey - HideKey"};
constexpr OperationName kRevealName{kSource, "Softkey - RevealKey"};
constexpr OperationName kSuspendName{kSource, "Softkey - SuspendKey"};
constexpr OperationName kResumeName{kSource, "Softkey - ResumeKey"};
constexpr OperationName kControlName{kSource, "Softkey - Control"};
constexpr OperationName kEnterName{kSource, "Softkey - EnterMachine"};
constexpr OperationName kSendAnswerName{kSource, "Softkey - SendAnswer"};
constexpr OperationName kExternalName{kSource, "Softkey - ParseExternalReturnCodes"};
constexpr OperationName kInternalName{kSource, "Softkey - ParseInternalReturnCodes"};
constexpr OperationName kInformName{kSource, "Softkey - InformGroupMembers"};
constexpr OperationName kUpdateMemberName{kSource, "Softkey - UpdateMember"};

constexpr std::size_t kSoftkeySlots = 15;
// init() stores 0 in softkey.ready first and this value last, and the other methods compare with
// it before they touch a key.
constexpr std::int16_t kReady = -1;
// The two construct kinds that control() treats specially: 13 puts the key back to state 0 before
// the input is entered, 8 sends a suspend after a construct that finished at once.
constexpr std::int16_t kConstructKindReset = 13;
constexpr std::int16_t kConstructKindSuspended = 8;
constexpr std::uint8_t kActionOrder = 10;

// The module's one working record. current names the instance called from outside and walk the key
// being visited at the moment; the group walks depend on the two staying distinct.
SoftkeyModule softkey{};
// Reached through a pointer so that softkey_useDefinitions can put another table in its place;
// definitionOf follows it at every call.
const SoftkeyDefinitionTable* definitions = &romdata::kSoftkeyDefinitions;

// Turns the 225 stored action codes (27 + 198 states) into the callable actions the machine needs,
// at the same index as the state.
const std::array<MachineAction, kSoftkeyMachineStates> kActions = [] {
    std::array<MachineAction, kSoftkeyMachineStates> actions{};
    for (std::size_t state = 0; state < actions.size(); ++state) {
        actions[state] = actionOf(romdata::kSoftkeyMachine.actions[state]);
    }
    return actions;
}();

// The rows have two widths. The first 27 states take 20 entries each and the remaining 198 take 5,
// so the row of state 30 begins at 27 * 20 + 3 * 5 = 555, and the whole table has 540 + 990 = 1530
// entries.
const StateTable kTable{0,           kSoftkeyMethodInputs, kSoftkeyMethodStates, kSoftkeyStepInputs, kSoftkeyStepStates,
                        kActions.data(), romdata::kSoftkeyMachine.nextStates.data()};

// ---- Install and Remove ----

// Links the key into the ring of its group number: behind the first other
// installed key of the group, or alone.
void linkIntoGroup(Instance key) {
    const std::uint16_t group = definitionOf(key).group;
    for (Instance other = 0; other < static_cast<Instance>(kSoftkeys); ++other) {
        if (other == key || stateOf(other).installed != kInstalled || definitionOf(other).group != group) continue;
        // Inserts into a circular list, with the new key's link set before the neighbour's is
        // overwritten. With a ring 4 -> 9 -> 4 and key 12 joining, 12 takes over the link to 9 and
        // 4 then points to 12: 4 -> 12 -> 9 -> 4.
        stateOf(key).groupLink = stateOf(other).groupLink;
        stateOf(other).groupLink = key;
        return;
    }
    // A key alone in its group points to itself, so a walk that starts at its link ends at once.
    stateOf(key).groupLink = key;
}

// Takes a removed key out of the ring it was linked into, so that a later
// Install links it once.
void unlinkFromGroup(Instance key) {
    SoftkeyState& s = stateOf(key);
    // No link, or a ring of one: there is no neighbour to mend.
    if (!isKey(s.groupLink) || s.groupLink == key) {
        s.groupLink = kNone;
        return;
    }
    Instance before = s.groupLink;
    // Looks for the predecessor by going round the ring. The step limit ends the search even if
    // the links no longer lead back to the key.
    for (std::size_t steps = 0; steps < kSoftkeys && isKey(before) && stateOf(before).groupLink != key; ++steps) {
        before = stateOf(before).groupLink;
    }
    // The loop can also end on a broken link or on the step limit, so the predecessor is confirmed
    // before it is changed. Taking 12 out of 4 -> 12 -> 9 -> 4 finds 4 by way of 9 and leaves 4 ->
    // 9 -> 4.
    if (isKey(before) && stateOf(before).groupLink == key) stateOf(before).groupLink = s.groupLink;
    s.groupLink = kNone;
}

// True if some operation has neither a module nor a start method; one of the two is enough to
// pass. A definition with no list passes here, and checkDefinition decides separately whether it
// may lack one.
bool operationWithoutModule(const SoftkeyDefinition& d) {
    if (d.operations == nullptr) return false;
    for (std::int8_t i = 0; i < d.operationCount; ++i) {
        const SoftkeyOperation& operation = d.operations[i];
        if (operation.module == kNoSoftkeyModule && operation.methods[kStartMethod] == kNoSoftkeyMethod) return true;
    }
    return false;
}

// The first rule broken decides the code, so a definition with several mistakes shows them one at
// a time. Nothing is changed here, which lets installKey refuse a key before touching its state.
Result checkDefinition(const SoftkeyDefinition& d) {
    if (any(d.flags, Flag::singleKey) && d.operations == nullptr && d.valueParameter == kNone) return Code::noOperations;
    // A positive count is demanded even of a value key that has no list, because startInput and
    // startOperation take operationCount - 1 as the last index.
    if (d.operationCount <= 0) return Code::noOperations;
    if (any(d.flags, Flag::stepKey) && d.valueParameter == kNone) return Code::stepWithoutParameter;
    if (operationWithoutModule(d)) return Code::operationWithoutModule;
    if (any(d.flags, Flag::stepKey) && d.value == 0) return Code::stepWithoutValue;
    if (any(d.flags, Flag::countingGroup) && d.groupLimit == 0) return Code::groupLimit;
    if (any(d.flags, Flag::stopAtLast) && !any(d.flags, Flag::exclusiveGroup)) return Code::groupLimit;
    // A key must be at least one of single, exclusive or counting; the last also needs one of the
    // mode bits, tested next.
    if (!any(d.flags, Flag::singleKey | Flag::exclusiveGroup | Flag::countingGroup)) return Code::noKind;
    if (any(d.flags, Flag::countingGroup) && !any(d.flags, Flag::groupModes)) return Code::noGroupMode;
    return kDone;
}

// An application key needs an instance for each operation: either the definition's default covers
// them all, or no entry of the list may leave its own at kNone.
Result checkApplication(const SoftkeyDefinition& d) {
    if (!any(d.flags, Flag::applicationKey)) return kDone;
    if (d.operations == nullptr) return Code::applicationWithoutInstance;
    if (d.defaultInstance != kNone) return kDone;
    for (std::int8_t i = 0; i < d.operationCount; ++i) {
        if (d.operations[i].instance == kNone) return Code::applicationWithoutInstance;
    }
    return kDone;
}

// A key joins its group ring only once its definition has passed: a key
// refused here stays out of the ring, and installing it again cannot link
// it twice.
Result installKey(Instance key) {
    SoftkeyState& s = stateOf(key);
    if (s.installed == kInstalled) return Code::alreadyInstalled;
    const SoftkeyDefinition& d = definitionOf(key);
    if (const Result r = checkDefinition(d); r != kDone) return r;
    machine_reset(kTable, s.machine);
    if (const Result r = checkApplication(d); r != kDone) return r;
    // init and removeKey both leave the link at kNone. A link still set here is dissolved first,
    // since linking a key that is already in a ring would corrupt that ring.
    if (s.groupLink != kNone) unlinkFromGroup(key);
    linkIntoGroup(key);
    s.operationIndex = kNoOperation;
    s.operationCounter = kNoOperation;
    s.groupCount = 0;
    s.lastInput = kNoInput;
    s.keyFlags = 0;
    s.owner = kNone;
    s.shownText = d.textBase;
    // Set last, so that a key refused by a check above stays uninstalled and linkIntoGroup of
    // other keys passes it over.
    s.installed = kInstalled;
    return kDone;
}

// Keys that are already installed are passed over, so the call can be repeated. Another failure
// ends the loop, and the keys before it stay installed.
Result installAll() {
    for (Instance key = 0; key < static_cast<Instance>(kSoftkeys); ++key) {
        const Result r = softkey_install(key, kNoArgument);
        if (isFailure(r) && r != Code::alreadyInstalled) return r;
    }
    // Each softkey_install call above has set current to its own key.
    softkey.current = kWholeModule;
    return kDone;
}

// Shared by install and remove: neither takes an argument, and both accept a single key or the
// whole module. current changes only when every check has passed.
Result checkModuleCall(Instance instance, Argument argument) {
    if (softkey.ready != kReady) return Code::notInitialised;
    if (instance != kWholeModule && !isKey(instance)) return Code::instance;
    if (argument != kNoArgument) return Code::argumentGiven;
    softkey.current = instance;
    return kDone;
}

Result install(Instance instance, Argument argument) {
    if (const Result r = checkModuleCall(instance, argument); r != kDone) return r;
    return instance == kWholeModule ? installAll() : installKey(instance);
}

// single tells the two callers apart: a key that is not installed is an error when named directly,
// but is skipped when the whole module is removed.
Result removeKey(Instance key, bool single) {
    SoftkeyState& s = stateOf(key);
    if (s.installed != kInstalled) return single ? Result{Code::removeNotInstalled} : kDone;
    // Only a key resting in state 0 can be removed; in any other state its ring and its record are
    // left as they are.
    if (s.machine.current != 0) return Code::removeActive;
    unlinkFromGroup(key);
    s.installed = 0;
    return kDone;
}

Result remove(Instance instance, Argument argument) {
    if (const Result r = checkModuleCall(instance, argument); r != kDone) return r;
    if (instance != kWholeModule) return removeKey(instance, true);
    for (Instance key = 0; key < static_cast<Instance>(kSoftkeys); ++key) {
        // Stops at the first key that cannot be removed. The keys before it are gone already, and
        // a repeated call skips them.
        if (const Result r = removeKey(key, false); r != kDone) return r;
    }
    softkey.current = kWholeModule;
    return kDone;
}

Result init(Instance instance, Argument argument) {
    // Cleared before the checks, so a failed init leaves the module refusing its methods even if
    // it was ready before.
    softkey.ready = 0;
    if (instance != kWholeModule) return Code::initInstance;
    if (argument != kNoArgument) return Code::argumentGiven;
    softkey.current = kWholeModule;
    softkey.walk = kNone;
    softkey.callerWindow = kNone;
    softkey.deferredAnswer = {0, 0, AnswerKind::done, 0};
    if (isFailure(machine_init(kTable))) return Code::machineTable;
    // Only these two fields matter before an install; installKey resets the machine and sets the
    // indices, flags and owner itself.
    for (SoftkeyState& s : softkey.states) {
        s.installed = 0;
        s.groupLink = kNone;
    }
    softkey.ready = kReady;
    return kDone;
}

// ---- Entering inputs ----

// Holds the key input back while the key waits for an application, once.
Result parseExternalReturnCodes(Instance key, Result result) {
    if (result == kHandedBack) return kDone;
    if (result != kGoesOnLater && result != kAnswerFollows) return result;
    SoftkeyState& s = stateOf(key);
    // An application that answered inside its own call has finished the
    // operation already: nothing is left to wait for.
    if (s.machine.current <= kLastRestingState) return result;
    // inputHeld is still set from an earlier wait, so a second one is reported as an error instead
    // of disabling the dispatcher twice.
    if (any(s.keyFlags, KeyFlag::inputHeld)) return report(Code::secondWait, kExternalName, key, kNoArgument);
    if (isFailure(dispatcher_disable(kSpecialInstance, kNoArgument))) {
        return report(Code::disable, kExternalName, key, kNoArgument);
    }
    // Marked only after the dispatcher has really been disabled, so a failed call leaves no trace
    // on the key.
    s.keyFlags |= KeyFlag::inputHeld;
    return result;
}

// Takes back the key's registration on its state parameter. It does nothing unless the watching
// bit is set, so enterCommon can call it for every input.
Result stopWatchingStateParameter(Instance key) {
    SoftkeyState& s = stateOf(key);
    if (!any(s.keyFlags, KeyFlag::watching)) return kDone;
    ActionRequest request{softkey_changedByParam, key, kActionOrder};
    s.keyFlags &= static_cast<std::uint8_t>(~KeyFlag::watching);
    const Result r = paramdb::parameter_deleteAction(definitionOf(key).stateParameter, argumentOf(&request));
    return isFailure(r) ? r : kDone;
}

struct Caller {
    AnswerAddress answer;
    std::uint8_t mode;
};

// The steps every method shares once its refusals have passed. A key
// whose machine is still running an action refuses before it takes
// anything of the caller's over.
Result enterCommon(Instance key, std::uint8_t input, const Caller& caller) {
    SoftkeyState& s = stateOf(key);
    // The group walks compare current with their own key: a key entered here may visit its ring,
    // while a member driven by updateMember may not.
    softkey.current = key;
    softkey.walk = key;
    if (kTable.actions[s.machine.current] != kWaitingState) return MachineCode::enterWhileRunning;
    if (const Result r = stopWatchingStateParameter(key); r != kDone) return r;
    s.answer = caller.answer;
    s.mode = caller.mode;
    s.answerKind = AnswerKind::done;
    // The counter starts from the running operation's index, and parseInternalReturnCodes takes
    // one off for each step that is done.
    s.operationCounter = s.operationIndex;
    s.keyFlags &= static_cast<std::uint8_t>(~KeyFlag::answerOwed);
    // Recorded before the machine runs, because displayCode uses it as the row of the display
    // table and must find the new input there.
    s.lastInput = input;
    const Result r = machine_enter(kTable, s.machine, input, contextOf(key), kNoArgument);
    if (isFailure(r)) return r;
    return parseExternalReturnCodes(key, r);
}

// The order matters: the instance is checked before stateOf is asked about it, and the argument
// before a caller reads a record through it.
Result checkMethodCall(Instance instance, Argument argument) {
    if (softkey.ready != kReady) return Code::notInitialised;
    if (!isKey(instance)) return Code::methodInstance;
    if (argument == kNoArgument) return Code::argumentMissing;
    if (stateOf(instance).installed != kInstalled) return Code::notInstalled;
    return kDone;
}

// Reads the argument as a record without testing it, so the callers first refuse kNoArgument.
const AutomatonCallArgs& operationArgument(Argument argument) { return recordAt<const AutomatonCallArgs>(argument); }
Caller callerOf(const AutomatonCallArgs& a) { return {a.answer, a.mode}; }
void takeOwner(Instance key, const AutomatonCallArgs& a) {
    stateOf(key).owner = a.none;
    stateOf(key).callerValue = a.key.keyCode;
}

// Chooses what a press means from how far the key has got. With three operations and index 0 a
// stacking key starts the next one, while others restart; at index 2, the last, both restart. A
// key with one operation that neither stacks nor steps is switched off by the second press.
std::uint8_t startInput(const SoftkeyDefinition& d, const SoftkeyState& s) {
    const int last = d.operationCount - 1;
    if (s.operationIndex == kNoOperation) return Input::start;
    if (s.operationIndex < last) return any(d.flags, Flag::stacking) ? Input::start : Input::restart;
    const bool stopsAlone = d.operationCount == 1 && !any(d.flags, Flag::stacking | Flag::stepKey);
    return stopsAlone ? Input::stop : Input::restart;
}

Result startOperation(Instance instance, Argument argument) {
    if (const Result r = checkMethodCall(instance, argument); r != kDone) return r;
    const SoftkeyDefinition& d = definitionOf(instance);
    SoftkeyState& s = stateOf(instance);
    const bool stopsAtLast = any(d.flags, Flag::stopAtLast) && !any(d.flags, Flag::stepKey | Flag::valueKey);
    // The last operation is already running, so a further press succeeds without entering the
    // machine.
    if (stopsAtLast && s.operationIndex >= d.operationCount - 1) return kDone;
    const AutomatonCallArgs& a = operationArgument(argument);
    // The owner is replaced only if the machine can accept the input. enterCommon refuses a busy
    // key, and the operation still running must keep its own owner.
    if (kTable.actions[s.machine.current] == kWaitingState) takeOwner(instance, a);
    return enterCommon(instance, startInput(d, s), callerOf(a));
}

Result breakOperation(Instance instance, Argument argument) {
    if (const Result r = checkMethodCall(instance, argument); r != kDone) return r;
    // Nothing runs, so there is nothing to break: the caller gets kDone at once and the machine is
    // not entered.
    if (stateOf(instance).operationIndex == kNoOperation) return kDone;
    return enterCommon(instance, Input::breakOff, callerOf(operationArgument(argument)));
}

Result stopOperation(Instance instance, Argument argument) {
    if (const Result r = checkMethodCall(instance, argument); r != kDone) return r;
    // A step key goes on to the machine even with no operation running; for other keys the stop is
    // already fulfilled.
    if (stateOf(instance).operationIndex == kNoOperation && !any(definitionOf(instance).flags, Flag::stepKey)) {
        return kDone;
    }
    const AutomatonCallArgs& a = operationArgument(argument);
    if (kTable.actions[stateOf(instance).machine.current] == kWaitingState) takeOwner(instance, a);
    return enterCommon(instance, Input::stop, callerOf(a));
}

// Used by the methods that add nothing but an input. The result passes through report here under
// the EnterMachine name and once more in the public method under that method's name.
Result enterMachine(Instance instance, std::uint8_t input, Argument argument) {
    if (softkey.ready != kReady) return Code::notInitialised;
    if (argument == kNoArgument) return Code::argumentMissing;
    if (!isKey(instance)) return Code::instanceInside;
    if (stateOf(instance).installed != kInstalled) return Code::notInstalled;
    const AutomatonCallArgs& a = operationArgument(argument);
    // A show also renews the address kept for the construct answer, but not while an action is
    // running, since the input will then be refused.
    if (input == Input::show && kTable.actions[stateOf(instance).machine.current] == kWaitingState) {
        stateOf(instance).constructAnswer = a.answer;
    }
    return report(enterCommon(instance, input, callerOf(a)), kEnterName, instance, argument);
}

// Repeats the first checks of enterMachine so that a wrong instance is reported as methodInstance,
// the caller's mistake, and not as instanceInside.
Result keyMethod(Instance instance, std::uint8_t input, Argument argument) {
    if (softkey.ready != kReady) return Code::notInitialised;
    if (!isKey(instance)) return Code::methodInstance;
    if (argument == kNoArgument) return Code::argumentMissing;
    return enterMachine(instance, input, argument);
}

Result changedByParam(Instance instance, Argument argument) {
    if (const Result r = checkMethodCall(instance, argument); r != kDone) return r;
    const SoftkeyDefinition& d = definitionOf(instance);
    // The change notice must be for the parameter this key watches; notices for others are refused
    // before anything is read.
    if (recordAt<const ActionChange>(argument).parameter != d.stateParameter) return Code::otherParameter;
    SoftkeyState& s = stateOf(instance);
    // Tested here although enterCommon tests it too, because the index below is overwritten before
    // enterCommon is reached.
    if (kTable.actions[s.machine.current] != kWaitingState) return MachineCode::enterWhileRunning;
    const ParameterValue read = readScreenParameter(d.stateParameter, 1);
    if (isFailure(read.result)) return Code::getValue;
    std::int16_t value = read.value;
    // With several operations the parameter packs two things: the low two bits hold the operation
    // index, the rest the state. A value of 6 gives index 2 and state 1, which enters stateActive.
    // With one operation the whole value is the state.
    if (d.operationCount > 1) {
        s.operationIndex = static_cast<std::int8_t>(value & 3);
        value = static_cast<std::int16_t>(value >> 2);
    }
    const std::uint8_t input = inputOfStateValue(value);
    if (input == 0xFF) return Code::unexpected;
    // No caller waits for this change, so the address says kNobodyAnswered and sendAnswer later
    // returns without sending.
    return enterCommon(instance, input, {{kNobodyAnswered, kSoftkeyModule, kNone, 0}, kDrawAndShow});
}

// The control code is the index into the list, so the order of the entries is part of the
// interface: code 2 gives show. Codes from 8 upwards give 0xFF, which control() refuses.
std::uint8_t controlInput(std::uint8_t code) {
    constexpr std::array<std::uint8_t, 8> kInputs{Input::construct, Input::destruct,   Input::show,
                                                  Input::hide,      Input::online,     Input::offline,
                                                  Input::test,      Input::closeDestructor};
    return code < kInputs.size() ? kInputs[code] : 0xFF;
}

// Puts the key back to rest without running any action. The installation, the group link, the
// owner and the key flags stay as they are.
void resetKey(SoftkeyState& s) {
    s.machine = {0, 0};
    s.operationIndex = kNoOperation;
    s.operationCounter = kNoOperation;
    s.groupCount = 0;
    s.lastInput = kNoInput;
}

Result control(Instance instance, Argument argument) {
    if (const Result r = checkMethodCall(instance, argument); r != kDone) return r;
    const ControlArgument& a = recordAt<const ControlArgument>(argument);
    SoftkeyState& s = stateOf(instance);
    softkey.callerWindow = a.window;
    std::uint8_t input = controlInput(a.code);
    if (input == 0xFF) return Code::controlCode;
    if (a.code == ControlCode::construct) {
        if (a.constructKind == kConstructKindReset) resetKey(s);
        // A construct that finds the key in state 4 or 6 is entered as a show. The test comes
        // after the reset above, so a key just reset, now in state 0, gets the normal construct.
        if (s.machine.current == 4 || s.machine.current == 6) input = Input::show;
        if (kTable.actions[s.machine.current] == kWaitingState) s.constructAnswer = a.answer;
    }
    if (kTable.actions[s.machine.current] == kWaitingState) s.owner = a.owner;
    Result r = enterCommon(instance, input, {a.answer, a.mode});
    if (isFailure(r)) return r;
    // The suspend follows only if the construct finished at once. It goes through the public
    // method with a record built here, and its answer address and mode are the caller's own.
    if (a.code == ControlCode::construct && a.constructKind == kConstructKindSuspended && r == kDone) {
        AutomatonCallArgs suspend{kNone, a.owner, {}, a.answer, a.mode};
        r = softkey_suspendKey(instance, argumentOf(&suspend));
    }
    // The caller need not tell the two kinds of waiting apart: both mean that an answer will come.
    if (r == kGoesOnLater) return kAnswerFollows;
    return r == kHandedBack ? kDone : r;
}

}  // namespace

// ---- Shared with the actions ----

SoftkeyModule& module() { return softkey; }
const StateTable& machineTable() { return kTable; }
// Indexes the table with no range check, so the key must have passed isKey first.
const SoftkeyDefinition& definitionOf(Instance key) { return (*definitions)[static_cast<std::size_t>(key)]; }

// Packs the addresses of the definition and the state as integers. The actions thus work on the
// live state, and changes they make are seen by the methods here.
MachineContext contextOf(Instance key) {
    return {key, reinterpret_cast<std::intptr_t>(&definitionOf(key)), reinterpret_cast<std::intptr_t>(&stateOf(key))};
}

std::uint16_t currentState(Instance key) { return stateOf(key).machine.current; }
std::uint16_t returnState(Instance key) { return stateOf(key).machine.remembered; }

// Combines the last input with the resting state the operation began from. Either index outside
// the 20 by 27 table gives -1 before the table is read.
std::int8_t displayCode(Instance key) {
    const SoftkeyState& s = stateOf(key);
    if (s.lastInput >= kSoftkeyMethodInputs || s.machine.remembered >= kSoftkeyDisplayColumns) return -1;
    return romdata::kSoftkeyDisplayTable[s.lastInput][s.machine.remembered];
}

// Counterpart of inputOfStateValue, and the numbers of the two must agree: hidden becomes 6 here,
// and 6 read back there enters hide. The values 2 and 5 are not used on either side.
std::int16_t stateValueOf(std::int8_t display) {
    switch (display) {
    case SoftkeyDisplay::idle: return 0;
    case SoftkeyDisplay::active: return 1;
    case SoftkeyDisplay::suspendedActive: return 3;
    case SoftkeyDisplay::suspendedIdle: return 4;
    case SoftkeyDisplay::hidden: return 6;
    default: return -1;
    }
}

std::uint8_t inputOfStateValue(std::int16_t value) {
    switch (value) {
    case 0: return Input::stateIdle;
    case 1: return Input::stateActive;
    case 3: return Input::stateSuspendedActive;
    case 4: return Input::stateSuspendedIdle;
    case 6: return Input::hide;
    default: return 0xFF;
    }
}

// Translates what a step of an operation returned: done counts the step off, going on later queues
// a continuation, and an awaited answer turns the label to busy.
Result parseInternalReturnCodes(Instance key, Result result) {
    SoftkeyState& s = stateOf(key);
    const SoftkeyDefinition& d = definitionOf(key);
    switch (result) {
    case kDone:
        --s.operationCounter;
        return kDone;
    case kGoesOnLater: {
        // The continuation is an ordinary answer to this key: processAnswer receives the module's
        // prepared done record, which lives as long as the module and not just for this call.
        AgencyWorkItem work{softkey_processAnswer, key, argumentOf(&softkey.deferredAnswer), {}};
        return report(agency_addList(kCurrentInstance, argumentOf(&work)), kInternalName, key, kNoArgument);
    }
    case kAnswerFollows: {
        s.keyFlags |= KeyFlag::answerOwed;
        Result r = kAnswerFollows;
        if (d.labelInstance != kNone) {
            const bool texts = any(d.flags, Flag::perStateTexts);
            // With texts for each state the label is told to change its state only, and its text
            // follows separately below; otherwise the key's own mode applies.
            SelectArgument select{texts ? kStateOnly : s.mode, static_cast<std::uint8_t>(6 + SoftkeyDisplay::busy)};
            r = callRegistered({d.labelModule, ScreenSlot::select}, d.labelInstance, argumentOf(&select));
            if (isFailure(r)) return report(Code::labelSelect, kInternalName, key, kNoArgument);
            if (texts && d.textBase != kNone) {
                // The busy text lies two after the base, so a base of 100 shows text 102.
                r = showLabelText(key, static_cast<std::int16_t>(d.textBase + 2));
                if (isFailure(r)) return report(Code::labelText, kInternalName, key, kNoArgument);
            }
        }
        s.keyFlags |= KeyFlag::busy;
        // A label call that succeeds must not hide that an answer is still awaited, so kDone is
        // turned back into kAnswerFollows.
        return r == kDone ? kAnswerFollows : r;
    }
    default:
        return report(Code::internalResult, kInternalName, key, kNoArgument);
    }
}

// Uses the address and the kind stored in the key; enterCommon sets the kind to done for each new
// input.
Result sendAnswer(Instance key) {
    const SoftkeyState& s = stateOf(key);
    if (s.answer.answerRoutine == kNobodyAnswered) return kDone;
    const AnswerRecord record{0, s.answer.tag, s.answerKind, kNoAnswerData};
    return report(answerTo(s.answer, record), kSendAnswerName, key, kNoArgument);
}

// Keeps a count in every key of a counting group: mode 0 adds one, other modes take one off. The
// result is 1 if at least one other member was visited, and kDone if the key is alone or does no
// walk.
Result informGroupMembers(Instance key, std::uint8_t mode) {
    const SoftkeyDefinition& d = definitionOf(key);
    if (!any(d.flags, Flag::countingGroup)) return kDone;
    const auto change = [mode](SoftkeyState& s) {
        s.groupCount = static_cast<std::uint8_t>(mode == 0 ? s.groupCount + 1 : s.groupCount - 1);
    };
    change(stateOf(key));
    // The key's own count has changed already; only the key called from outside passes the change
    // on to the ring.
    if (softkey.current != key) return kDone;
    Result visited = kDone;
    softkey.walk = key;
    for (Instance member = stateOf(key).groupLink; member != key; member = stateOf(member).groupLink) {
        // A broken link is caught before it is used as an index, but the counts changed so far
        // stay changed.
        if (!isKey(member)) return report(Code::instanceInside, kInformName, key, kNoArgument);
        softkey.walk = member;
        change(stateOf(member));
        visited = 1;
    }
    softkey.walk = key;
    return visited;
}

namespace {

Result updateMember(Instance member, Instance starter, std::uint16_t tag) {
    if (!any(definitionOf(member).flags, Flag::exclusiveGroup)) return kDone;
    SoftkeyState& s = stateOf(member);
    s.lastInput = Input::memberStarted;
    // The member's answer goes to the starter and not to whoever last operated the member; the tag
    // carries the starter's operation index.
    s.answer = {softkey_processAnswer, kSoftkeyModule, starter, tag};
    s.operationCounter = s.operationIndex;
    // The machine is entered directly and not through enterCommon, so current keeps naming the
    // starter. updateGroup called for the member then returns at once, and the members do not set
    // each other off in turn.
    const Result r = machine_enter(kTable, s.machine, Input::memberStarted, contextOf(member), kNoArgument);
    if (isFailure(r)) return report(r, kUpdateMemberName, member, kNoArgument);
    return r == kHandedBack ? kDone : r;
}

}  // namespace

// Tells the other keys of the ring that this one has started. memberOwesAnswer reports whether the
// starter must wait for at least one of them.
Result updateGroup(Instance key, bool& memberOwesAnswer) {
    memberOwesAnswer = false;
    const SoftkeyDefinition& d = definitionOf(key);
    if (!any(d.flags, Flag::exclusiveGroup | Flag::countingGroup) || softkey.current != key) return kDone;
    const auto tag = static_cast<std::uint16_t>(stateOf(key).operationIndex);
    softkey.walk = key;
    for (Instance member = stateOf(key).groupLink; member != key; member = stateOf(member).groupLink) {
        if (!isKey(member)) return Code::instanceInside;
        softkey.walk = member;
        const Result r = updateMember(member, key, tag);
        if (isFailure(r)) return Code::memberUpdate;
        // The walk goes on after a member that needs time, so all members are told before the
        // starter waits.
        if (r == kAnswerFollows) memberOwesAnswer = true;
    }
    softkey.walk = key;
    if (memberOwesAnswer) stateOf(key).keyFlags |= KeyFlag::answerOwed;
    return kDone;
}

}  // namespace softkey_internal

using namespace softkey_internal;
using kernel::report;

namespace {
constexpr auto softkeySlots = kernel::methodSlots<kSoftkeyAnswerSlot + 1>(softkey_error, {
    {0, softkey_init},
    {1, softkey_install},
    {2, softkey_remove},
    {6, softkey_startOperation},
    {7, softkey_breakOperation},
    {8, softkey_stopOperation},
    {9, softkey_changedByParam},
    {10, softkey_hideKey},
    {11, softkey_revealKey},
    {12, softkey_suspendKey},
    {13, softkey_resumeKey},
    {14, softkey_control},
    {kSoftkeyAnswerSlot, softkey_processAnswer},
});
// Must follow the highest method number in the list above and stay below kSoftkeyAnswerSlot,
// otherwise the answer handler could be called as a normal method.
constexpr std::uint8_t kHighestMethod = 14;
}  // namespace

// The answer handler lies behind the highest method: only the answer
// addresses that the keys hand out reach it.
const kernel::ModuleDescriptor softkeyDescriptor{kHighestMethod, kernel::kModuleKind, kernel::kAllMethodsLocked,
                                                 softkeySlots.data(), kSoftkeyAnswerSlot};

// The pattern of all public methods: the work is done in the internal function, and its result
// passes through report with the method's name, instance and argument.
Result softkey_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}
Result softkey_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}
Result softkey_remove(Instance instance, Argument argument) {
    return report(remove(instance, argument), kRemoveName, instance, argument);
}
Result softkey_error(Instance instance, Argument argument) {
    return report(SoftkeyCode::errorSlot, kErrorName, instance, argument);
}
Result softkey_startOperation(Instance instance, Argument argument) {
    return report(startOperation(instance, argument), kStartName, instance, argument);
}
Result softkey_breakOperation(Instance instance, Argument argument) {
    return report(breakOperation(instance, argument), kBreakName, instance, argument);
}
Result softkey_stopOperation(Instance instance, Argument argument) {
    return report(stopOperation(instance, argument), kStopName, instance, argument);
}
Result softkey_changedByParam(Instance instance, Argument argument) {
    return report(changedByParam(instance, argument), kChangedName, instance, argument);
}
Result softkey_hideKey(Instance instance, Argument argument) {
    return report(keyMethod(instance, SoftkeyInput::hide, argument), kHideName, instance, argument);
}
// Enters the same input as the show code of control(), so here too enterMachine keeps the caller's
// address as the construct answer.
Result softkey_revealKey(Instance instance, Argument argument) {
    return report(keyMethod(instance, SoftkeyInput::show, argument), kRevealName, instance, argument);
}
Result softkey_suspendKey(Instance instance, Argument argument) {
    return report(keyMethod(instance, SoftkeyInput::suspend, argument), kSuspendName, instance, argument);
}
Result softkey_resumeKey(Instance instance, Argument argument) {
    return report(keyMethod(instance, SoftkeyInput::resume, argument), kResumeName, instance, argument);
}
Result softkey_control(Instance instance, Argument argument) {
    return report(control(instance, argument), kControlName, instance, argument);
}

// Only the address is kept, so the table must outlive its use. Change it before keys are
// installed: the checks and the group rings rest on the definitions read at install time.
void softkey_useDefinitions(const SoftkeyDefinitionTable& table) { definitions = &table; }

bool softkey_isInstalled(Instance key) { return stateOf(key).installed == kInstalled; }
// kNone after init or a removal, and the key's own number while it is alone in its group.
std::int16_t softkey_groupLink(Instance key) { return stateOf(key).groupLink; }
std::uint16_t softkey_machineState(Instance key) { return stateOf(key).machine.current; }
std::int8_t softkey_operationIndex(Instance key) { return stateOf(key).operationIndex; }
std::uint8_t softkey_keyFlags(Instance key) { return stateOf(key).keyFlags; }

}  // namespace screens
