/*
 * Keeps stacks of automata and turns a key into a call by searching the active entries of those
 * stacks. automat_init clears the shared state, automat_install then allows an automaton to be
 * pushed, and the push, return and activation methods change which entries take part in the
 * search. A key comes in through automat_input or automat_backTrack, goes to searchStacks, which
 * asks lookUp about one entry after another, and ends in makeTransition when a call is found.
 * automat_control does the stack work for a screen from bytes in its control record and remembers
 * where it put the automaton. The exported methods mostly wrap internal functions and pass their
 * result through report under the method's own name.
 */
#include "kernel/machines/automaton.h"

#include "kernel/core/translator.h"
#include "platform/byteorder/byte_order.h"

namespace kernel {
namespace {

constexpr const char* kSource = "AUTOMAT";
constexpr OperationName kInitName{kSource, "Automat - Init"};
constexpr OperationName kInstallName{kSource, "Automat - Install"};
constexpr OperationName kRemoveName{kSource, "Automat - Remove"};
constexpr OperationName kErrorName{kSource, "Automat - Error"};
constexpr OperationName kControlName{kSource, "Automat - Control"};
constexpr OperationName kInputName{kSource, "Automat - Input"};
constexpr OperationName kGoToName{kSource, "Automat - GoTo"};
constexpr OperationName kGoSubName{kSource, "Automat - GoSub"};
constexpr OperationName kRtsName{kSource, "Automat - Rts"};
constexpr OperationName kNopName{kSource, "Automat - Nop"};
constexpr OperationName kBackTrackName{kSource, "Automat - BackTrack"};
constexpr OperationName kActivateName{kSource, "Automat - Activate"};
constexpr OperationName kDeactivateName{kSource, "Automat - Deactivate"};
constexpr OperationName kSetCurrentStackName{kSource, "Automat - SetCurrentStack"};
constexpr OperationName kGoSubSpecialName{kSource, "Automat - GoSubSpecial"};

constexpr std::int16_t kInitialised = -1;
constexpr std::int8_t kInstalled = -1;
constexpr std::uint8_t kPresent = 0x01;
constexpr std::uint8_t kActive = 0x02;
constexpr std::int16_t kNoAutomaton = kNone;
// The current stack is the one searched last. After automat_init that is stack 0, because the
// order starts as 4, 3, 2, 1, 0.
constexpr std::size_t kCurrentStackPosition = 4;
// The 13 must match the position of automat_backTrack in automatSlots; searchStacks recognises
// this call and continues its own search instead of making it.
constexpr CallIdentifier kBackTrackCall{kAutomatModule, 13};
constexpr CallIdentifier kShowUserError{37, 5};
constexpr Result kUserErrorBase = 100;

// Byte offsets in a screen object's control record.
constexpr std::size_t kControlKind = 0;
// The command sits in the low byte of these big-endian words, so commandAt reads byte 19 for a
// push and byte 21 for a pop.
constexpr std::size_t kPushCommandWord = 18;
constexpr std::size_t kPopCommandWord = 20;
constexpr std::uint8_t kPushOrShow = 0;
constexpr std::uint8_t kPopOrHide = 1;
constexpr std::uint8_t kActivateCommand = 10;
constexpr std::uint8_t kRemoveCommand = 11;
constexpr std::uint8_t kActivateToo = 14;
constexpr std::uint8_t kDeactivateCommand = 15;

struct StackEntry {
    std::int16_t automaton;
    // kPresent says the entry still belongs to the stack, kActive that it takes part in the key
    // search. Zero marks an entry removed from below the top, which stays as a gap until the
    // entries above it are gone.
    std::uint8_t flags;
};

struct AutomatonStack {
    // Counts entries including gaps, so a gap uses up room against the limit of 20. The top entry
    // itself is never a gap, because popTop drops the gaps it uncovers.
    std::uint16_t depth;
    std::array<StackEntry, kAutomatonStackDepth> entries;
};

struct AutomatonState {
    std::int8_t state;
    std::uint8_t spare;
    // Where screen control put the automaton, or kOnNoStack. Only automat_init, pushForScreen and
    // popOrHide write it; a direct automat_goSub, automat_goTo or automat_rts leaves it as it is.
    AutomatonPosition position;
};

struct AutomatState {
    std::int16_t installed;
    // Stack numbers in the order in which a key visits them. The push methods also find their
    // stack through this array, so changing it redirects pushes as well as the search.
    std::array<std::uint16_t, kAutomatonStacks> searchOrder;
    std::array<AutomatonStack, kAutomatonStacks> stacks;
    std::array<AutomatonState, kAutomata> automata;
};

// Starts as zeros, which reads as not initialised. The zero search order still names a valid
// stack, so automat_goSub and automat_goTo can look up the current stack before checkPush refuses
// the call.
AutomatState automat{};

// The screens' automata; none until they are handed over, and every key then
// passes every automaton.
const AutomatonDefinitionTable* definitions = nullptr;

bool isInitialised() { return automat.installed == kInitialised; }
bool isAutomaton(Instance automaton) { return automaton >= 0 && automaton < static_cast<Instance>(kAutomata); }
AutomatonState& stateOf(Instance automaton) { return automat.automata[static_cast<std::size_t>(automaton)]; }
bool isInstalled(Instance automaton) { return stateOf(automaton).state == kInstalled; }
AutomatonStack& stackAt(std::size_t number) { return automat.stacks[number]; }
std::uint16_t currentStackNumber() { return automat.searchOrder[kCurrentStackPosition]; }

// Needs no look at the flags, since the top entry is always present. It may be inactive, though.
std::int16_t topAutomaton(const AutomatonStack& stack) {
    return stack.depth == 0 ? kNoAutomaton : stack.entries[stack.depth - 1u].automaton;
}

// The automaton of the highest entry with any flag set.
std::int16_t highestMarked(const AutomatonStack& stack) {
    // Counts from depth - 1 down to 0 and does not run for an empty stack. Gaps have no flags and
    // are skipped, while a deactivated entry keeps kPresent and still counts.
    for (std::size_t entry = stack.depth; entry-- > 0;) {
        if (stack.entries[entry].flags != 0) {
            return stack.entries[entry].automaton;
        }
    }
    return kNoAutomaton;
}

// --- The key search ---

enum class Outcome { passes, noTransition, call, failure };
// `transition` is set only with Outcome::call, and `failure` holds an error code only with
// Outcome::failure.
struct Lookup {
    Outcome outcome;
    const AutomatonTransition* transition;
    Result failure;
};

Lookup fail(Result code) { return {Outcome::failure, nullptr, code}; }

// Decides what one automaton does with a key. The group and the code map are examined first and do
// not depend on the automaton, so a key without a transition gives noTransition whichever
// automaton is asked.
Lookup lookUp(std::int16_t automaton, const AutomatonKey& key) {
    if (key.keyGroup >= kKeyGroups) {
        return fail(AutomatCode::badKeyGroup);
    }
    const AutomatonGroup& group = AutomatonGroupTable[key.keyGroup];
    if (group.slot == kUnhandledGroup) {
        return {Outcome::noTransition, nullptr, kDone};
    }
    if (group.slot >= kDispatchSlots) {
        return fail(AutomatCode::badSlot);
    }
    if (key.index >= group.codes) {
        return fail(AutomatCode::badIndex);
    }
    const std::uint16_t transitionIndex = group.codeMap[key.index];
    if (transitionIndex == kNoTransition) {
        return {Outcome::noTransition, nullptr, kDone};
    }
    // This bound protects the indexing of dispatch.transitions below, so a byIndex table must hold
    // at least group.transitions elements.
    if (transitionIndex >= group.transitions) {
        return fail(AutomatCode::badTransitionIndex);
    }
    if (!isAutomaton(automaton)) {
        return fail(AutomatCode::badAutomaton);
    }
    if (!isInstalled(automaton)) {
        return fail(AutomatCode::notInstalled);
    }
    // With no table every entry passes the key on, and the search ends with keyNotTaken.
    if (definitions == nullptr) {
        return {Outcome::passes, nullptr, kDone};
    }
    // The table holds pointers that are followed without a check, so each automaton that can be
    // installed needs a definition. The slot was checked against kDispatchSlots above.
    const AutomatonDispatch& dispatch = (*(*definitions)[static_cast<std::size_t>(automaton)])[group.slot];
    switch (dispatch.kind) {
    case DispatchKind::passes:
        return {Outcome::passes, nullptr, kDone};
    case DispatchKind::oneTransition:
        return {Outcome::call, &dispatch.transitions[0], kDone};
    default:
        return {Outcome::call, &dispatch.transitions[transitionIndex], kDone};
    }
}

// The argument record and the call record live in this function's frame, so their addresses are
// valid only until it returns.
Result makeTransition(const AutomatonTransition& transition, const AutomatonKey& key) {
    AutomatonCallArgs args{transition.value, kNone, key, AnswerAddress{kNobodyAnswered, 0, 0, 0}, 3};
    SubroutineCall call{transition.callIdentifier, transition.instance, argumentOf(&args)};
    return translator_callSubroutine(kCurrentInstance, argumentOf(&call));
}

// Offers the key to the active entries of the five stacks in search order.
Result searchStacks(const AutomatonKey& key) {
    for (const std::uint16_t stackNumber : automat.searchOrder) {
        const AutomatonStack& stack = stackAt(stackNumber);
        // Goes from the top entry down; an empty stack is skipped and the search moves to the next
        // stack in the order.
        for (std::size_t entry = stack.depth; entry-- > 0;) {
            if ((stack.entries[entry].flags & kActive) == 0) {
                continue;
            }
            const Lookup lookup = lookUp(stack.entries[entry].automaton, key);
            switch (lookup.outcome) {
            case Outcome::failure:
                return lookup.failure;
            // Ends the whole search as done: the group tables give this key no transition, so
            // asking the entries below would bring the same answer.
            case Outcome::noTransition:
                return kDone;
            case Outcome::passes:
                continue;
            case Outcome::call:
                // A transition to backTrack means that the key goes on to the next entry.
                // Continuing here keeps the place in the search, whereas making the call would
                // start again from the first stack.
                if (lookup.transition->callIdentifier == kBackTrackCall) {
                    continue;
                }
                // Returns at once, so the loops do not go on over stacks that the called method
                // may have changed.
                return makeTransition(*lookup.transition, key);
            }
        }
    }
    return AutomatCode::keyNotTaken;
}

Result backTrack(Instance instance, Argument argument) {
    if (!isInitialised()) {
        return AutomatCode::notInitialised;
    }
    if (argument == kNoArgument) {
        return AutomatCode::noArgument;
    }
    if (instance != kSpecialInstance) {
        return AutomatCode::instanceNotSpecial;
    }
    const AutomatonKey& key = recordAt<const AutomatonKey>(argument);
    if (key.keyGroup > kKeyGroups) {
        return AutomatCode::badKeyGroup;
    }
    return searchStacks(key);
}

// --- Stacks ---

Result checkPush(Instance automaton, const AutomatonStack& stack) {
    if (!isInitialised()) {
        return AutomatCode::notInitialised;
    }
    if (!isAutomaton(automaton)) {
        return AutomatCode::badAutomatonToPush;
    }
    if (!isInstalled(automaton)) {
        return AutomatCode::notInstalled;
    }
    if (stack.depth >= kAutomatonStackDepth) {
        return AutomatCode::stackFull;
    }
    return kDone;
}

// Answers kHandedBack on success and leaves `change` untouched on failure. With depth 2 the
// automaton goes to entry 2, `change.entry` is 2 and the depth becomes 3.
Result push(Instance automaton, std::uint16_t stackNumber, AutomatonStackChange& change) {
    AutomatonStack& stack = stackAt(stackNumber);
    if (const Result result = checkPush(automaton, stack); result != kDone) {
        return result;
    }
    // Filled in before the entry is written, while topAutomaton still gives the old top and depth
    // is still the index of the new entry.
    change = {topAutomaton(stack), automaton, static_cast<std::int16_t>(stackNumber),
              static_cast<std::int16_t>(stack.depth)};
    stack.entries[stack.depth] = {automaton, kPresent | kActive};
    ++stack.depth;
    return kHandedBack;
}

// Writes the change into an optional out record and answers 1 with it, 0
// without it.
Result handOut(Argument out, const AutomatonStackChange& change) {
    if (out == kNoArgument) {
        return kDone;
    }
    recordAt<AutomatonStackChange>(out) = change;
    return kHandedBack;
}

// Needs a depth of at least 1, which returnFrom checks. It also drops gaps that come to the top:
// with entries 0 and 2 present and entry 1 a gap, popping entry 2 takes the depth from 3 to 1.
void popTop(AutomatonStack& stack) {
    do {
        --stack.depth;
        stack.entries[stack.depth].flags = 0;
    } while (stack.depth > 0 && (stack.entries[stack.depth - 1u].flags & kPresent) == 0);
}

// Removes the entry at any position. Only the top shortens the stack; a lower entry just loses its
// flags, so the entries above keep their indices and remembered positions stay valid.
Result returnFrom(std::size_t stackNumber, std::size_t entry, AutomatonStackChange& change) {
    AutomatonStack& stack = stackAt(stackNumber);
    if (stack.depth == 0) {
        return AutomatCode::emptyStack;
    }
    if (entry >= stack.depth) {
        return AutomatCode::badEntry;
    }
    change.previousTop = highestMarked(stack);
    if (entry == stack.depth - 1u) {
        popTop(stack);
    } else {
        stack.entries[entry].flags = 0;
    }
    change.newTop = highestMarked(stack);
    return kDone;
}

Result rts(Instance instance, Argument argument) {
    if (!isInitialised()) {
        return AutomatCode::notInitialised;
    }
    if (instance != kSpecialInstance) {
        return AutomatCode::instanceNotSpecial;
    }
    // Without a record the top of the current stack is removed. For depth 0 the subtraction wraps
    // to a huge index, but returnFrom tests for an empty stack before it looks at the index.
    if (argument == kNoArgument) {
        const std::uint16_t stackNumber = currentStackNumber();
        AutomatonStackChange ignored{};
        return returnFrom(stackNumber, stackAt(stackNumber).depth - 1u, ignored);
    }
    auto& change = recordAt<AutomatonStackChange>(argument);
    // The conversion to unsigned turns a negative number into a large one, so -1 becomes 65535 and
    // is refused as a bad stack; a negative entry is refused as a bad entry in the same way.
    const auto stackNumber = static_cast<std::uint16_t>(change.stack);
    if (stackNumber >= kAutomatonStacks) {
        return AutomatCode::badStack;
    }
    // The record is input and output at once: stack and entry are read from it before returnFrom
    // writes previousTop and newTop into it.
    const Result result = returnFrom(stackNumber, static_cast<std::uint16_t>(change.entry), change);
    return result == kDone ? kHandedBack : result;
}

// Activation (active true) or deactivation of the entry at a position.
Result setActive(Instance instance, Argument argument, bool active) {
    if (!isInitialised()) {
        return AutomatCode::notInitialised;
    }
    if (argument == kNoArgument) {
        return AutomatCode::noArgument;
    }
    if (instance != kSpecialInstance) {
        return AutomatCode::instanceNotSpecial;
    }
    // An AutomatonPosition: 0x00020003 means stack 2, entry 3.
    const auto position = static_cast<std::uint32_t>(argument);
    const std::uint32_t stackNumber = (position >> 16) & 0xFFFF;
    const std::uint32_t entry = position & 0xFFFF;
    if (stackNumber >= kAutomatonStacks) {
        return AutomatCode::badStack;
    }
    AutomatonStack& stack = stackAt(stackNumber);
    if (entry >= stack.depth) {
        return AutomatCode::badEntry;
    }
    std::uint8_t& flags = stack.entries[entry].flags;
    // A request that would change nothing is answered with an error, so callers must know the
    // present state of the entry.
    if (active == ((flags & kActive) != 0)) {
        return active ? AutomatCode::alreadyActive : AutomatCode::notActive;
    }
    // Only the active bit changes. kPresent stays, so a deactivated entry keeps its place and can
    // be activated again at the same position.
    flags = static_cast<std::uint8_t>(active ? flags | kActive : flags & ~kActive);
    return kDone;
}

// --- Installation ---

Result checkInstallCall(Instance instance, Argument argument) {
    if (!isInitialised()) {
        return AutomatCode::notInitialised;
    }
    if (argument != kNoArgument) {
        return AutomatCode::argumentNotNone;
    }
    if (instance != kWholeModule && !isAutomaton(instance)) {
        return AutomatCode::badAutomaton;
    }
    return kDone;
}

// Puts one automaton or all (-2) into `wanted`; `refusal` answers a single
// automaton that is in that state already.
Result setInstalled(Instance instance, Argument argument, std::int8_t wanted, Result refusal) {
    if (const Result result = checkInstallCall(instance, argument); result != kDone) {
        return result;
    }
    if (instance != kWholeModule) {
        if (stateOf(instance).state == wanted) {
            return refusal;
        }
        stateOf(instance).state = wanted;
        return kDone;
    }
    // Acting on the whole module has no refusal; automata already in the wanted state are simply
    // set again.
    for (AutomatonState& state : automat.automata) {
        state.state = wanted;
    }
    return kDone;
}

// --- Control of an automaton with its screen ---

std::uint8_t controlByte(Argument record, std::size_t offset) {
    return reinterpret_cast<const std::uint8_t*>(record)[offset];
}

// The low byte of the big-endian word at `offset`.
std::uint8_t commandAt(Argument record, std::size_t offset) { return controlByte(record, offset + 1); }

// Pushes onto the current stack and remembers the position, which later show, hide and remove
// commands need to find the entry again.
Result pushForScreen(Instance automaton, std::uint8_t command) {
    AutomatonStackChange change{};
    Result result = automat_goSub(automaton, argumentOf(&change));
    if (isFailure(result)) {
        return result;
    }
    AutomatonPosition& position = stateOf(automaton).position;
    position = automatonPosition(static_cast<std::uint16_t>(change.stack), static_cast<std::uint16_t>(change.entry));
    // A push makes the entry active, so a screen that wants it on the stack but silent needs this
    // second step. The answer is then that of the deactivation, not kHandedBack from the push.
    if (command == kDeactivateCommand) {
        result = automat_deactivate(kSpecialInstance, position);
    }
    return result;
}

Result showOrHide(Instance automaton, Argument record) {
    const AutomatonPosition position = stateOf(automaton).position;
    const std::uint8_t command = commandAt(record, kPushCommandWord);
    // An automaton that is not on a stack yet is pushed whatever the command; the command then
    // decides only whether it stays active.
    if (position == kOnNoStack) {
        return pushForScreen(automaton, command);
    }
    if (command == kDeactivateCommand) {
        return automat_deactivate(kSpecialInstance, position);
    }
    if (command == kActivateCommand || command == kActivateToo) {
        return automat_activate(kSpecialInstance, position);
    }
    // Any other command leaves an automaton that is already on a stack unchanged.
    return kHandedBack;
}

Result popOrHide(Instance automaton, Argument record) {
    AutomatonPosition& position = stateOf(automaton).position;
    const std::uint8_t command = commandAt(record, kPopCommandWord);
    if (command == kRemoveCommand) {
        // Copied out before `position` is overwritten, since `position` refers to the stored
        // state. If the automaton was on no stack, the halves are both 0xFFFF and automat_rts
        // answers badStack.
        const auto place = static_cast<std::uint32_t>(position);
        AutomatonStackChange change{0, 0, static_cast<std::int16_t>(place >> 16),
                                    static_cast<std::int16_t>(place & 0xFFFF)};
        position = kOnNoStack;
        return automat_rts(kSpecialInstance, argumentOf(&change));
    }
    if (command == kDeactivateCommand) {
        return automat_deactivate(kSpecialInstance, position);
    }
    return kHandedBack;
}

// `automaton` indexes the state table and `record` is read as raw bytes, so both are checked
// before the record's first byte selects the push or the pop side.
Result control(Instance automaton, Argument record) {
    if (!isInitialised()) {
        return AutomatCode::notInitialised;
    }
    if (record == kNoArgument) {
        return AutomatCode::noArgument;
    }
    if (!isAutomaton(automaton)) {
        return AutomatCode::badAutomaton;
    }
    if (!isInstalled(automaton)) {
        return AutomatCode::notInstalled;
    }
    switch (controlByte(record, kControlKind)) {
    case kPushOrShow:
        return showOrHide(automaton, record);
    case kPopOrHide:
        return popOrHide(automaton, record);
    default:
        return AutomatCode::badControlKind;
    }
}

// Calls through the module registry by identifier. The request names no arguments and nobody to
// answer, and it lives only until this function returns.
Result showUserError(std::int16_t userError) {
    UserErrorRequest request{userError, AnswerAddress{kNobodyAnswered, 0, 0, 0}, 0, {}, {}};
    return callRegistered(kShowUserError, kSpecialInstance, argumentOf(&request));
}

// The position in this array is the method number that call identifiers use, so entries must not
// be moved. Numbers without an operation lead to automat_error.
constexpr std::array<Method, 18> automatSlots{
    automat_init,       // 0
    automat_install,    // 1
    automat_remove,     // 2
    automat_error,      // 3
    automat_error,      // 4
    automat_error,      // 5
    automat_control,    // 6
    automat_error,      // 7
    automat_input,      // 8
    automat_goTo,       // 9
    automat_goSub,      // 10
    automat_rts,        // 11
    automat_nop,        // 12
    automat_backTrack,  // 13
    automat_activate,   // 14
    automat_deactivate, // 15
    automat_setCurrentStack,  // 16
    automat_goSubSpecial,     // 17
};

}  // namespace

// Uses the same layout as AutomatonCallArgs::pack: value at 0, none at 2, key at 4 to 10, answer
// address at 11 to 19, mode at 20. The given bytes are kept as they are; packing the fields again
// would replace a real answer routine by kUnstorableRoutine.
AutomatonCallArgs AutomatonCallArgs::fromPacked(const std::array<std::uint8_t, kPackedCallArgsBytes>& bytes) {
    const auto word = [&](std::size_t at) { return static_cast<std::int16_t>(byteorder::load_be16(bytes.data() + at)); };
    const AutomatonKey key{word(4), bytes[6], byteorder::load_be16(bytes.data() + 7), word(9)};
    return {bytes, word(0), word(2), key, decodeAnswerAddress(bytes.data() + 11), bytes[20]};
}

const ModuleDescriptor automatDescriptor = describeModule(kModuleKind, kAllMethodsLocked, automatSlots);

// Keeps only the address, so the table must live as long as keys are handled. automat_init does
// not clear it, so the table may be handed over before or after initialisation.
void automat_useDefinitions(const AutomatonDefinitionTable& table) { definitions = &table; }

std::uint16_t automat_stackDepth(std::size_t stack) { return stack < kAutomatonStacks ? stackAt(stack).depth : 0; }
// The flags start at bit 16: automaton 5, present and active, gives 0x00030005. A gap gives the
// bare automaton number with no flags, and a position outside the stack gives kNoAutomaton.
std::int32_t automat_stackEntry(std::size_t stack, std::size_t entry) {
    if (stack >= kAutomatonStacks || entry >= stackAt(stack).depth) return kNoAutomaton;
    const StackEntry& e = stackAt(stack).entries[entry];
    return static_cast<std::int32_t>(e.flags) << 16 | static_cast<std::uint16_t>(e.automaton);
}

Result automat_init(Instance instance, Argument argument) {
    // Cleared first and set again only at the end, so a refused call leaves the module
    // uninitialised even if it was working before.
    automat.installed = 0;
    if (instance != kWholeModule) {
        return report(AutomatCode::instanceNotWhole, kInitName, instance, argument);
    }
    if (argument != kNoArgument) {
        return report(AutomatCode::argumentNotNone, kInitName, instance, argument);
    }
    automat.searchOrder = {4, 3, 2, 1, 0};
    automat.stacks = {};
    // Leaves every automaton not installed and on no stack, so automat_install must follow before
    // anything can be pushed.
    automat.automata.fill(AutomatonState{0, 0, kOnNoStack});
    automat.installed = kInitialised;
    return kDone;
}

Result automat_install(Instance instance, Argument argument) {
    return report(setInstalled(instance, argument, kInstalled, AutomatCode::alreadyInstalled), kInstallName,
                  instance, argument);
}

Result automat_remove(Instance instance, Argument argument) {
    return report(setInstalled(instance, argument, 0, AutomatCode::removeNotInstalled), kRemoveName, instance,
                  argument);
}

Result automat_error(Instance instance, Argument argument) {
    return report(AutomatCode::noOperation, kErrorName, instance, argument);
}

Result automat_control(Instance instance, Argument argument) {
    return report(control(instance, argument), kControlName, instance, argument);
}

Result automat_input(Instance instance, Argument argument) {
    // Checked here although backTrack checks it too, because the status is read from the record
    // first.
    if (argument == kNoArgument) {
        return report(AutomatCode::noArgument, kInputName, instance, argument);
    }
    const Result status = recordAt<const AutomatonKey>(argument).status;
    // A failure carried in the key record is answered as it is, without a search. Calling
    // backTrack directly, not automat_backTrack, passes the result through report only under the
    // input name.
    const Result result = isFailure(status) ? status : backTrack(instance, argument);
    return report(result, kInputName, instance, argument);
}

Result automat_backTrack(Instance instance, Argument argument) {
    return report(backTrack(instance, argument), kBackTrackName, instance, argument);
}

// Pushes onto the stack at a chosen search position, not onto a stack chosen by number: in the
// initial order, position 0 means stack 4. The record is required and receives the change
// directly.
Result automat_goSubSpecial(Instance instance, Argument argument) {
    Result result = AutomatCode::noArgument;
    if (!isInitialised()) {
        result = AutomatCode::notInitialised;
    } else if (argument != kNoArgument) {
        auto& record = recordAt<AutomatonGoSubRecord>(argument);
        result = record.searchPosition < kAutomatonStacks
                     ? push(instance, automat.searchOrder[record.searchPosition], record.change)
                     : Result{AutomatCode::badSearchPosition};
    }
    return report(result, kGoSubSpecialName, instance, argument);
}

// The record is optional here. The push is made either way, and handOut then turns the answer into
// kDone if there is nowhere to write the change.
Result automat_goSub(Instance instance, Argument argument) {
    AutomatonStackChange change{};
    Result result = push(instance, currentStackNumber(), change);
    if (result == kHandedBack) {
        result = handOut(argument, change);
    }
    return report(result, kGoSubName, instance, argument);
}

// Overwrites the top entry of the current stack instead of adding one, so the depth stays the
// same. The replaced automaton is read into `change` before the write.
Result automat_goTo(Instance instance, Argument argument) {
    const std::uint16_t stackNumber = currentStackNumber();
    AutomatonStack& stack = stackAt(stackNumber);
    Result result = checkPush(instance, stack);
    if (result == kDone) {
        const AutomatonStackChange change{topAutomaton(stack), instance, static_cast<std::int16_t>(stackNumber),
                                          static_cast<std::int16_t>(stack.depth)};
        const std::size_t top = stack.depth == 0 ? 0 : stack.depth - 1u;
        stack.entries[top] = {instance, kPresent | kActive};
        result = handOut(argument, change);
    }
    return report(result, kGoToName, instance, argument);
}

Result automat_rts(Instance instance, Argument argument) {
    return report(rts(instance, argument), kRtsName, instance, argument);
}

Result automat_nop(Instance instance, Argument argument) {
    Result result = kDone;
    if (argument != kNoArgument) {
        const std::int16_t value = recordAt<const AutomatonCallArgs>(argument).value;
        // A value of 100 or more is shown as a user error, so a transition with value 120 shows
        // error 120, while one with value 5 does nothing and is done.
        result = value >= kUserErrorBase ? showUserError(value) : kDone;
    }
    return report(result, kNopName, instance, argument);
}

Result automat_activate(Instance instance, Argument argument) {
    return report(setActive(instance, argument, true), kActivateName, instance, argument);
}

Result automat_deactivate(Instance instance, Argument argument) {
    return report(setActive(instance, argument, false), kDeactivateName, instance, argument);
}

Result automat_setCurrentStack(Instance instance, Argument argument) {
    Result result = kDone;
    // The search position is in the high half and the stack number in the low half: 0x00040002
    // makes stack 2 the current stack.
    const auto request = static_cast<std::uint32_t>(argument);
    const std::uint32_t position = (request >> 16) & 0xFFFF;
    const std::uint32_t stackNumber = request & 0xFFFF;
    if (instance != kWholeModule) {
        result = AutomatCode::instanceNotWhole;
    } else if (argument == kNoArgument) {
        result = AutomatCode::noArgument;
    } else if (position >= kAutomatonStacks) {
        result = AutomatCode::badSearchPosition;
    } else if (stackNumber >= kAutomatonStacks) {
        result = AutomatCode::badEntry;
    } else {
        // Writes one position and leaves the others, so exchanging two stacks takes two calls;
        // between them one stack is listed twice and the other is not searched.
        automat.searchOrder[position] = static_cast<std::uint16_t>(stackNumber);
    }
    return report(result, kSetCurrentStackName, instance, argument);
}

}  // namespace kernel
