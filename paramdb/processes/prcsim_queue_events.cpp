// Queue events: timer entries that name a process become kind-10 events of
// that process; control processes hand such events on to the processes they
// drive.

#include <cmath>

#include "kernel/core/agency.h"
#include "kernel/core/queues.h"
#include "paramdb/processes/prcsim.h"
#include "paramdb/processes/prcsim_engine.h"

namespace paramdb {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;
using kernel::report;

namespace {

using namespace engine;

// Largest value a 16-bit tick count can hold; setTime stops here, as one tick more would wrap to
// 0.
constexpr std::uint16_t kLongestTimer = 0xFFFF;

// The process is named in one of two ways: the special instance brings a queue entry in its
// argument, while a process number used as the instance must come with no argument. After a
// failure the output must not be used, as it may already hold a number out of range.
Result processOfQueueEvent(Instance instance, Argument argument, std::int16_t& process) {
    if (instance == kernel::kSpecialInstance) {
        if (argument == kernel::kNoArgument) {
            return PrcsimCode::addressMissing;
        }
        // Just the low 16 bits name the process; the high half is dropped. The signed cast makes
        // 0x8000 and above negative, so isProcess refuses them as it refuses 264, while 263
        // passes.
        process = static_cast<std::int16_t>(kernel::recordAt<const kernel::QueueEntry>(argument) & 0xFFFF);
        return isProcess(process) ? kernel::kDone : Result{PrcsimCode::processOutOfRange};
    }
    if (!isProcess(instance)) {
        return PrcsimCode::notAcceptable;
    }
    process = instance;
    return argument == kernel::kNoArgument ? kernel::kDone : Result{PrcsimCode::argumentNotNone};
}

Result translateQueueEvent(Instance instance, Argument argument) {
    if (const Result failure = checkInitialised(); failure != kernel::kDone) {
        return failure;
    }
    std::int16_t process = kNoProcess;
    if (const Result failure = processOfQueueEvent(instance, argument, process); failure != kernel::kDone) {
        return failure;
    }
    // Tested before the event is built: a parked process is answered with busy and
    // prcsim_calculateEvent is not called for it.
    if (isParked(stateOf(process).control.resumeReason)) {
        return PrcsimCode::busy;
    }
    DrainEvent event{};
    event.parameter = kNoParameter;
    event.kind = EventKind::queueEvent;
    event.subInstance = static_cast<std::uint16_t>(kNoInstance);
    event.answerModule = kPrcsimModule;
    // The instance is kept as it was received: for an entry from a queue that is the special
    // instance, not the process found in the entry.
    event.answerInstance = instance;
    return prcsim_calculateEvent(process, kernel::argumentOf(&event));
}

// The high half is widened to unsigned 32 bits before the shift, so that its top bit is not
// shifted into the sign of an int. High 0x0001 and low 0x0002 give 0x00010002.
kernel::QueueEntry entryOf(std::uint16_t high, std::uint16_t low) {
    return static_cast<std::int32_t>(std::uint32_t{high} << 16 | low);
}

// The queue entry a timer record describes: a queue event of a process, or
// a plain value.
Result entryOf(const ProcessTimer* timer, kernel::QueueEntry& entry) {
    if (timer == nullptr) {
        return PrcsimCode::addressMissing;
    }
    const auto first = static_cast<std::uint16_t>(timer->firstNumber);
    switch (timer->entryKind) {
    case kQueueEventEntry:
        // The process has to stand in the low half, the one processOfQueueEvent reads back; its
        // range is tested there, not here.
        entry = entryOf(static_cast<std::uint16_t>(kNoInstance), first);
        return kernel::kDone;
    case kPlainEntry:
        entry = entryOf(first, timer->secondNumber);
        return kernel::kDone;
    default:
        return PrcsimCode::badField;
    }
}

// Arms a single-post timer for queue_post with the queue and the entry. A null timer is caught by
// entryOf, which must therefore run before timer->queue is read.
Result setTime(std::uint16_t ticks, const ProcessTimer* timer) {
    kernel::QueueEntry entry = 0;
    if (const Result failure = entryOf(timer, entry); failure != kernel::kDone) {
        return failure;
    }
    // One tick is added, held at the top of the range: 0 gives 1, 10 gives 11, and both 0xFFFE and
    // 0xFFFF give 0xFFFF.
    const std::uint16_t period = ticks == kLongestTimer ? kLongestTimer : static_cast<std::uint16_t>(ticks + 1);
    kernel::AgencyTimerRequest request{period, kernel::TimerKind::singlePost, kernel::queue_post,
                                       static_cast<Instance>(timer->queue), entry};
    return kernel::agency_setTime(0, kernel::argumentOf(&request)) == kernel::kDone ? kernel::kDone
                                                                                     : Result{PrcsimCode::timerRefused};
}

// The key repeats the routine, queue and entry that setTime used, so the record must hold the same
// numbers as when the timer was set.
Result deleteTime(const ProcessTimer* timer) {
    kernel::QueueEntry entry = 0;
    if (const Result failure = entryOf(timer, entry); failure != kernel::kDone) {
        return failure;
    }
    const auto queue = static_cast<Instance>(timer->queue);
    kernel::AgencyTimerKey key{kernel::queue_post, queue, entry};
    const Result removed = kernel::agency_removeTime(0, kernel::argumentOf(&key));
    // Just the two codes that report no such timer lead on to the queue; any other answer, success
    // included, is final.
    if (removed != kernel::AgencyCode::noTimers && removed != kernel::AgencyCode::noSuchTimerToRemove) {
        return removed;
    }
    // The timer has fired: its entry may still wait in the queue.
    const Result deleted = kernel::queue_deleteData(queue, kernel::argumentOf(&entry));
    return kernel::isFailure(deleted) ? deleted : kernel::kDone;
}

// Offers the event to the driven processes in rising order. The answer is that of the last process
// looked at: kHandedBack if control does not drive it, and also if first lies above last and the
// loop never runs.
Result distributeEvent(std::int16_t control, std::int16_t first, std::int16_t last, const DrainEvent* event) {
    if (!isProcess(control) || !isProcess(first) || !isProcess(last)) {
        return PrcsimCode::notAcceptable;
    }
    if (event == nullptr) {
        return PrcsimCode::addressMissing;
    }
    Result answer = kernel::kHandedBack;
    for (std::int16_t process = first; process <= last; ++process) {
        if (descriptorOf(process).settings.controlProcess != control) {
            answer = kernel::kHandedBack;
            continue;
        }
        answer = prcsim_calculateEvent(process, kernel::argumentOf(event));
        // A failure ends the walk, so the processes after this one do not get the event.
        if (kernel::isFailure(answer)) {
            break;
        }
    }
    return answer;
}

// The first process a control process hands its events to: with mode bit 0
// the one its low limit names, else process 0.
Result firstDrivenProcess(const ProcessSettings& settings, std::int16_t& first) {
    first = 0;
    if ((settings.mode & kModeClamp) == 0) {
        return kernel::kDone;
    }
    const double nearest = std::round(settings.lowLimit);
    // A start that the clamp changes is refused rather than moved: 12.4 rounds to 12 and passes,
    // -3 and 300 fail. NaN becomes 0 here, differs from itself in the comparison and fails too, so
    // it never reaches the integer cast.
    const double limited = std::fmin(std::fmax(nearest, 0.0), static_cast<double>(kProcessCount));
    if (limited != nearest) {
        return PrcsimCode::distributionStart;
    }
    // The clamp lets 264 through, one past the last process, so it needs its own test.
    if (limited == kProcessCount) {
        return PrcsimCode::notAcceptable;
    }
    first = static_cast<std::int16_t>(limited);
    return kernel::kDone;
}

Result distributeEventforMeasCtrl(const DrainEvent* event) {
    if (event == nullptr) {
        return PrcsimCode::addressMissing;
    }
    // The distributing process is the one now running, so this works only when called while a
    // process is current.
    const std::int16_t control = globals.currentInstance;
    if (!isProcess(control)) {
        return PrcsimCode::noDistributingProcess;
    }
    std::int16_t first = 0;
    if (const Result failure = firstDrivenProcess(descriptorOf(control).settings, first); failure != kernel::kDone) {
        return failure;
    }
    return prcsim_distributeEvent(control, first, kProcessCount - 1, event);
}

}  // namespace

Result prcsim_translateQueueEvent(Instance instance, Argument argument) {
    return report(translateQueueEvent(instance, argument), named("Prcsim - TranslateQueueEvent"), instance,
                  argument);
}

Result prcsim_setTime(std::uint16_t ticks, const ProcessTimer* timer) {
    // Reported under the current process, as the record need not name one: a plain entry holds two
    // bare numbers.
    return report(setTime(ticks, timer), named("Prcsim - SetTime"), globals.current.process,
                  kernel::argumentOf(timer));
}

Result prcsim_deleteTime(const ProcessTimer* timer) {
    return report(deleteTime(timer), named("Prcsim - DeleteTime"), globals.current.process,
                  kernel::argumentOf(timer));
}

Result prcsim_distributeEvent(std::int16_t control, std::int16_t first, std::int16_t last, const DrainEvent* event) {
    return report(distributeEvent(control, first, last, event), named("Prcsim - DistributeEvent"), control,
                  kernel::argumentOf(event));
}

Result prcsim_distributeEventforMeasCtrl(const DrainEvent* event) {
    return report(distributeEventforMeasCtrl(event), named("Prcsim - DistributeEventforMeasCtrl"),
                  globals.currentInstance, kernel::argumentOf(event));
}

Result prcsim_getCurrentInstNo(std::int16_t* instance) {
    *instance = globals.currentInstance;
    return kernel::kHandedBack;
}

}  // namespace paramdb
