// Userbase: the system state and the five system events (start-up
// complete, reset, set-default, shutdown, error). Each event is a
// DrainEvent with parameter -2 for the event's drain, by default a
// system-event process of Prcsim; when the drain has answered, the event's
// answer entry reports what the event changed or moves the system state on.

#include <algorithm>
#include <utility>

#include "kernel/core/dispatcher_loop.h"
#include "kernel/drivers/nonvolatile_driver.h"
#include "paramdb/store/userbase_lock.h"
#include "paramdb/store/userbase_state.h"

namespace paramdb {

namespace userbase_detail {

namespace {

constexpr std::uint8_t kPrcsimModule = 76;
// userbase_setSpecialDrain derives its mask limit from this, so it must stay the highest bit in
// kEventRows.
constexpr std::uint16_t kHighestEventBit = SystemEventBit::error;

struct EventRow {
    std::uint16_t bit;
    std::uint8_t kind;
    std::uint8_t prcsimSlot;
    kernel::Method answer;
};

// The position of a row is also the index into ub.systemDrains, through rowIndex, so the number of
// rows and of drains must agree. The answer method of a row runs once the drain of the event has
// answered.
constexpr std::array<EventRow, kSystemEvents> kEventRows{{
    {SystemEventBit::startupComplete, EventKind::startupComplete, 4, userbase_enterStartup},
    {SystemEventBit::reset, EventKind::reset, 5, userbase_enterReset},
    {SystemEventBit::setDefault, EventKind::setDefault, 6, userbase_enterSetdef},
    {SystemEventBit::shutdown, EventKind::shutdown, 7, userbase_enterShutdown},
    {SystemEventBit::error, EventKind::error, 8, userbase_enterError},
}};

// The search has no end test. The argument must be exactly one of the bits in the table; a
// combination of bits would run past the last row.
std::size_t rowIndex(std::uint16_t bit) {
    std::size_t i = 0;
    while (kEventRows[i].bit != bit) {
        ++i;
    }
    return i;
}

constexpr SystemEventDrain kDefaultSystemDrain{DrainClass::Process, nullptr};

// The reset and set-default drains are asked only while the system runs.
bool drainIsAsked(std::uint16_t bit) {
    const bool resetOrSetDefault = bit == SystemEventBit::reset || bit == SystemEventBit::setDefault;
    return !resetOrSetDefault || ub.systemState == SystemState::running;
}

Result callSystemDrain(const EventRow& row, const DrainEvent& event) {
    if (!drainIsAsked(row.bit)) {
        // Skipping the drain counts as an immediate answer: raiseSystemEvent then calls the answer
        // entry itself, so a reset outside the running state still reports its values.
        return kernel::kDone;
    }
    const SystemEventDrain& drain = ub.systemDrains[rowIndex(row.bit)];
    switch (drain.drainClass) {
    case DrainClass::Process:
        // The event is a local of raiseSystemEvent, so its address holds only until this call
        // returns. A drain that answers later cannot go on using the pointer.
        return kernel::callRegistered({kPrcsimModule, row.prcsimSlot}, kernel::kSpecialInstance,
                                      kernel::argumentOf(&event));
    case DrainClass::Callback:
        // userbase_setSpecialDrain stores the callback as given, so a null one is found here, when
        // the event is raised.
        if (drain.callback == nullptr) {
            return UserbaseCode::noCallback;
        }
        return drain.callback(kernel::kSpecialInstance, &event);
    default:
        return UserbaseCode::badDrainClass;
    }
}

// The checks of every answer entry; answers 0 or a failure code.
template <std::size_t N>
Result checkAnswer(Instance instance, Argument argument, const std::array<std::uint16_t, N>& tags) {
    if (ub.ready != -1) {
        return UserbaseCode::notInitialised;
    }
    if (instance != kernel::kWholeModule) {
        return UserbaseCode::badInstance;
    }
    if (argument == kernel::kNoArgument) {
        return UserbaseCode::noArgument;
    }
    const ProcessReply& reply = kernel::recordAt<const ProcessReply>(argument);
    const bool tagKnown = std::find(tags.begin(), tags.end(), reply.answerTag) != tags.end();
    const bool accepted = reply.resultFlag == 0 && reply.kind == kReplyDone && reply.result == nullptr && tagKnown;
    return accepted ? kernel::kDone : Result{UserbaseCode::badReply};
}

constexpr std::array<std::uint16_t, 1> kInterfaceTag{AnswerTag::interface};

// Reports the menu parameters, so that the front panel goes to the menu
// they name.
Result reportMenus() {
    // The menu selection goes first with elements 0 and 1, then the menu to go to with element 0.
    // The first failure ends the loop, so the second report is not sent after a failed first one.
    const std::array<std::pair<std::int16_t, Range>, 2> menus{{{PAR_MENU_SELECTION, {0, 1}}, {PAR_GOTO_MENU, {0, 0}}}};
    for (const auto& [p, range] : menus) {
        if (!isLoaded(p)) {
            return UserbaseCode::notLoaded;
        }
        if (const Result failure = failureOf(sendReport(p, SequenceKind::writeAndShow, range)); failure != kernel::kDone) {
            return failure;
        }
    }
    return kernel::kDone;
}

// Answers the interface's reset or set-default request with the values
// the event changed: one result job per parameter it holds, or one end mark
// when it holds none.
template <typename Concerned>
Result reportReplaced(std::uint16_t& pending, std::uint32_t kind, Concerned concerned) {
    pending = 2;
    if (ub.answerCount > 0) {
        for (std::int16_t p = 0; p < static_cast<std::int16_t>(kParameterCount); ++p) {
            // The state must be exactly kFetchedAtStartup; kLoaded, which isLoaded also takes, is
            // not enough here.
            if (stateOf(p).state != kFetchedAtStartup || !hasScreenParameter(p) || !concerned(p)) {
                continue;
            }
            if (const Result failure = failureOf(sendReply(p, kind, wholeParameter(p), kNoBlock));
                failure != kernel::kDone) {
                return failure;
            }
        }
    } else if (ub.firstReported == kNoParameter) {
        return UserbaseCode::badInstance;
    } else if (const Result failure = failureOf(sendReply(ub.firstReported, kind, {0, 0}, kNoBlock));
               failure != kernel::kDone) {
        return failure;
    }
    pending = 0;
    return kernel::kDone;
}

// The area number serves as the instance of the driver. A failure on area 0 ends the loop, so area
// 1 is then not closed either.
Result closeAreas() {
    for (std::size_t area = 0; area < kNonvolatileAreaCount; ++area) {
        if (ub.areaParameters[area] == 0) {
            continue;
        }
        const Result removed = kernel::nonvolatile_removeDriver(static_cast<Instance>(area), kernel::kNoArgument);
        if (kernel::isFailure(removed)) {
            return removed;
        }
    }
    return kernel::kDone;
}

}  // namespace

void initSystemDrains() {
    ub.systemDrains.fill(kDefaultSystemDrain);
    // A bit here means that the drain of that event was replaced, so it must go back to 0 together
    // with the drains.
    ub.replacedSystemDrains = 0;
}

// Asks the drain and then takes one of three ways. If the answer follows, the drain calls the
// answer entry later and nothing more happens here; a failure is passed back; otherwise the drain
// is done and the answer entry is called directly. Either way the same entry finishes the event.
Result raiseSystemEvent(std::uint16_t eventBit, std::uint16_t tag) {
    const EventRow& row = kEventRows[rowIndex(eventBit)];
    // The tag overrides the row: a shutdown that keeps the dispatcher loop differs from a normal
    // one in its answer entry, while drain and event kind stay the same.
    const kernel::Method answer = tag == AnswerTag::shutdownKeepLoop ? userbase_enterShutdownNoExitLoop : row.answer;
    const DrainEvent event{kSystemEventParameter, 0,     kAllElements, 0, 0, nullptr, row.kind, kRomSubInstance,
                           answer,                kUserbaseModule, kSystemEventParameter, tag};
    const Result called = callSystemDrain(row, event);
    if (called == kernel::kAnswerFollows) {
        return kernel::kDone;
    }
    if (kernel::isFailure(called)) {
        return called;
    }
    // Built to pass checkAnswer: flag 0, kind done, no result, and the tag of the event, which has
    // to be one the answer entry accepts. That entry takes UserbaseHold again within the same call
    // chain when the event comes from userbase_shutdown, so the lock must allow nested holds.
    const ProcessReply reply{0, tag, kReplyDone, nullptr};
    return answer(kernel::kWholeModule, kernel::argumentOf(&reply));
}

}  // namespace userbase_detail

using namespace userbase_detail;

// One record can set the drains of several events through its mask. Process and Callback install
// the given drain, None brings back the default one, and another class is refused before anything
// is changed.
Result userbase_setSpecialDrain(Instance instance, Argument argument) {
    UserbaseHold hold;
    const kernel::OperationName name{kUserbaseSource, "Userbase - SetSpecialDrain"};
    Result failure = ub.ready == -1 ? kernel::kDone : Result{UserbaseCode::notInitialised};
    if (failure == kernel::kDone && instance != kernel::kWholeModule) {
        failure = UserbaseCode::badInstance;
    }
    if (failure == kernel::kDone && argument == kernel::kNoArgument) {
        failure = UserbaseCode::noArgument;
    }
    if (failure != kernel::kDone) {
        return kernel::report(failure, name, instance, argument);
    }
    const SystemDrainRecord& record = kernel::recordAt<const SystemDrainRecord>(argument);
    // Twice the highest event bit is the first value with a bit above the known events.
    if (record.mask >= kHighestEventBit * 2) {
        return kernel::report(UserbaseCode::maskBitTooHigh, name, instance, argument);
    }
    const bool replaces = record.drainClass == DrainClass::Process || record.drainClass == DrainClass::Callback;
    if (!replaces && record.drainClass != DrainClass::None) {
        return kernel::report(UserbaseCode::badSystemDrainClass, name, instance, argument);
    }
    for (const EventRow& row : kEventRows) {
        if ((record.mask & row.bit) != 0) {
            ub.systemDrains[rowIndex(row.bit)] =
                replaces ? SystemEventDrain{record.drainClass, record.callback} : kDefaultSystemDrain;
        }
    }
    // Kept in step with the loop above: replacing sets the bits of the mask, restoring clears
    // them, and the bits of other events stay as they were. userbase_testOverload hands this word
    // out.
    ub.replacedSystemDrains = static_cast<std::uint16_t>(replaces ? ub.replacedSystemDrains | record.mask
                                                                  : ub.replacedSystemDrains & ~record.mask);
    return kernel::kDone;
}

Result userbase_shutdown(Instance instance, Argument argument) {
    UserbaseHold hold;
    const kernel::OperationName name{kUserbaseSource, "Userbase - Shutdown"};
    Result failure = ub.ready == -1 ? kernel::kDone : Result{UserbaseCode::notInitialised};
    if (failure == kernel::kDone && instance != kernel::kWholeModule) {
        failure = UserbaseCode::badInstance;
    }
    if (failure == kernel::kDone && argument != kernel::kNoArgument) {
        failure = UserbaseCode::argumentNotNone;
    }
    if (failure == kernel::kDone) {
        // The state moves before the areas are closed, so that reads and changes are refused with
        // shuttingDown from here on. It is not put back if closing or the event fails.
        ub.systemState = SystemState::shuttingDown;
        failure = closeAreas();
    }
    if (failure == kernel::kDone) {
        failure = failureOf(raiseSystemEvent(SystemEventBit::shutdown, AnswerTag::shutdown));
    }
    return kernel::report(failure, name, instance, argument);
}

Result userbase_enterStartup(Instance instance, Argument argument) {
    UserbaseHold hold;
    const kernel::OperationName name{kUserbaseSource, "Userbase - EnterStartup"};
    Result failure = checkAnswer(instance, argument, kInterfaceTag);
    if (failure == kernel::kDone) {
        // The state moves in two steps. If the menu reports fail it stays at startupComplete, and
        // since that is not running, the reset and set-default drains are not asked.
        ub.systemState = SystemState::startupComplete;
        failure = reportMenus();
    }
    return enterSystemState(failure, SystemState::running, name, instance, argument);
}

Result userbase_enterReset(Instance instance, Argument argument) {
    UserbaseHold hold;
    const kernel::OperationName name{kUserbaseSource, "Userbase - EnterReset"};
    Result failure = checkAnswer(instance, argument, kInterfaceTag);
    if (failure == kernel::kDone) {
        // A parameter without reset data has a null resetValues pointer and is passed over,
        // whether the data came from the descriptor or from userbase_setResetData.
        failure = reportReplaced(ub.resetPending, SequenceKind::resetValues,
                                 [](std::int16_t p) { return stateOf(p).resetValues != nullptr; });
    }
    return kernel::report(failure, name, instance, argument);
}

Result userbase_enterSetdef(Instance instance, Argument argument) {
    UserbaseHold hold;
    const kernel::OperationName name{kUserbaseSource, "Userbase - EnterSetdef"};
    Result failure = checkAnswer(instance, argument, kInterfaceTag);
    if (failure == kernel::kDone) {
        failure = reportReplaced(ub.setdefPending, SequenceKind::setDefaultValues, hasArea);
    }
    return kernel::report(failure, name, instance, argument);
}

Result userbase_enterShutdown(Instance instance, Argument argument) {
    UserbaseHold hold;
    const kernel::OperationName name{kUserbaseSource, "Userbase - EnterShutdown"};
    Result failure = checkAnswer(instance, argument, std::array<std::uint16_t, 1>{AnswerTag::shutdown});
    if (failure == kernel::kDone) {
        // The loop is told to end before the state becomes ended; if that call fails, the state
        // stays as it was and the failure is reported.
        failure = failureOf(kernel::dispatcher_exitLoop(kernel::kWholeModule, kernel::kNoArgument));
    }
    return enterSystemState(failure, SystemState::ended, name, instance, argument);
}

Result userbase_enterShutdownNoExitLoop(Instance instance, Argument argument) {
    UserbaseHold hold;
    const kernel::OperationName name{kUserbaseSource, "Userbase - EnterShutdownNoExitLoop"};
    // Differs from userbase_enterShutdown in that the dispatcher loop goes on, and in the two tags
    // it accepts.
    const Result failure = checkAnswer(
        instance, argument, std::array<std::uint16_t, 2>{AnswerTag::shutdownKeepLoop, AnswerTag::shutdownKeepLoopSpare});
    return enterSystemState(failure, SystemState::ended, name, instance, argument);
}

Result userbase_enterError(Instance instance, Argument argument) {
    UserbaseHold hold;
    const kernel::OperationName name{kUserbaseSource, "Userbase - EnterError"};
    const Result failure = checkAnswer(instance, argument, kInterfaceTag);
    // An error event ends in the same state as a shutdown, so isShuttingDown then holds and reads
    // and changes are refused.
    return enterSystemState(failure, SystemState::ended, name, instance, argument);
}

}  // namespace paramdb
