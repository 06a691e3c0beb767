// The control processes. Each is the value process of an enable parameter:
// while the parameter is not 0 a timer brings the process a queue event
// every 6 ticks, which it hands on to the processes it drives, alternately
// to generate values (sub-instance 0) and to report them (1).
//
// Scratch word 0 counts the queue events (0 to 1200); scratch word 1 holds
// the control bits: kOn while the enable parameter is not 0, kTimerRunning
// while a timer runs.

#include <array>
#include <cstring>

#include "kernel/core/queues.h"
#include "paramdb/processes/prcsim_store.h"
#include "paramdb/processes/prcsimlib.h"
#include "paramdb/processes/prcsimlib_body.h"

namespace paramdb {

using kernel::Result;

namespace {

using namespace body;

constexpr std::size_t kTickWord = 0;
constexpr std::size_t kControlWord = 1;

constexpr std::uint32_t kOn = 0x01;
constexpr std::uint32_t kValueBits = 0x03;
constexpr std::uint32_t kTimerRunning = 0x10;
constexpr std::uint32_t kTimerBits = 0x30;
// Taking both fields together lets followEnable tell the cases apart with one comparison each:
// 0x01 is on without a timer, 0x10 is off with one running, while 0x00 and 0x11 need no action.
constexpr std::uint32_t kStateBits = kValueBits | kTimerBits;

constexpr std::uint16_t kTimerTicks = 5;
constexpr std::uint32_t kLastTick = 1200;

constexpr std::uint16_t kGenerate = 0;
constexpr std::uint16_t kReport = 1;

const kernel::OperationName kControl{"SL_VCNNN", "prcsimlib_control()"};
const kernel::OperationName kValueEvent{"SL_VCNNN", "prcsimlib_controlValueEvent()"};
const kernel::OperationName kQueueEvent{"SL_VCNNN", "prcsimlib_controlQueueEvent()"};

// Setting and deleting a timer both describe it through this function, so the two descriptions
// agree for the same process.
ProcessTimer timerOf(std::int16_t process) {
    return {kQueueEventEntry, static_cast<std::uint16_t>(kernel::kPrcsimQueue), process, 0};
}

// Reads one element, starting at element 0, into a two-byte buffer, which fits because
// enableChanged admits only 16-bit parameters. An answer that is not a failure becomes kDone,
// since the caller goes on only with kDone. On a failure the value of `on` must not be used.
Result readEnable(const DrainEvent* event, bool& on) {
    std::array<std::uint8_t, sizeof(std::int16_t)> element{};
    ValueDescriptor read{0, 1, nullptr, element.data(), static_cast<std::uint16_t>(element.size()), 0};
    const Result answer = store::getValue(event->parameter, &read);
    std::int16_t value = 0;
    std::memcpy(&value, element.data(), element.size());
    on = value != 0;
    return kernel::isFailure(answer) ? answer : kernel::kDone;
}

// Starts the timer when the control is on and none runs, stops it when the
// control is off and one runs.
Result followEnable(Scratch& scratch, std::int16_t process) {
    std::uint32_t control = scratchWord(scratch, kControlWord);
    const ProcessTimer timer = timerOf(process);
    if ((control & kStateBits) == kOn) {
        // A failure leaves before the control word is stored, so the word goes on saying that no
        // timer runs and the next call tries again.
        if (const Result failure = prcsim_setTime(kTimerTicks, &timer); failure != kernel::kDone) {
            return failure;
        }
        control = (control & ~kTimerBits) | kTimerRunning;
    }
    // A timer started just above leaves 0x11 here, so one call never both starts and stops.
    if ((control & kStateBits) == kTimerRunning) {
        if (const Result failure = prcsim_deleteTime(&timer); failure != kernel::kDone) {
            return failure;
        }
        control &= ~kTimerBits;
    }
    setScratchWord(scratch, kControlWord, control);
    return kernel::kDone;
}

Result enableChanged(const DrainEvent* event, ProcessControl* control, Scratch& scratch) {
    constexpr std::uint8_t kind = EventKind::valueChanged;
    constexpr std::uint32_t mask = kMaskInt16Only;
    if (const Result failure = checkEvent(event, control, &kind, &mask); failure != kernel::kDone) {
        return failure;
    }
    std::int16_t process = 0;
    prcsim_getCurrentInstNo(&process);
    // The enable parameter is a single value: a change that touches anything but element 0 is
    // refused.
    if (event->first != 0 || event->last != 0) {
        return BodyCode::controlNotElementZero;
    }
    bool on = false;
    if (const Result failure = readEnable(event, on); failure != kernel::kDone) {
        return failure;
    }
    // Only the value bits are replaced. The timer bits must survive, as followEnable compares them
    // with the new value: 0x10 becomes 0x11 when switched on again, and no second timer is set.
    setScratchWord(scratch, kControlWord, (scratchWord(scratch, kControlWord) & ~kValueBits) | (on ? kOn : 0));
    return followEnable(scratch, process);
}

Result timerFired(const DrainEvent* event, ProcessControl* control, Scratch& scratch) {
    constexpr std::uint8_t kind = EventKind::queueEvent;
    if (const Result failure = checkEvent(event, control, &kind, nullptr); failure != kernel::kDone) {
        return failure;
    }
    std::int16_t process = 0;
    prcsim_getCurrentInstNo(&process);
    // The count is stored before anything is handed on, so an event counts even when the
    // distribution fails.
    std::uint32_t tick = scratchWord(scratch, kTickWord) + 1;
    if (tick > kLastTick) {
        tick = 0;
    }
    setScratchWord(scratch, kTickWord, tick);
    // The timer that brought this event counts as used up. With its bits cleared, followEnable
    // sets the next one if the control is still on (0x01) and does nothing if it is off (0x00).
    setScratchWord(scratch, kControlWord, scratchWord(scratch, kControlWord) & ~kTimerBits);
    DrainEvent driven = *event;
    // From a stored count of 0 the first event gives 1, which generates, and the second gives 2,
    // which reports what was generated.
    driven.subInstance = tick % 2 == 0 ? kReport : kGenerate;
    // A failure returns before followEnable, so no new timer is set here; the word stays at 0x01
    // and a later enable event starts one.
    if (const Result failure = prcsim_distributeEventforMeasCtrl(&driven); kernel::isFailure(failure)) {
        return failure;
    }
    return followEnable(scratch, process);
}

Result runControl(const DrainEvent* event, ProcessControl* control, Scratch& scratch) {
    if (const Result failure = checkEvent(event, control, nullptr, nullptr); failure != kernel::kDone) {
        return failure;
    }
    // Event kinds other than these two leave kDone standing and are answered empty.
    Result result = kernel::kDone;
    if (event->kind == EventKind::valueChanged) {
        result = prcsimlib_controlValueEvent(event, control, &scratch);
    } else if (event->kind == EventKind::queueEvent) {
        result = prcsimlib_controlQueueEvent(event, control, &scratch);
    }
    // The two handlers answer kDone without ending the event; it is ended here, once, for both.
    return result == kernel::kDone ? answerEmpty() : result;
}

}  // namespace

// The event and the scratch area are dereferenced without a test and must be given. A failure in a
// handler is reported under the handler's name first and then under this one.
Result prcsimlib_control(const DrainEvent* event, ProcessControl* control, const ProcessSettings*,
                         Scratch* scratch) {
    return answered(runControl(event, control, *scratch), kControl, event->parameter);
}

Result prcsimlib_controlValueEvent(const DrainEvent* event, ProcessControl* control, Scratch* scratch) {
    return answered(enableChanged(event, control, *scratch), kValueEvent, event->parameter);
}

Result prcsimlib_controlQueueEvent(const DrainEvent* event, ProcessControl* control, Scratch* scratch) {
    return answered(timerFired(event, control, *scratch), kQueueEvent, event->parameter);
}

}  // namespace paramdb
