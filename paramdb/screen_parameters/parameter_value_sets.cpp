// Value sets and deferred updates of screen parameters: Save and Exchange
// copy or swap whole value sets of the parameters of chosen save groups;
// changes of interface variables that defer their update are collected and
// shown when their timer runs out.

#include <algorithm>
#include <cstring>

#include "kernel/core/agency.h"
#include "paramdb/screen_parameters/parameter_state.h"

namespace paramdb {

using namespace detail;

namespace detail {

// Swaps through a small fixed buffer, so a set of any size needs no allocation: 250 bytes go as
// 100, 100 and 50. The two areas must not overlap, as memcpy requires, and a length of 0 does
// nothing.
void parameter_swapBytes(std::uint8_t* a, std::uint8_t* b, std::size_t length) {
    constexpr std::size_t kChunk = 100;
    std::array<std::uint8_t, kChunk> buffer{};
    while (length > 0) {
        const std::size_t n = std::min(length, kChunk);
        std::memcpy(buffer.data(), a, n);
        std::memcpy(a, b, n);
        std::memcpy(b, buffer.data(), n);
        a += n;
        b += n;
        length -= n;
    }
}

// The work of a deferred update; the interface's parameters need none.
Result parameter_deferredUpdate(std::int16_t, std::uint16_t, std::uint16_t) { return kernel::kDone; }

// Collects changes of a parameter into one pending range and starts a timer for the first of them.
// timerEvent later works off the range and opens the way for the next timer.
Result parameter_noteDeferredRange(std::int16_t p, std::uint16_t first, std::uint16_t count) {
    const ScreenParameterDescriptor& d = descriptorOf(p);
    ScreenParameterState& state = stateOf(p);
    if (d.deferralDelay == 0) {
        return kernel::kDone;
    }
    // The last element is inclusive, so first 6 with count 2 ends at 7.
    const auto last = static_cast<std::int16_t>(first + count - 1);
    // A timer is already running, so the range is only widened and the timer is not restarted.
    // Pending 2 to 4 and a new 6 to 7 become 2 to 7, including the unchanged element 5.
    if (state.pendingFirst != -1) {
        state.pendingFirst = std::min(state.pendingFirst, static_cast<std::int16_t>(first));
        state.pendingLast = std::max(state.pendingLast, last);
        return kernel::kDone;
    }
    state.pendingFirst = static_cast<std::int16_t>(first);
    state.pendingLast = last;
    // The timer is given the address of this word and timerEvent reads it after this call has
    // ended, so it must live in module memory and not on the stack. Each parameter has its own
    // word, so timers can overlap.
    std::uint32_t& word = ram().timerWords[static_cast<std::size_t>(p)];
    word = static_cast<std::uint16_t>(p);
    // A delay of 5 becomes a period of 6, while -1 is passed on as 65535.
    const auto period = static_cast<std::uint16_t>(d.deferralDelay == -1 ? -1 : d.deferralDelay + 1);
    kernel::AgencyTimerRequest timer{period, kernel::TimerKind::singleCall, parameter_enterTimerEvent,
                                     kTimerEventInstance, kernel::argumentOf(&word)};
    const Result r = kernel::agency_setTime(0, kernel::argumentOf(&timer));
    return kernel::isFailure(r) ? r : kernel::kDone;
}

}  // namespace detail

namespace {

// Save and Exchange work on the module as a whole, so an instance naming a single parameter is
// refused.
Result setChecks(Instance instance, Argument argument) {
    if (!isRunning()) {
        return ParameterCode::notUsable;
    }
    if (instance != kernel::kWholeModule) {
        return ParameterCode::notForModule;
    }
    return argument == kernel::kNoArgument ? Result{ParameterCode::noArgument} : kernel::kDone;
}

// Copies (or swaps) value set s over value set d: values, unit words and
// attribute bytes.
void copySet(const ScreenParameterDescriptor& d, std::uint16_t to, std::uint16_t from, bool swap) {
    const auto move = [swap](std::uint8_t* a, std::uint8_t* b, std::size_t n) {
        if (swap) {
            parameter_swapBytes(a, b, n);
        } else {
            std::memmove(a, b, n);
        }
    };
    // The elements of a set lie one after another, so a single move covers them all.
    move(elementIn(d, to, 0), elementIn(d, from, 0), std::size_t{parameter_elementSize(d)} * d.elementCount);
    // Only these two kinds keep unit words per value set. They must move with the values, or the
    // numbers would be read in the wrong unit.
    if (unitKindOf(d) == ScreenFlag::unitPerElement || unitKindOf(d) == ScreenFlag::unitSingle) {
        move(reinterpret_cast<std::uint8_t*>(unitWordIn(d, to, 0)),
             reinterpret_cast<std::uint8_t*>(unitWordIn(d, from, 0)), parameter_unitTableSize(d));
    }
    if (attributeKindOf(d) != ScreenFlag::attributeNone) {
        move(attributeIn(d, to, 0), attributeIn(d, from, 0), parameter_attributeSize(d));
    }
}

Result copyGroups(Instance instance, Argument argument, bool swap) {
    if (const Result r = setChecks(instance, argument); r != kernel::kDone) {
        return r;
    }
    const auto& order = kernel::recordAt<const ParameterSetOrder>(argument);
    const std::uint16_t groups = order.groups & kShapeGroupMask;
    // Stopping here also keeps copySet from swapping a set with itself.
    if (order.destination == order.source || groups == 0) {
        return kernel::kDone;
    }
    for (std::int16_t p = 0; p < kScreenParameterCount; ++p) {
        const ScreenParameterDescriptor& d = descriptorOf(p);
        if (stateOf(p).status != kStatusValid || (d.shape & groups) == 0) {
            continue;
        }
        // Sets count from 0, so a parameter with 3 sets accepts 0 to 2. The loop ends at the first
        // parameter lacking a set, and those with lower numbers have already been copied.
        if (valueSetsOf(d) <= order.destination || valueSetsOf(d) <= order.source) {
            return ParameterCode::noValueSet;
        }
        copySet(d, order.destination, order.source, swap);
        // Set 0 holds the values in use, so changes are marked only when it was written. Copying 0
        // to 2 marks nothing, copying 2 to 0 does, and an exchange does in both directions.
        const bool showsChange = order.destination == 0 || (swap && order.source == 0);
        if (showsChange) {
            if (const Result r = markChanged(p, 0, d.elementCount); r != kernel::kDone) {
                return r;
            }
        }
    }
    return kernel::kDone;
}

Result timerEvent(Instance instance, Argument argument) {
    if (!isRunning()) {
        return ParameterCode::notUsable;
    }
    if (argument == kernel::kNoArgument) {
        return ParameterCode::noArgument;
    }
    // The low 16 bits are the parameter number that parameter_noteDeferredRange put in the word.
    const auto p = static_cast<std::int16_t>(kernel::recordAt<const std::uint32_t>(argument) & 0xFFFF);
    if (instance != kTimerEventInstance || !isScreenParameter(p)) {
        return ParameterCode::timerEventRefused;
    }
    ScreenParameterState& state = stateOf(p);
    // The parameter may have lost its installation while the timer ran, in which case there is
    // nothing to update.
    if (state.status == kStatusNotInstalled) {
        return kernel::kDone;
    }
    if (state.pendingFirst == -1) {
        return ParameterCode::nothingPending;
    }
    // The inclusive range 2 to 7 is passed on as first 2 and count 7 - 2 + 1 = 6.
    const Result r = parameter_deferredUpdate(p, static_cast<std::uint16_t>(state.pendingFirst),
                                              static_cast<std::uint16_t>(state.pendingLast - state.pendingFirst + 1));
    if (r != kernel::kDone) {
        return r;
    }
    // Marks the range as worked off. The next noted change sees -1 and starts a new timer.
    state.pendingFirst = -1;
    return kernel::kDone;
}

}  // namespace

// Copies the source set over the destination set and leaves the source as it is.
Result parameter_save(Instance instance, Argument argument) {
    return reportAs(copyGroups(instance, argument, false), "Parameter - Save", instance, argument);
}

// Both sets change, so naming source and destination the other way round has the same effect.
Result parameter_exchange(Instance instance, Argument argument) {
    return reportAs(copyGroups(instance, argument, true), "Parameter - Exchange", instance, argument);
}

Result parameter_enterTimerEvent(Instance instance, Argument argument) {
    return reportAs(timerEvent(instance, argument), "Parameter - EnterTimerEvent", instance, argument);
}

}  // namespace paramdb
