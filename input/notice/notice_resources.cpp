// What a shown notice holds: the key automaton and the auxiliary key input
// (counted, so that the last of several holders gives them back), its
// display timer, its window and its beep.

#include "data/sequences/notice_tables.h"
#include "input/notice/notice_actions.h"
#include "kernel/core/agency.h"
#include "kernel/core/queues.h"
#include "kernel/drivers/beep_driver.h"
#include "kernel/sequences/screen_parameter_reader.h"

namespace input {
namespace detail {
namespace {

using namespace kernel;

constexpr CallIdentifier kSwitchToAuxiliary{25, 10};
constexpr CallIdentifier kSwitchToStandard{25, 12};
constexpr std::uint16_t kKeysSearchPosition = 1;
// Answer-word bits that are no duration code.
constexpr std::uint32_t kEventBits = ~AnswerWordBits::duration;
// A notice without beep and window ends after one tick.
constexpr std::uint16_t kInvisibleTime = 1;

Result driverBeep(std::uint16_t tone) {
    return callDriver(beepDriverTable, DriverOperation::output, 0, argumentOf(&tone));
}

// The beep goes through this pointer so that notice_useBeepOutput can put another output in its
// place.
NoticeBeepOutput beepOutput = driverBeep;

struct Needs {
    std::uint16_t mask;
    std::uint16_t time;
    std::int16_t endingKind;
};

// Works out the needs from the notice's definition and behaviour. The window is left out, because
// switchWindow decides about it.
Needs needsOf(std::int16_t notice) {
    const NoticeDefinition& definition = definitionOf(notice);
    Needs needs{0, kNoTimeLimit, 0};
    if ((behaviourOf(notice) & NoticeBehaviour::beep) != 0) needs.mask |= Resource::beep;
    if (const int timed = timedAnswerIndex(notice); timed >= 0) {
        const std::uint32_t code = definition.answerWords[static_cast<std::size_t>(timed)] & AnswerWordBits::duration;
        needs.mask |= Resource::timer;
        // The duration code without its two lowest bits is the index: a code of 8 picks display
        // time 2.
        needs.time = noticeState().displayTimes[code >> 2];
        needs.endingKind += 1;
    }
    for (const std::uint32_t word : definition.answerWords) {
        if ((word & kEventBits) == 0) continue;
        needs.mask |= Resource::input;
        needs.endingKind += 2;
        // One word with event bits is enough. Going on would add 2 again for the next such word,
        // while endingKind must stay 1 for a timed answer, 2 for key answers or 3 for both.
        break;
    }
    return needs;
}

Result takeKeys() {
    ResourceCounters& counters = noticeState().counters;
    // The count goes up for every holder, but only the first one moves the automaton; later ones
    // share the position it set.
    if (counters.keyHolders++ != 0) return kDone;
    AutomatonGoSubRecord record{kKeysSearchPosition, {}};
    const Result pushed = automat_goSubSpecial(kNoticeAutomaton, argumentOf(&record));
    if (isFailure(pushed)) {
        // A failed push must not count as a holder, or the next notice would believe the keys were
        // already taken.
        --counters.keyHolders;
        return pushed;
    }
    // Keeps the place the automaton came from, for the last holder to return to.
    counters.keyReturn = automatonPosition(static_cast<std::uint16_t>(record.change.stack),
                                           static_cast<std::uint16_t>(record.change.entry));
    return kDone;
}

Result giveKeysBack() {
    ResourceCounters& counters = noticeState().counters;
    // Without holders nothing happens, which also keeps the unsigned count from wrapping below 0.
    // With two holders the first call only lowers the count to 1, and the second goes on to the
    // return.
    if (counters.keyHolders == 0 || --counters.keyHolders != 0) return kDone;
    const auto place = static_cast<std::uint32_t>(counters.keyReturn);
    // The position holds the stack in its upper 16 bits and the entry in its lower ones:
    // 0x00030012 returns to stack 3, entry 18.
    AutomatonStackChange change{0, 0, static_cast<std::int16_t>(place >> 16), static_cast<std::int16_t>(place & 0xFFFF)};
    counters.keyReturn = kOnNoStack;
    const Result returned = automat_rts(kSpecialInstance, argumentOf(&change));
    return isFailure(returned) ? returned : kDone;
}

Result switchAuxiliaryInput(bool take) {
    std::uint16_t& holders = noticeState().counters.auxiliaryHolders;
    // The short circuit matters: the count is raised only when taking and lowered only when giving
    // back.
    if (take && holders++ != 0) return kDone;
    if (!take && (holders == 0 || --holders != 0)) return kDone;
    const Result switched = callRegistered(take ? kSwitchToAuxiliary : kSwitchToStandard, kWholeModule, kNoArgument);
    return isFailure(switched) ? switched : kDone;
}

Result armTimer(std::int16_t notice, std::uint16_t time) {
    ResourceSet& set = resourceSetOf(notice);
    // The notices of one selector share this message, so it must be stamped with the notice before
    // the timer can post it.
    callMessageAt(dataAddressOf(set.timerMessage)).instance = notice;
    AgencyTimerRequest timer{time, TimerKind::singleCall, queue_post, set.queue, dataAddressOf(set.timerMessage)};
    const Result armed = agency_setTime(kTimerList, argumentOf(&timer));
    if (isFailure(armed)) return armed;
    set.timerArmed = true;
    return kDone;
}

// A timer that no longer waits may have queued its message already: that
// message is absorbed when it arrives.
Result disarmTimer(ResourceSet& set) {
    if (!set.timerArmed) return kDone;
    set.timerArmed = false;
    // The key repeats the routine, queue and message that armTimer set, since these pick out the
    // timer to remove.
    AgencyTimerKey key{queue_post, set.queue, dataAddressOf(set.timerMessage)};
    const Result removed = agency_removeTime(kTimerList, argumentOf(&key));
    // Either code says that the timer is gone from the list although it was armed, so it has run
    // out. The count notes one message to be absorbed, and the removal counts as done.
    if (removed == AgencyCode::noTimers || removed == AgencyCode::noSuchTimerToRemove) {
        ++set.staleTimers;
        return kDone;
    }
    return isFailure(removed) ? removed : kDone;
}

Result switchWindow(std::int16_t notice, bool take) {
    ResourceSet& set = resourceSetOf(notice);
    if (take) {
        if ((behaviourOf(notice) & NoticeBehaviour::window) == 0) return kDone;
        if (const Result shown = showWindow(set.window); isFailure(shown)) return shown;
        // Records whose window is up. Only that notice can take it down again, so giving back an
        // older one leaves its successor's window alone.
        set.shownNotice = notice;
        return kDone;
    }
    if (set.shownNotice != notice) return kDone;
    set.shownNotice = kNone;
    return hideWindow(set.window);
}

Result beep(std::int16_t notice) {
    std::int16_t setting = 0;
    ParameterReadAccess read{kValueTypeInt16, kNone, 0, static_cast<std::uint16_t>(sizeof setting), 0, 0, 0, &setting};
    const Result got = callRegistered(kParameterGetValue, kBeeperParameter, argumentOf(&read));
    if (isFailure(got)) return got;
    // A beeper setting of 0 means silence, which is success and not a failure to switch.
    if (setting == 0) return kDone;
    const Result beeped = beepOutput(definitionOf(notice).tone);
    return isFailure(beeped) ? beeped : kDone;
}

Result switchOne(std::int16_t notice, std::uint16_t bit, bool take, std::uint16_t time) {
    switch (bit) {
    case Resource::keys:
        return take ? takeKeys() : giveKeysBack();
    case Resource::auxiliaryInput:
        return switchAuxiliaryInput(take);
    case Resource::timer:
        // A display time without limit arms no timer, so time does not end such a notice.
        if (time == kNoTimeLimit) return kDone;
        return take ? armTimer(notice, time) : disarmTimer(resourceSetOf(notice));
    case Resource::window:
        return switchWindow(notice, take);
    default:
        // A beep is over by itself, so there is nothing to give back.
        return take ? beep(notice) : kDone;
    }
}

}  // namespace

SwitchOutcome switchResources(std::int16_t notice, std::uint16_t mask, bool take) {
    Needs needs = needsOf(notice);
    const std::uint8_t behaviour = behaviourOf(notice);
    // The window is added because needsOf does not name it. A mask of timer, window and beep
    // (0x1C) for a notice needing keys, auxiliary input and beep (0x13) leaves 0x1C & 0x1B = 0x18,
    // window and beep.
    std::uint16_t effective = mask & (needs.mask | Resource::window);
    // The behaviour decides what a notice takes, not what it gives back: a
    // notice switched off while it is up (the MESSAGE settings) still holds
    // the keys and the window it took, and they must go back with it.
    constexpr std::uint8_t kHoldsKeys =
        NoticeBehaviour::passKeyOn | NoticeBehaviour::answerSender | NoticeBehaviour::beep;
    if (take && (behaviour & (NoticeBehaviour::beep | NoticeBehaviour::window)) == 0) {
        // With neither beep nor window the operator would not notice it, so it takes no keys
        // either, just the timer if that was asked for and is needed.
        effective &= Resource::timer;
        needs.time = kInvisibleTime;
    }
    if (take && (behaviour & kHoldsKeys) == 0) effective &= static_cast<std::uint16_t>(~Resource::input);
    SwitchOutcome outcome{kHandedBack, 0, needs.endingKind};
    // Goes through the bits in rising order, from keys to beep. A failure stops it, and
    // outcome.switched then names the bits already done, so that a caller such as suspend can keep
    // its entry in step.
    for (std::uint16_t bit = Resource::keys; bit <= Resource::beep; bit = static_cast<std::uint16_t>(bit << 1)) {
        if ((effective & bit) == 0) continue;
        if (const Result switched = switchOne(notice, bit, take, needs.time); isFailure(switched)) {
            outcome.result = switched;
            return outcome;
        }
        outcome.switched |= bit;
    }
    return outcome;
}

void releaseAllResources() {
    NoticeState& notice = noticeState();
    if (notice.counters.keyHolders != 0) {
        // Setting the count to 1 makes the next call the last holder's, so a single call returns
        // the keys however many notices held them.
        notice.counters.keyHolders = 1;
        giveKeysBack();
    }
    if (notice.counters.auxiliaryHolders != 0) {
        notice.counters.auxiliaryHolders = 1;
        switchAuxiliaryInput(false);
    }
    for (ResourceSet& set : notice.resources) {
        // Results are dropped here on purpose of the reset: a failure with one resource must not
        // keep the others from being released.
        disarmTimer(set);
        if (set.shownNotice != kNone) {
            set.shownNotice = kNone;
            hideWindow(set.window);
        }
    }
}

// The first matching word wins when several share a bit with events; events of 0 match none and
// give -1.
int answerIndex(std::int16_t notice, std::uint32_t events) {
    const NoticeDefinition& definition = definitionOf(notice);
    for (std::size_t index = 0; index < kAnswerWords; ++index) {
        if ((definition.answerWords[index] & events) != 0) return static_cast<int>(index);
    }
    return -1;
}

int timedAnswerIndex(std::int16_t notice) { return answerIndex(notice, AnswerWordBits::duration); }

// The index must be one that answerIndex found. Its -1 has to be sorted out before, as the cast
// would turn it into a huge index outside the table.
void setAnswerCode(int index) {
    noticeState().answer.kind = romdata::kAnswerCodeTable[static_cast<std::size_t>(index)];
}

}  // namespace detail

// A null output brings the driver's beep back, so beepOutput can be called without a test.
void notice_useBeepOutput(NoticeBeepOutput output) { detail::beepOutput = output != nullptr ? output : detail::driverBeep; }

}  // namespace input
