/*
 * Handles set-up, installation and settings of the notices, plus two test aids, all on the one
 * shared NoticeState. The public entry points mostly wrap an inner function and hand its result,
 * with the operation's name, instance and argument, to report. Init has to succeed first, then the
 * windows have to be registered, and only then does install accept a notice. The stored
 * definitions supply the starting values, while the records in the state hold what later calls
 * have changed. Other modules reach these routines by method number through the descriptor's slot
 * table.
 */
#include "input/notice/notice.h"

#include "data/sequences/notice_tables.h"
#include "input/notice/notice_actions.h"
#include "input/notice/notice_table_checks.h"
#include "kernel/core/call_message.h"
#include "paramdb/units/unit_neighbour_modules.h"

namespace input {
namespace detail {

// The state is created zeroed on the first call and lives until the program ends, so it can be
// reached even before init has run.
NoticeState& noticeState() {
    static NoticeState notice{};
    return notice;
}

// Neither this nor behaviourOf checks the number: callers must have passed it through isNotice or
// taken it from a loop below kNoticeCount.
const NoticeDefinition& definitionOf(std::int16_t notice) {
    return romdata::kNoticeDefinitions[static_cast<std::size_t>(notice)];
}

// Reads the live behaviour byte, which setBehaviour may have changed since the definition was
// copied at installation.
std::uint8_t behaviourOf(std::int16_t notice) { return noticeState().notices[static_cast<std::size_t>(notice)].behaviour; }

}  // namespace detail

namespace {

using namespace kernel;
using namespace detail;
namespace Code = NoticeCode;

constexpr OperationName kInitName{kNoticeSource, "Notice - Init"};
constexpr OperationName kInstallName{kNoticeSource, "Notice - Install"};
constexpr OperationName kRemoveName{kNoticeSource, "Notice - Remove"};
constexpr OperationName kErrorName{kNoticeSource, "Notice - Error"};
constexpr OperationName kSetBehaviourName{kNoticeSource, "Notice - SetBehaviour"};
constexpr OperationName kSetTimerValueName{kNoticeSource, "Notice - SetTimerValue"};
constexpr OperationName kTestUserErrorName{kNoticeSource, "Notice - TestUserError"};
constexpr OperationName kTestFunctErrorName{kNoticeSource, "Notice - TestFunctError"};

constexpr std::int16_t kTimerQueue = 0;
// Must stay equal to kNoticeShutDownByTimer, so that the timer message arrives at
// notice_shutDownErrorByTimerRequest.
constexpr std::uint8_t kTimerMethod = 7;
// Windows of the resource sets 0, 1 and 2.
constexpr std::array<std::int16_t, kResourceSets> kSetWindows{27, 29, 28};

constexpr std::int16_t kFirstTestError = 100;
constexpr std::int16_t kLastTestError = 233;
constexpr std::int16_t kTestStepBits = 0x3FFF;
constexpr std::int16_t kTestAnswerBit = 0x4000;
constexpr std::int16_t kHighestFunctionalState = 3;
constexpr std::int16_t kLowestFunctionalState = 0;

// Builds a set that holds no notice and has no timer armed. Its timer message is written into the
// set's own block here, before the set is used.
ResourceSet resourceSet(std::int16_t window) {
    ResourceSet set{window, kTimerQueue, 0, kNone, false, staticBlock(kNoticeModule, kWholeModule)};
    writeCall(set.timerMessage, kNoticeModule, {kNoticeModule, kTimerMethod}, kWholeModule);
    return set;
}

Result init(Instance instance, Argument argument) {
    NoticeState& notice = noticeState();
    // Leaves the ready state before anything is checked, so each early return below, even for a
    // wrong instance or argument, leaves the module not initialised. Only the end of a complete
    // run sets kReady.
    notice.state = kNotInitialised;
    if (instance != kWholeModule) return Code::instanceNotWhole;
    if (argument != kNoArgument) return Code::argumentNotNone;
    // The class table is checked before the records are cleared, so a bad table leaves notices,
    // window and rings as they were.
    if (const Result checked = checkUserErrorClasses(romdata::kUserErrorClassTable, romdata::kUserErrorClassRecords);
        checked != kDone) {
        return checked;
    }
    // Forgets all installations and the window registration, so both have to be done again after a
    // second init.
    notice.notices = {};
    notice.window = {};
    notice.systemErrors = {};
    for (std::size_t set = 0; set < kResourceSets; ++set) notice.resources[set] = resourceSet(kSetWindows[set]);
    notice.counters = {0, 0, kOnNoStack};
    if (const Result checked = initMachineTable(); checked != kDone) return checked;
    // Undoes whatever setTimerValue has changed.
    notice.displayTimes = romdata::kDefaultDisplayTimes;
    notice.answer = {kDone, 0, 0, kNoAnswerData};
    notice.testUserError = kFirstTestError;
    notice.testFunctionalError = 0;
    notice.state = kReady;
    return kDone;
}

Result installNotice(std::size_t number) {
    const NoticeDefinition& definition = romdata::kNoticeDefinitions[number];
    // The check comes before the record is written, so a refused definition leaves the notice as
    // it was.
    if (const Result checked = checkNoticeDefinition(number, definition); checked != kDone) return checked;
    // Takes the behaviour from the definition again: a notice that is removed and reinstalled
    // loses its setBehaviour changes.
    noticeState().notices[number] = {kInstalled, definition.behaviour};
    return kDone;
}

Result installAll() {
    for (std::size_t number = 0; number < kNoticeCount; ++number) {
        // Installed notices are skipped and keep their changed behaviour. A failure stops the loop
        // but keeps the notices installed so far, so a repeated call carries on with the rest.
        if (noticeState().notices[number].installed == kInstalled) continue;
        if (const Result installed = installNotice(number); installed != kDone) return installed;
    }
    return kDone;
}

Result install(Instance instance, Argument argument) {
    if (!isReady()) return Code::notReady;
    if (argument != kNoArgument) return Code::argumentNotNone;
    if (instance != kWholeModule && !isNotice(instance)) return Code::badNotice;
    // Refuses installation until the window registration has reached its last stage, whether one
    // notice or all are asked for.
    if (noticeState().window.stage != WindowStage::registered) return Code::windowNotRegistered;
    if (instance == kWholeModule) return installAll();
    const auto number = static_cast<std::size_t>(instance);
    // A single installation refuses a notice that is already there, whereas installAll passes over
    // it silently.
    if (noticeState().notices[number].installed == kInstalled) return Code::alreadyInstalled;
    return installNotice(number);
}

// Remove touches no window, timer or machine.
Result remove(Instance instance, Argument argument) {
    if (!isReady()) return Code::notReady;
    if (argument != kNoArgument) return Code::argumentNotNone;
    if (instance != kWholeModule && !isNotice(instance)) return Code::badNotice;
    auto& notices = noticeState().notices;
    if (instance == kWholeModule) {
        // Clears the mark without asking whether it was set, so removing everything twice
        // succeeds; removing a single notice twice does not. The behaviour byte stays in the
        // record until the next installation.
        for (NoticeRecord& notice : notices) notice.installed = 0;
        return kDone;
    }
    NoticeRecord& notice = notices[static_cast<std::size_t>(instance)];
    if (notice.installed != kInstalled) return Code::noticeNotInstalledToRemove;
    notice.installed = 0;
    return kDone;
}

void changeBehaviour(NoticeRecord& notice, const NoticeBehaviourChange& change) {
    // Clear is applied last and wins where both masks name a bit: behaviour 0x05 with set 0x02 and
    // clear 0x03 becomes 0x07, then 0x04. The cast cuts the promoted int back to eight bits.
    notice.behaviour = static_cast<std::uint8_t>((notice.behaviour | change.set) & ~change.clear);
}

Result setBehaviour(Instance instance, Argument argument) {
    if (!isReady()) return Code::notReady;
    if (argument == kNoArgument) return Code::noArgument;
    const auto& change = recordAt<const NoticeBehaviourChange>(argument);
    auto& notices = noticeState().notices;
    // A notice named by number is changed whatever its kind and whether or not it is installed;
    // change.kind counts only for the whole-module call. This is also the only way to change the
    // system-error notice.
    if (isNotice(instance)) {
        changeBehaviour(notices[static_cast<std::size_t>(instance)], change);
        return kDone;
    }
    if (instance != kWholeModule) return Code::noticeRange;
    for (std::int16_t number = 0; number < static_cast<std::int16_t>(kNoticeCount); ++number) {
        NoticeRecord& notice = notices[static_cast<std::size_t>(number)];
        if (number == kSystemErrorNotice || notice.installed != kInstalled || definitionOf(number).kind != change.kind) {
            continue;
        }
        changeBehaviour(notice, change);
    }
    // The result is kDone even if no notice matched the kind.
    return kDone;
}

Result setTimerValue(Instance instance, Argument argument) {
    if (!isReady()) return Code::notReady;
    if (instance != kWholeModule) return Code::instanceNotWhole;
    if (argument == kNoArgument) return Code::noArgument;
    const auto& change = recordAt<const NoticeTimerChange>(argument);
    for (std::size_t time = 0; time < kDisplayTimes; ++time) {
        // Times whose bit is clear keep their value: mask 0x5 replaces times 0 and 2 and leaves
        // time 1. Bits from kDisplayTimes upwards have no effect.
        if ((change.mask & (1u << time)) != 0) noticeState().displayTimes[time] = change.times[time];
    }
    return kDone;
}

// Steps a counter by `step` within first..last, wrapping at both ends.
std::int16_t wrapped(std::int16_t value, int step, std::int16_t first, std::int16_t last) {
    const int span = last - first + 1;
    // The remainder of a negative number is negative in C++, hence the added span and second
    // remainder. For 100..233 the span is 134: from 100 a step of -1 gives -1, then 133, so 233;
    // from 233 a step of 1 gives 134, then 0, so 100.
    const int moved = ((value - first + step) % span + span) % span;
    return static_cast<std::int16_t>(first + moved);
}

Result testUserError(Argument argument) {
    if (argument == kNoArgument) return Code::noArgument;
    const std::int16_t v = recordAt<const std::int16_t>(argument);
    NoticeState& notice = noticeState();
    const std::int16_t shown = notice.testUserError;
    // Bit 14 of the magnitude asks for an answer and the bits below it are the step, so -16385
    // (magnitude 0x4001) steps back by one with an answer. The negation is done in int, so -32768
    // does not overflow; it yields step 0 and no answer.
    const int magnitude = v < 0 ? -v : v;
    const int step = (magnitude & kTestStepBits) * (v < 0 ? -1 : (v > 0 ? 1 : 0));
    // The counter moves before the error is shown, so a failed display does not repeat the same
    // number next time. The request still uses the old value in `shown`.
    notice.testUserError = wrapped(shown, step, kFirstTestError, kLastTestError);
    UserErrorRequest request{shown, AnswerAddress{kNobodyAnswered, kNoticeModule, kWholeModule, 0}, 0, {}, {}};
    if ((magnitude & kTestAnswerBit) != 0) {
        // The answer address carries the counter's new value, not the number of the error on show.
        request.answer = {notice_testUserErrorAnswer, kNoticeModule, kWholeModule,
                          static_cast<std::uint16_t>(notice.testUserError)};
    }
    const Result result = notice_showUserError(kSpecialInstance, argumentOf(&request));
    return isFailure(result) ? result : kDone;
}

// Places the state into screen parameter 3, which runs the functional
// error's action.
Result testFunctError(Argument argument) {
    if (argument == kNoArgument) return Code::noArgument;
    const std::int16_t v = recordAt<const std::int16_t>(argument);
    std::int16_t& counter = noticeState().testFunctionalError;
    std::int16_t state = 0;
    if (v >= 0) {
        // Upwards the counter steps first and is then used: from 0 the states are 1, 2, 3, 1.
        counter = counter >= kHighestFunctionalState ? 1 : static_cast<std::int16_t>(counter + 1);
        state = counter;
    } else {
        // Downwards the counter is used first, negated, and then stepped: from 3 the states are
        // -3, -2, -1, 0, -2. After 0 it restarts at 2, not 3.
        state = static_cast<std::int16_t>(-counter);
        counter = counter <= kLowestFunctionalState ? 2 : static_cast<std::int16_t>(counter - 1);
    }
    paramdb::ParameterPlaceAccess place{3, kNone, 0, 0, &state, 0, 0};
    const Result placed = callRegistered(kParameterPlaceUpdate, kFunctionalErrorParameter, argumentOf(&place));
    return isFailure(placed) ? placed : kDone;
}

// The position in the table is the method number callers use, so an entry must not be moved.
// Numbers 12 to 15 name no routine of their own; notice_error is given as the routine for such
// slots.
constexpr auto noticeSlots = methodSlots<19>(notice_error, {
    {0, notice_init},
    {1, notice_install},
    {2, notice_remove},
    {kNoticeRegisterWindow, notice_registerWindow},
    {4, notice_showSystemError},
    {kNoticeShowUserError, notice_showUserError},
    {kNoticeInput, notice_input},
    {kNoticeShutDownByTimer, notice_shutDownErrorByTimerRequest},
    {kNoticeRegisterAction, notice_registerAction},
    {kNoticeCloseUserError, notice_closeUserError},
    {kNoticeSetBehaviour, notice_setBehaviour},
    {kNoticeSetTimerValue, notice_setTimerValue},
    {16, notice_redrawUserError},
    {17, notice_testUserError},
    {18, notice_testFunctError},
});

}  // namespace

const ModuleDescriptor noticeDescriptor = describeModule(kSpecialModuleKind, kAllMethodsLocked, noticeSlots);

Result notice_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}

Result notice_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result notice_remove(Instance instance, Argument argument) {
    return report(remove(instance, argument), kRemoveName, instance, argument);
}

// Does no work: whatever the instance and argument, it reports noOperation.
Result notice_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

Result notice_setBehaviour(Instance instance, Argument argument) {
    return report(setBehaviour(instance, argument), kSetBehaviourName, instance, argument);
}

Result notice_setTimerValue(Instance instance, Argument argument) {
    return report(setTimerValue(instance, argument), kSetTimerValueName, instance, argument);
}

Result notice_testUserError(Instance instance, Argument argument) {
    return report(testUserError(argument), kTestUserErrorName, instance, argument);
}

// Receives the answer when testUserError was called with bit 14 set. It passes on a failure and
// turns any other result into kDone, without going through report.
Result notice_testUserErrorAnswer(Instance, Argument argument) {
    const Result first = recordAt<const AnswerRecord>(argument).result;
    return isFailure(first) ? first : kDone;
}

Result notice_testFunctError(Instance instance, Argument argument) {
    return report(testFunctError(argument), kTestFunctErrorName, instance, argument);
}

}  // namespace input
