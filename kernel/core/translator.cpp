/*
 * Runs calls that arrive as messages and decides from their results what becomes of each message.
 * translator_call binds a message to a context, runs the method through internalCall and gives the
 * result to processResult, whose table says whether to free the message, keep the result, show a
 * system error or send an error answer. A method that needs more time locks its context;
 * CallRecover then runs the later work and ReleaseContext ends the hold. Init comes first, then
 * Install for a context, and the methods share their state through globals.
 */
#include "kernel/core/translator.h"

#include <cstring>

#include "kernel/core/call_message.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/queues.h"

namespace kernel {
namespace {

constexpr const char* kSource = "TRANSLAT";
constexpr std::uint8_t kTranslatorModule = 3;
constexpr std::uint8_t kQueueModule = 5;
constexpr Instance kEventPool = 1;

// Context state flags.
constexpr std::uint8_t kHoldsCall = 0x01;
constexpr std::uint8_t kExecuting = 0x02;
constexpr std::uint8_t kRecovering = 0x04;

// Action bits of the result table.
constexpr std::uint8_t kReuse = 0x02;
constexpr std::uint8_t kFree = 0x04;
constexpr std::uint8_t kKeep = 0x08;
constexpr std::uint8_t kShowFirst = 0x10;
constexpr std::uint8_t kShowSecond = 0x20;
constexpr std::uint8_t kAnswer = 0x40;
constexpr std::uint8_t kErrorAnswerBit = 0x80;

// Origins of a result.
constexpr std::uint8_t kFromCall = 0;
constexpr std::uint8_t kFromAnswerDelivery = 3;
constexpr std::uint8_t kFromErrorAnswerDelivery = 5;

// In the table below, the even row of a pair is the unlocked case and the odd row the locked one.
// Locked rows set neither kFree, kReuse nor kKeep, so the message and its result wait for
// ReleaseContext. Inherit-only rows set neither kFree nor kReuse, since their message belongs to
// another context.
struct ResultRule {
    std::array<std::uint8_t, 4> actions;  // origin 0, origin 2, origins 4 and 5, other origins
    // What the Translator answers its own caller, apart from what the method returned. The rows of
    // class 5 hold 0, so a method that failed still counts as a call that was handled.
    Result result;
};

// Row 4c + 2i + l: result class c, inherit-only i, locked l.
constexpr std::array<ResultRule, 24> ResultRules{{
    {{0x0C, 0x20, 0x00, 0x00}, 0},    {{0x00, 0x00, 0x00, 0x00}, 0},
    {{0x08, 0x20, 0x00, 0x00}, 0},    {{0x00, 0x00, 0x00, 0x00}, 0},
    {{0x4A, 0x42, 0x42, 0x24}, 0},    {{0x40, 0x40, 0x40, 0x20}, 0},
    {{0x18, 0x10, 0x20, 0x20}, 1305}, {{0x10, 0x10, 0x20, 0x20}, 1305},
    {{0x0C, 0x00, 0x00, 0x20}, 0},    {{0x00, 0x00, 0x00, 0x20}, 0},
    {{0x08, 0x00, 0x00, 0x20}, 0},    {{0x00, 0x00, 0x00, 0x20}, 0},
    {{0x4A, 0x42, 0x42, 0x24}, 0},    {{0x40, 0x40, 0x40, 0x10}, 0},
    {{0x18, 0x10, 0x20, 0x20}, 1305}, {{0x10, 0x10, 0x20, 0x20}, 1305},
    {{0x20, 0x20, 0x20, 0x20}, 1305}, {{0x00, 0x00, 0x00, 0x00}, 4},
    {{0x00, 0x00, 0x00, 0x00}, 4},    {{0x00, 0x00, 0x00, 0x00}, 4},
    {{0x9A, 0x92, 0x24, 0x24}, 0},    {{0x90, 0x90, 0x20, 0x20}, 0},
    {{0x98, 0x90, 0x20, 0x20}, 0},    {{0x90, 0x90, 0x20, 0x20}, 0},
}};

// Taken by value from the message block when translator_call accepts it. ErrorEvent builds its
// target from this copy, with kind as the module and value as the instance, and so does not depend
// on what the block holds by then.
struct HeaderCopy {
    std::int16_t pool;
    std::uint8_t kind;
    std::uint8_t marker;
    std::int16_t value;
};

struct CallContextState {
    std::int16_t installed;  // 0 not installed, -1 installed, -6 removed
    std::uint8_t flags;
    std::intptr_t message;   // data address of the held message
    HeaderCopy headerCopy;
    // The targets and methods start as copies of the definition. InheritContext replaces them in
    // the heir, so events read them here and not from the definition.
    CallTarget eventTarget;
    std::uint8_t answerMethod;
    std::uint8_t errorEventMethod;
    CallTarget errorAnswerTarget;
    std::uint8_t lockCount;
    // Call and CallRecover write lastResult; GetResult hands out keptResult. In a locked context
    // the two may differ until ReleaseContext copies the first into the second.
    Result lastResult;
    Result keptResult;
};

struct TranslatorGlobals {
    std::int16_t installed;
    Instance currentContext;
    CallTarget systemErrorTarget;
    // A set bit is a taken identifier, and freeIdentifiers has to equal the number of clear bits.
    // kCallIdentifiers must be a multiple of 16, or the division would leave the last identifiers
    // out of the map.
    std::array<std::uint16_t, kCallIdentifiers / 16> identifierBitmap;
    std::uint32_t freeIdentifiers;
    std::array<CallContextState, kContextCount> contexts;
};

TranslatorGlobals globals{};

// Neither stateOf nor definitionOf checks the range, so a context has to pass isContext before it
// is used here.
CallContextState& stateOf(Instance context) { return globals.contexts[static_cast<std::size_t>(context)]; }
const CallContextDefinition& definitionOf(Instance context) {
    return CallContextDefinitions[static_cast<std::size_t>(context)];
}
bool isContext(Instance context) { return context >= 0 && context < static_cast<Instance>(kContextCount); }
bool isInheritOnly(Instance context) { return (definitionOf(context).flags & kInheritOnly) != 0; }
bool isBusy(const CallContextState& state) { return (state.flags & (kExecuting | kRecovering)) != 0; }

struct ContextCheck {
    bool argumentRequired = false;
    bool keepsCurrent = false;  // the operation does not change the current context
    Result notInstalled = TranslatorCode::badContext;
};

// The context an instance names, -1 the current one. Naming another one
// makes it the current context where `makeCurrent` says so.
Instance selectContext(Instance instance, bool makeCurrent) {
    const Instance context = instance == kCurrentInstance ? globals.currentContext : instance;
    if (instance != kCurrentInstance && makeCurrent) {
        globals.currentContext = instance;
    }
    return context;
}

// The checks common to the slots; resolves `context` on success.
Result checkContext(Instance instance, Argument argument, const ContextCheck& check, Instance& context) {
    if (globals.installed != -1) {
        return TranslatorCode::notInitialised;
    }
    // Tested before selectContext, so a missing argument leaves the current context as it was. The
    // tests further down follow the selection: a context they refuse has already become current
    // unless keepsCurrent is set.
    if (check.argumentRequired && argument == kNoArgument) {
        return TranslatorCode::badArgument;
    }
    context = selectContext(instance, !check.keepsCurrent);
    // After Init the current context is the whole module, so -1 ends here until a context has been
    // named.
    if (context == kWholeModule) {
        return TranslatorCode::badArgument;
    }
    if (!isContext(context)) {
        return TranslatorCode::badContext;
    }
    return stateOf(context).installed == -1 ? kDone : check.notInstalled;
}

// The checks of GetId and FreeId: the whole module, with an argument.
Result checkIdentifierCall(Instance instance, Argument argument) {
    if (globals.installed != -1) {
        return TranslatorCode::notInitialised;
    }
    return instance != kWholeModule || argument == kNoArgument ? Result{TranslatorCode::badArgument} : kDone;
}

// The Translator's single place where a call target and an argument become
// a call. Queued calls in a restricted context obey the lock masks.
Result internalCall(const CallTarget& target, Argument argument, bool restricted) {
    const ResolvedCall resolved = resolveCall(target.callIdentifier);
    Result result = resolved.failure;
    if (result == kDone) {
        // A call that resolved without a descriptor has no lock mask to obey and runs even in a
        // restricted context.
        if (restricted && resolved.descriptor != nullptr &&
            isLockedForRestrictedCalls(*resolved.descriptor, target.callIdentifier.method)) {
            result = TranslatorCode::methodLocked;
        } else {
            result = resolved.slot(target.instance, argument);
        }
    }
    return report(result, {kSource, "Translator - InternalCall"}, globals.currentContext, argumentOf(&target));
}

void showSystemError(Instance context, Result code) {
    if ((definitionOf(context).flags & kShowsSystemErrors) == 0) {
        return;
    }
    // The record lives on this stack, so the target has to finish with it before it returns. The
    // result of the notice is dropped: a notice that fails does not raise another one.
    SystemErrorRecord record{kSystemErrorText, code};
    internalCall(globals.systemErrorTarget, argumentOf(&record), false);
}

Result refuse(Instance context, Result code) {
    showSystemError(context, code);
    return code;
}

// Picks the group of rows in ResultRules. 0 to 4 stand for themselves and 1601 gives 5; negative
// values and 5 to 100 fall back to class 0, so 50 is treated like 0.
int resultClass(Result result) {
    if (result >= 0 && result <= 4) {
        return result;
    }
    return result > 100 ? 5 : 0;
}

std::size_t originColumn(std::uint8_t origin) {
    switch (origin) {
    case 0:
        return 0;
    case 2:
        return 1;
    case 4:
    case 5:
        return 2;
    default:
        return 3;
    }
}

std::uint8_t heldTag(const CallContextState& state) {
    return state.message == 0 ? 0 : callMessageAt(state.message).tag;
}

// Declared early because the calls form a ring: deliverErrorAnswer names internalRecover as its
// recovery work, internalRecover calls processResult, and that calls deliverErrorAnswer.
Result internalRecover(Instance context, Argument origin);

// Hands data to a target as a message: a copy in a new block of pool 1, or
// (with kReuse) the data's own block.
Result internalEvent(Instance context, const CallTarget& target, std::intptr_t data, std::uint16_t length,
                     std::uint8_t flags, const AgencyWorkItem& recovery) {
    std::intptr_t message = data;
    const bool copied = (flags & kReuse) == 0;
    if (copied) {
        // The recovery work travels with the request for a block. kHandedBack is the success code
        // here, since the address of the block comes back in the request; any other code ends the
        // delivery before data is copied.
        RamRecoveryRequest request{{kTranslatorModule, globals.currentContext, 0}, recovery};
        const Result allocated = ram_allocOrRecover(kEventPool, argumentOf(&request));
        if (allocated != kHandedBack) {
            return report(allocated, {kSource, "Translator - InternalEvent"}, context, data);
        }
        message = request.request.data;
        std::memcpy(blockOf(message).data, reinterpret_cast<const void*>(data), length);
    }
    // The tag of the held message goes into the first data byte, so it has to be written after
    // memcpy has filled the block. With no message held the tag is 0.
    blockOf(message).length = length;
    *reinterpret_cast<std::uint8_t*>(message) = heldTag(stateOf(context));
    // The target gets the address of a variable that holds the message address, not the message
    // address itself.
    std::intptr_t variable = message;
    const Result delivered = internalCall(target, argumentOf(&variable), false);
    // Success leaves the block with the target. After a failure the new copy is freed here, while
    // a block handed on with kReuse is left to the caller.
    if (delivered != kDone && copied) {
        ram_free(kWholeModule, message);
    }
    return delivered;
}

// Sends the error answer of a failed call to the context's error-answer
// target. With kReuse it is written over the held message; a static
// message is never overwritten (later posts of it would carry the answer),
// so for it the answer is built apart and copied like the locked case.
Result deliverErrorAnswer(Instance context, Result failure, std::uint8_t actions, std::uint8_t origin) {
    CallContextState& state = stateOf(context);
    const CallMessage& held = callMessageAt(state.message);
    const ErrorAnswer answer{0, failure, {}};
    // This local block ends with the method. Without reuse the kReuse bit is therefore cleared
    // below, which makes internalEvent copy the answer into a block of the pool before the target
    // sees it.
    MemoryBlock apart = staticBlock(0, 0);
    const bool reuse = (actions & kReuse) != 0 && blockOf(state.message).pool != kStaticPool;
    MemoryBlock& block = reuse ? blockOf(state.message) : apart;
    writeCall(block, held.tag, held.callIdentifier, held.instance, answer);
    const std::uint8_t flags = reuse ? actions : static_cast<std::uint8_t>(actions & ~kReuse);
    const AgencyWorkItem recovery{internalRecover, context, origin, {}};
    return internalEvent(context, state.errorAnswerTarget, dataAddressOf(block), block.length, flags, recovery);
}

// Error answers go to a queue that no module of this system installs or
// reads. Posting one there would fail every time, and that failure would be
// shown as a second system error for each failed call, doubling the load on
// the notices' ring of system errors. An error answer that has no receiver
// is dropped as an answer is, and the message that would have carried it is
// freed.
bool hasReceiver(const CallTarget& target) {
    return target.callIdentifier.module != kQueueModule || queue_isInstalled(target.instance);
}

Result processResult(Instance context, std::uint8_t origin, Result result) {
    CallContextState& state = stateOf(context);
    // The lock count is read after the method has run, so a method that locked its own context
    // gets the locked row. Result 1601 in an unlocked ordinary context gives 4 * 5 + 0 + 0 = 20;
    // result 2 in a locked inherit-only one gives 4 * 2 + 2 + 1 = 11.
    const auto row = static_cast<std::size_t>(4 * resultClass(result) + 2 * (isInheritOnly(context) ? 1 : 0) +
                                              (state.lockCount != 0 ? 1 : 0));
    const ResultRule& rule = ResultRules[row];
    std::uint8_t actions = rule.actions[originColumn(origin)];
    Result outcome = rule.result;
    if ((actions & kShowFirst) != 0) {
        showSystemError(context, result);
    }
    if ((actions & kShowSecond) != 0) {
        showSystemError(context, result);
    }
    if ((actions & kKeep) != 0) {
        state.keptResult = state.lastResult;
    }
    // No context has an answer method: the answer is dropped, and a message
    // that would have carried it is freed.
    if ((actions & kAnswer) != 0) {
        actions = static_cast<std::uint8_t>(actions & ~kAnswer);
        // kReuse means that the answer would have taken over the message block. With the answer
        // gone the block has no new owner: 0x4A loses 0x40, gains 0x04 and becomes 0x0E, so the
        // block is freed at the end.
        if ((actions & kReuse) != 0) {
            actions |= kFree;
        }
    }
    if ((actions & kErrorAnswerBit) != 0 && !hasReceiver(state.errorAnswerTarget)) {
        actions = static_cast<std::uint8_t>(actions & ~kErrorAnswerBit);
        if ((actions & kReuse) != 0) {
            actions |= kFree;
        }
    }
    if ((actions & kErrorAnswerBit) != 0) {
        const Result delivered = deliverErrorAnswer(context, result, actions, origin);
        if (delivered != kDone) {
            // No row asks for an error answer in the column of origin 5, so this goes one level
            // deep. If the delivery fails with a code above 100 in an unlocked ordinary context,
            // the actions are 0x24: that second failure is shown and the unsent message is freed.
            outcome = processResult(context, kFromErrorAnswerDelivery, delivered);
        }
    }
    // Comes last, because building the error answer still reads the tag and the call from this
    // message.
    if ((actions & kFree) != 0) {
        freeMessage(state.message);
    }
    return report(outcome, {kSource, "Translator - InternalProcessResult"}, context, origin);
}

// The recovery routine of an answer delivery that met a memory shortage.
Result internalRecover(Instance context, Argument origin) {
    Result failure = kDone;
    if (!isContext(context)) {
        failure = TranslatorCode::badContext;
    } else if ((stateOf(context).flags & kHoldsCall) == 0) {
        failure = TranslatorCode::holdsNoCall;
    } else if (stateOf(context).lockCount == 0) {
        // The lock is what keeps the message in place between the failed delivery and this second
        // try.
        failure = TranslatorCode::contextNotLocked;
    }
    if (failure != kDone) {
        return report(failure, {kSource, "Translator - InternalRecover"}, context, origin);
    }
    return processResult(context, static_cast<std::uint8_t>(origin), stateOf(context).lastResult);
}

Result internalRemove(Instance first, Instance last) {
    if (!isContext(first)) {
        return TranslatorCode::badContext;
    }
    Result result = kDone;
    // Contexts that are not installed are passed over without a failure. One that is locked or
    // busy stays installed and gives contextInUse, but the loop goes on with the rest.
    for (Instance context = first; context <= last; ++context) {
        CallContextState& state = stateOf(context);
        if (state.installed != -1) {
            continue;
        }
        if (state.lockCount == 0 && !isBusy(state)) {
            // Install refuses a context in this state, so it stays out of use until Init sets it
            // back to 0.
            state.installed = kNone;
        } else {
            result = report(TranslatorCode::contextInUse, {kSource, "Translator - InternalRemove"}, context,
                            kNoArgument);
        }
    }
    return result;
}

bool isValidDefinition(const CallContextDefinition& definition) {
    if (definition.flags == 0 || (definition.flags & kHasCallback) != 0) {
        return false;
    }
    if (translator_checkCallId(argumentOf(&definition.eventTarget.callIdentifier)) != kDone ||
        translator_checkCallId(argumentOf(&definition.errorAnswerTarget.callIdentifier)) != kDone) {
        return false;
    }
    // Init has to fill in globals.systemErrorTarget before this runs. The target matters only for
    // a context that shows system errors.
    return (definition.flags & kShowsSystemErrors) == 0 ||
           translator_checkCallId(argumentOf(&globals.systemErrorTarget.callIdentifier)) == kDone;
}

void installContext(Instance context) {
    const CallContextDefinition& definition = definitionOf(context);
    CallContextState& state = stateOf(context);
    state = CallContextState{};
    state.eventTarget = definition.eventTarget;
    state.answerMethod = definition.answerMethod;
    state.errorEventMethod = definition.errorEventMethod;
    state.errorAnswerTarget = definition.errorAnswerTarget;
    state.installed = -1;
}


// The checks of Event, ErrorEvent and Callback; answers the failure or 0.
Result checkEvent(Instance instance, Argument argument, Instance& context) {
    if (const Result failure = checkContext(instance, argument, {.argumentRequired = true}, context);
        failure != kDone) {
        return failure;
    }
    const EventRequest& request = recordAt<const EventRequest>(argument);
    if (request.data == kNoArgument || request.length == 0 || request.length > kBlockDataBytes ||
        (request.mode != kCopyIntoBlock && request.mode != kHandOnBlock)) {
        return TranslatorCode::badArgument;
    }
    return (stateOf(context).flags & kHoldsCall) != 0 ? kDone : Result{TranslatorCode::holdsNoCall};
}

Result deliverEvent(Instance instance, Argument argument, const char* label, bool toOwner) {
    const OperationName name{kSource, label};
    Instance context = 0;
    if (const Result failure = checkEvent(instance, argument, context); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    const CallContextState& state = stateOf(context);
    const EventRequest& request = recordAt<const EventRequest>(argument);
    // ErrorEvent goes back to the module and instance named in the header of the held message.
    // Event and Callback both go to eventTarget and differ in the name they report.
    const CallTarget target = toOwner ? CallTarget{{state.headerCopy.kind, state.errorEventMethod},
                                                   state.headerCopy.value}
                                      : state.eventTarget;
    // request.mode serves as the flags of internalEvent, where its kReuse bit chooses between
    // copying the data and handing on the block.
    return report(internalEvent(context, target, request.data, request.length, request.mode, request.recovery),
                  name, instance, argument);
}

// Clears bits 16 and 19, giving 0xFFF6FFFF. Entries 16 and 19 of the table below, counted from 0,
// both hold translator_error.
constexpr std::uint32_t kTranslatorLockMask = ~((1u << 16) | (1u << 19));

// Positions without an operation hold translator_error, so that a call to one answers noOperation
// and the later methods keep their places: translator_callSubroutine is entry 20.
constexpr std::array<Method, 23> translatorSlots{
    translator_init,           translator_install,        translator_remove,
    translator_error,          translator_error,          translator_error,
    translator_call,           translator_getResult,      translator_error,
    translator_event,          translator_errorEvent,     translator_callback,
    translator_callRecover,    translator_lockContext,    translator_releaseContext,
    translator_inheritContext, translator_error,          translator_error,
    translator_error,          translator_error,          translator_callSubroutine,
    translator_getId,          translator_freeId};

}  // namespace

const ModuleDescriptor translatorDescriptor = describeModule(kModuleKind, kTranslatorLockMask, translatorSlots);

Result translator_checkCallId(Argument argument) {
    return resolveCall(recordAt<const CallIdentifier>(argument)).failure;
}

Result translator_error(Instance instance, Argument argument) {
    return report(TranslatorCode::noOperation, {kSource, "Translator - Error"}, instance, argument);
}

Result translator_init(Instance instance, Argument argument) {
    const OperationName name{kSource, "Translator - Init"};
    globals.currentContext = kWholeModule;
    // Stays 0 on the early returns below, so a refused Init leaves the Translator uninitialised.
    globals.installed = 0;
    if (instance != kWholeModule || argument != kNoArgument) {
        return report(TranslatorCode::badArgument, name, instance, argument);
    }
    globals.systemErrorTarget = kSystemErrorTarget;
    globals.identifierBitmap.fill(0);
    globals.freeIdentifiers = kCallIdentifiers;
    for (Instance context = 0; context < static_cast<Instance>(kContextCount); ++context) {
        if (!isValidDefinition(definitionOf(context))) {
            return report(TranslatorCode::badDefinition, name, instance, argument);
        }
        stateOf(context).installed = 0;
    }
    globals.installed = -1;
    return kDone;
}

Result translator_install(Instance instance, Argument argument) {
    const OperationName name{kSource, "Translator - Install"};
    if (globals.installed != -1) {
        return report(TranslatorCode::notInitialised, name, instance, argument);
    }
    // checkContext does not fit here, because it refuses the whole module and contexts that are
    // not installed yet.
    const Instance context = selectContext(instance, true);
    if (context == kWholeModule) {
        for (Instance c = 0; c < static_cast<Instance>(kContextCount); ++c) {
            if (stateOf(c).installed == 0) {
                installContext(c);
            }
        }
        return kDone;
    }
    if (!isContext(context)) {
        return report(TranslatorCode::badContext, name, instance, argument);
    }
    switch (stateOf(context).installed) {
    case -1:
        return report(TranslatorCode::alreadyInstalled, name, instance, argument);
    case kNone:
        return report(TranslatorCode::contextRemoved, name, instance, argument);
    default:
        installContext(context);
        return kDone;
    }
}

Result translator_remove(Instance instance, Argument argument) {
    const OperationName name{kSource, "Translator - Remove"};
    if (globals.installed != -1) {
        return report(TranslatorCode::notInitialised, name, instance, argument);
    }
    const Instance context = selectContext(instance, instance != kWholeModule);
    if (context == kWholeModule) {
        return kDone;
    }
    if (!isContext(context)) {
        return report(TranslatorCode::badRemoveContext, name, instance, argument);
    }
    return report(internalRemove(context, context), name, instance, argument);
}

Result translator_call(Instance instance, Argument argument) {
    const OperationName name{kSource, "Translator - Call"};
    Instance context = 0;
    if (const Result failure = checkContext(instance, argument, {.argumentRequired = true}, context);
        failure != kDone) {
        return report(failure, name, instance, argument);
    }
    CallContextState& state = stateOf(context);
    // Comes before the header is copied, so a nested call in the same context cannot replace the
    // copy that belongs to the running call.
    if ((state.flags & kExecuting) != 0) {
        return report(refuse(context, TranslatorCode::contextBusy), name, instance, argument);
    }
    if (!isInheritOnly(context)) {
        const MemoryBlock& block = blockOf(argument);
        state.headerCopy = HeaderCopy{block.pool, block.kind, block.marker, block.value};
        state.flags |= kHoldsCall;
    } else if ((state.flags & kHoldsCall) == 0) {
        return report(refuse(context, TranslatorCode::holdsNoCall), name, instance, argument);
    }
    if (state.lockCount != 0) {
        return report(refuse(context, TranslatorCode::contextLocked), name, instance, argument);
    }
    // Set across the method and the processing of its result. It lets the method use
    // CallSubroutine, makes a nested Call fail, and makes a ReleaseContext from inside leave the
    // message to processResult.
    state.flags |= kExecuting;
    state.message = argument;
    const CallMessage& message = callMessageAt(argument);
    const bool restricted = (definitionOf(context).flags & kUnrestricted) == 0;
    state.lastResult =
        internalCall({message.callIdentifier, message.instance}, callArgument(argument), restricted);
    const Result result = processResult(context, kFromCall, state.lastResult);
    state.flags = static_cast<std::uint8_t>(state.flags & ~kExecuting);
    // A method that locked its context keeps the call held, so events still work after this
    // returns, and ReleaseContext clears the flag later. An inherit-only context keeps it too.
    if (!isInheritOnly(context) && state.lockCount == 0) {
        state.flags = static_cast<std::uint8_t>(state.flags & ~kHoldsCall);
    }
    return report(result, name, instance, argument);
}

Result translator_getResult(Instance instance, Argument argument) {
    Instance context = 0;
    const Result failure =
        checkContext(instance, argument, {.argumentRequired = true, .keepsCurrent = true}, context);
    if (failure != kDone) {
        return report(failure, {kSource, "Translator - GetResult"}, instance, argument);
    }
    recordAt<Result>(argument) = stateOf(context).keptResult;
    return kHandedBack;
}

Result translator_event(Instance instance, Argument argument) {
    return deliverEvent(instance, argument, "Translator - Event", false);
}

Result translator_errorEvent(Instance instance, Argument argument) {
    return deliverEvent(instance, argument, "Translator - ErrorEvent", true);
}

Result translator_callback(Instance instance, Argument argument) {
    return deliverEvent(instance, argument, "Translator - Callback", false);
}

Result translator_callRecover(Instance instance, Argument argument) {
    const OperationName name{kSource, "Translator - CallRecover"};
    Instance context = 0;
    const ContextCheck check{.argumentRequired = true, .notInstalled = TranslatorCode::contextNotInstalled};
    if (const Result failure = checkContext(instance, argument, check, context); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    CallContextState& state = stateOf(context);
    // An ordinary context has to be locked, since otherwise its message was already dealt with
    // when the call returned.
    if (state.lockCount == 0 && !isInheritOnly(context)) {
        return report(refuse(context, TranslatorCode::contextNotLocked), name, instance, argument);
    }
    const AgencyWork& work = recordAt<const AgencyWork>(argument);
    state.flags |= kRecovering;
    // Replaces the result of the earlier run and is then processed with the origin of a call, as
    // if the method had returned it only now.
    state.lastResult = work.handler(work.instance, work.argument);
    const Result result = processResult(context, kFromCall, state.lastResult);
    state.flags = static_cast<std::uint8_t>(state.flags & ~kRecovering);
    return report(result, name, instance, argument);
}

Result translator_lockContext(Instance instance, Argument argument) {
    const OperationName name{kSource, "Translator - LockContext"};
    Instance context = 0;
    if (const Result failure = checkContext(instance, argument, {}, context); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    CallContextState& state = stateOf(context);
    if ((state.flags & kHoldsCall) == 0) {
        return report(TranslatorCode::holdsNoCall, name, instance, argument);
    }
    ++state.lockCount;
    return kDone;
}

Result translator_releaseContext(Instance instance, Argument argument) {
    const OperationName name{kSource, "Translator - ReleaseContext"};
    Instance context = 0;
    if (const Result failure = checkContext(instance, argument, {.keepsCurrent = true}, context);
        failure != kDone) {
        return report(failure, name, instance, argument);
    }
    CallContextState& state = stateOf(context);
    if (state.lockCount == 0) {
        return report(TranslatorCode::contextNotLocked, name, instance, argument);
    }
    --state.lockCount;
    // Inside Call or CallRecover the count may reach 0 without further effect here: processResult
    // then finds the context unlocked and picks an unlocked row, which decides about the message.
    if (state.lockCount != 0 || isBusy(state)) {
        return kDone;
    }
    Result result = kDone;
    // An inherit-only context shares the message of its source and must not free it.
    if (!isInheritOnly(context) && freeMessage(state.message) != kDone) {
        result = TranslatorCode::resultRefused;
    }
    // Locked rows do not set kKeep, so the result becomes available to GetResult here, even if
    // freeing the message failed.
    state.keptResult = state.lastResult;
    state.flags = static_cast<std::uint8_t>(state.flags & ~kHoldsCall);
    return report(result, name, instance, argument);
}

Result translator_inheritContext(Instance instance, Argument argument) {
    const OperationName name{kSource, "Translator - InheritContext"};
    if (instance == kCurrentInstance) {
        return report(TranslatorCode::badArgument, name, instance, argument);
    }
    Instance context = 0;
    const ContextCheck check{.argumentRequired = true, .notInstalled = TranslatorCode::contextNotInstalled};
    if (const Result failure = checkContext(instance, argument, check, context); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    const CallContextState& source = stateOf(context);
    if ((source.flags & kHoldsCall) == 0) {
        return report(TranslatorCode::holdsNoCall, name, instance, argument);
    }
    const Instance target = recordAt<const Instance>(argument);
    // isContext comes first, because the number comes from the caller and indexes the table in the
    // tests after it.
    if (!isContext(target) || stateOf(target).installed != -1 || stateOf(target).lockCount != 0 ||
        !isInheritOnly(target) || isBusy(stateOf(target))) {
        return report(TranslatorCode::noInheritTarget, name, instance, argument);
    }
    CallContextState& heir = stateOf(target);
    heir.headerCopy = source.headerCopy;
    // Both contexts now point to the same block; it is not copied, and the source stays its owner.
    heir.message = source.message;
    heir.eventTarget = source.eventTarget;
    heir.answerMethod = source.answerMethod;
    heir.errorEventMethod = source.errorEventMethod;
    heir.errorAnswerTarget = source.errorAnswerTarget;
    heir.lockCount = 0;
    heir.flags |= kHoldsCall;
    return kDone;
}

Result translator_callSubroutine(Instance instance, Argument argument) {
    const OperationName name{kSource, "Translator - CallSubroutine"};
    Instance context = 0;
    const ContextCheck check{.argumentRequired = true, .notInstalled = TranslatorCode::contextNotInstalled};
    if (const Result failure = checkContext(instance, argument, check, context); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    // Holding a call is not enough: a method or recovery work has to be running in the context.
    if (!isBusy(stateOf(context))) {
        return report(TranslatorCode::holdsNoCall, name, instance, argument);
    }
    const SubroutineCall& call = recordAt<const SubroutineCall>(argument);
    // Runs unrestricted even in a restricted context, and the result goes to the caller without
    // passing through the result table.
    return report(internalCall({call.callIdentifier, call.instance}, call.argument, false), name, instance,
                  argument);
}

Result translator_getId(Instance instance, Argument argument) {
    const OperationName name{kSource, "Translator - GetId"};
    if (const Result failure = checkIdentifierCall(instance, argument); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    // Past this point a clear bit is known to exist, which is what ends the two searches below
    // within the bitmap.
    if (globals.freeIdentifiers == 0) {
        return report(TranslatorCode::noFreeIdentifier, name, instance, argument);
    }
    std::size_t word = 0;
    while (globals.identifierBitmap[word] == 0xFFFF) {
        ++word;
    }
    unsigned bit = 0;
    while ((globals.identifierBitmap[word] & (1u << bit)) != 0) {
        ++bit;
    }
    // Takes the lowest free identifier. With word 0 at 0xFFFF and word 1 at 0x0005, the searches
    // stop at word 1, bit 1; word 1 becomes 0x0007 and the caller gets 16 * 1 + 1 = 17.
    globals.identifierBitmap[word] = static_cast<std::uint16_t>(globals.identifierBitmap[word] | (1u << bit));
    --globals.freeIdentifiers;
    recordAt<std::uint16_t>(argument) = static_cast<std::uint16_t>(16 * word + bit);
    return kHandedBack;
}

Result translator_freeId(Instance instance, Argument argument) {
    const OperationName name{kSource, "Translator - FreeId"};
    if (const Result failure = checkIdentifierCall(instance, argument); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    const std::uint16_t identifier = recordAt<const std::uint16_t>(argument);
    const std::size_t word = identifier / 16;
    const unsigned mask = 1u << (identifier % 16);
    // The range test has to stand first, because it keeps word inside the bitmap. Identifier 17
    // gives word 1 and mask 0x0002. A clear bit is refused, so freeing the same identifier twice
    // does not raise freeIdentifiers twice.
    if (identifier >= kCallIdentifiers || (globals.identifierBitmap[word] & mask) == 0) {
        return report(TranslatorCode::identifierNotTaken, name, instance, argument);
    }
    globals.identifierBitmap[word] = static_cast<std::uint16_t>(globals.identifierBitmap[word] & ~mask);
    ++globals.freeIdentifiers;
    return kDone;
}

}  // namespace kernel
