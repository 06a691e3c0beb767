// Parking a process (timed wait, granulation, suspension, sub-process call)
// and calling it again when the reason of the wait has ended.

#include "kernel/core/agency.h"
#include "kernel/core/call_message.h"
#include "kernel/core/memory_blocks.h"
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

constexpr std::uint8_t kReturnFromWaitMethod = 12;
constexpr std::uint8_t kReturnFromGranulateMethod = 13;
constexpr kernel::Instance kWaitMessageQueue = 0;
constexpr kernel::Instance kGranulationQueue = 6;
// This 6 is a pool number for ram_alloc and has no tie to the granulation queue's 6, which goes to
// queue_post; either can change alone.
constexpr kernel::Instance kWaitMessagePool = 6;
constexpr std::uint16_t kLongestWait = 0xFFFF;

// Answer tags of sub-process calls.
constexpr std::uint16_t kSubEventTag = 0;
// The tag comes back in the reply, where answerSubprocess compares it with the kind of the
// caller's event.
constexpr std::uint16_t kSubConditionTag = 1;

kernel::MemoryBlock makeGranulationMessage() {
    kernel::MemoryBlock block = kernel::staticBlock(kPrcsimModule, 0);
    // The call is addressed to the special instance because no process is known yet:
    // returnFromGranulate takes whichever process heads the list when the message arrives.
    kernel::writeCall(block, 0, {kPrcsimModule, kReturnFromGranulateMethod}, kernel::kSpecialInstance);
    return block;
}

// One message serves all granulated processes, so it must not be queued twice at a time;
// granulationMessageQueued keeps track of that.
kernel::MemoryBlock granulationMessage = makeGranulationMessage();

// A timer runs one tick longer than asked, so that a wait lasts at least the
// ticks asked for.
std::uint16_t timerTicks(std::uint16_t ticks) {
    // 10 ticks give a timer of 11 and 0 ticks a timer of 1. The longest wait gets no extra tick,
    // since 0xFFFF + 1 would wrap to 0 in 16 bits.
    return ticks == kLongestWait ? kLongestWait : static_cast<std::uint16_t>(ticks + 1);
}

// ---- Parking ----

Result startWaitTimer(std::uint16_t ticks, kernel::MemoryBlock* staticMessage, std::int16_t process) {
    kernel::MemoryBlock* message = staticMessage;
    // Without a static message a block is taken from the pool and its call is written here. A
    // static message is used as it stands, so it must already hold its call.
    if (message == nullptr) {
        kernel::RamRequest request{kPrcsimModule, process, 0};
        if (kernel::ram_alloc(kWaitMessagePool, kernel::argumentOf(&request)) != kernel::kHandedBack) {
            return PrcsimCode::noWaitMessage;
        }
        message = &kernel::blockOf(request.data);
        // Only the low byte of the process fits this argument (300 would give 44); the full number
        // goes along as the instance.
        kernel::writeCall(*message, static_cast<std::uint8_t>(process & 0xFF),
                          {kPrcsimModule, kReturnFromWaitMethod}, process);
    }
    const std::intptr_t data = kernel::dataAddressOf(*message);
    kernel::AgencyTimerRequest timer{timerTicks(ticks), kernel::TimerKind::singleCall, kernel::queue_post,
                                     kWaitMessageQueue, data};
    if (kernel::agency_setTime(0, kernel::argumentOf(&timer)) != kernel::kDone) {
        // After a refused timer no message will be delivered, so the block is given back here. A
        // static message did not come from the pool and must not be freed.
        if (staticMessage == nullptr) {
            kernel::ram_free(kernel::kWholeModule, data);
        }
        return PrcsimCode::timerRefused;
    }
    return kernel::kDone;
}

Result waitTicks(std::uint16_t ticks) {
    if (const Result failure = checkInitialised(); failure != kernel::kDone) {
        return failure;
    }
    if (const Result failure = checkCurrentMayPark(); failure != kernel::kDone) {
        return failure;
    }
    const ProcessContext& current = globals.current;
    if (const Result failure = startWaitTimer(ticks, current.descriptor->staticWaitMessage, current.process);
        failure != kernel::kDone) {
        return failure;
    }
    // The reason changes only once the timer is accepted; otherwise the process would be parked
    // with nothing to call it again. The body has to pass on the 6 that follows.
    current.state->control.resumeReason = Reason::waiting;
    return kernel::kAnswerFollows;
}

Result postGranulationMessage() {
    kernel::QueueEntry entry = kernel::dataAddressOf(granulationMessage);
    if (kernel::queue_post(kGranulationQueue, kernel::argumentOf(&entry)) != kernel::kDone) {
        return PrcsimCode::granulationQueueRefused;
    }
    // Set only after the queue has taken the message. If it were set on a refusal, granulate would
    // post nothing and the list would wait for a message that does not come.
    globals.granulationMessageQueued = true;
    return kernel::kDone;
}

Result granulate() {
    if (const Result failure = checkInitialised(); failure != kernel::kDone) {
        return failure;
    }
    if (const Result failure = checkCurrentMayPark(); failure != kernel::kDone) {
        return failure;
    }
    const bool listEmpty = globals.granulationHead == kNoProcess;
    // The tail is checked before anything is posted or linked, so this refusal leaves list and
    // queue unchanged.
    if (!listEmpty && !isProcess(globals.granulationTail)) {
        return PrcsimCode::processRange;
    }
    // A single message stands for the whole list. If three processes granulate in turn, the first
    // posts it and the other two are only linked; takeGranulationHead posts it again as long as
    // processes remain.
    if (!globals.granulationMessageQueued) {
        if (const Result failure = postGranulationMessage(); failure != kernel::kDone) {
            return failure;
        }
    }
    const std::int16_t process = globals.current.process;
    if (listEmpty) {
        globals.granulationHead = process;
    } else {
        // The list is linked through nextGranulated and grows at the tail, so processes are called
        // again in the order in which they granulated. The new tail's own link is cleared below to
        // mark the end.
        stateOf(globals.granulationTail).nextGranulated = process;
    }
    globals.granulationTail = process;
    globals.current.state->nextGranulated = kNoProcess;
    globals.current.state->control.resumeReason = Reason::granulated;
    return kernel::kAnswerFollows;
}

Result suspend() {
    if (const Result failure = checkInitialised(); failure != kernel::kDone) {
        return failure;
    }
    if (const Result failure = checkCurrentMayPark(); failure != kernel::kDone) {
        return failure;
    }
    // No timer or message is set up here, so the body runs again only when prcsim_resume names
    // this process.
    globals.current.state->control.resumeReason = Reason::suspended;
    return kernel::kAnswerFollows;
}

// ---- Sub-processes ----

Result checkSubProcessCall(std::int16_t subProcess) {
    if (const Result failure = checkInitialised(); failure != kernel::kDone) {
        return failure;
    }
    // This comes first because the next check reads the current state and indexes the sub-process.
    // A sub-process that is still busy is not caught here but by admitProcess, during the call
    // itself.
    if (!isProcess(globals.current.process) || !isProcess(subProcess)) {
        return PrcsimCode::notAcceptable;
    }
    if (globals.current.state->installed != kInstalled || stateOf(subProcess).installed != kInstalled) {
        return PrcsimCode::notInstalled;
    }
    return checkCurrentMayPark();
}

// The event a sub-process gets: the caller's event, answered to the caller.
DrainEvent subProcessEvent(std::uint16_t answerTag) {
    // The kind is copied unchanged, so prcsim_callSubEvent fails while the caller handles a
    // condition, and prcsim_callSubCondition fails for any other event. The caller's own answer
    // routine stays in its state for the time when it ends itself.
    DrainEvent event = globals.current.state->event;
    event.answerRoutine = prcsim_answerSubprocess;
    event.answerModule = kPrcsimModule;
    event.answerInstance = globals.current.process;
    event.answerTag = answerTag;
    return event;
}

// Runs a sub-process for the current process: `call` answers `atOnce` when
// the sub-process ended at once, 6 when it parked.
template <typename Call>
Result callSubProcess(std::int16_t subProcess, Result atOnce, Call call) {
    ProcessControl& control = globals.current.state->control;
    std::uint8_t& answerToCaller = stateOf(subProcess).answerToCallerProcess;
    // The sub-process may be parked for another caller, with the flag already at 1. The call is
    // then refused as busy, and the old value has to come back so that the earlier caller's event
    // still ends correctly.
    const std::uint8_t previous = answerToCaller;
    answerToCaller = 1;
    const Result answer = call();
    if (answer == atOnce) {
        // The caller's reason stays as it is, so its body simply goes on after the call. A
        // sub-process whose open event was ended by a system error can also arrive here: 0 for an
        // event, 1 with a result of 0 for a condition.
        ++control.subProcessAnswerCount;
        return atOnce;
    }
    if (answer == kernel::kAnswerFollows) {
        // The caller is now parked too, and its body has to pass on the 6. prcsim_answerSubprocess
        // calls it again when the sub-process ends.
        control.resumeReason = Reason::waitingForSubProcess;
        return kernel::kAnswerFollows;
    }
    // Refused before it ran: the sub-process still answers its own caller.
    answerToCaller = previous;
    return PrcsimCode::subProcessDidNotAnswer;
}

Result callSubEvent(std::int16_t subProcess) {
    if (const Result failure = checkSubProcessCall(subProcess); failure != kernel::kDone) {
        return failure;
    }
    DrainEvent event = subProcessEvent(kSubEventTag);
    return callSubProcess(subProcess, kernel::kDone,
                          [&] { return prcsim_calculateEvent(subProcess, kernel::argumentOf(&event)); });
}

Result callSubCondition(std::int16_t subProcess) {
    if (const Result failure = checkSubProcessCall(subProcess); failure != kernel::kDone) {
        return failure;
    }
    ProcessControl& control = globals.current.state->control;
    // Cleared first, so that a result from an earlier sub-process is not taken for this one when
    // the call parks or is refused.
    control.subConditionResult = 0;
    // The request may live on this stack frame because calculateCondition drops its pointer before
    // it returns. If the sub-process parks, the result arrives through answerSubprocess instead.
    ConditionRequest request{0, subProcessEvent(kSubConditionTag)};
    const Result answer = callSubProcess(subProcess, kernel::kHandedBack, [&] {
        return prcsim_calculateCondition(subProcess, kernel::argumentOf(&request));
    });
    if (answer == kernel::kHandedBack) {
        control.subConditionResult = request.result;
    }
    return answer;
}

// ---- Calling a parked process again ----

struct Recall {
    std::uint32_t parkedFor;
    std::uint32_t calledAgainFor;
    // A pointer to the counter's member lets runAgain raise the right count for all four kinds of
    // parking.
    std::uint16_t ProcessControl::*count;
};

// In each of these pairs an odd parked reason leads to the even one after it, here 3 to 4; the
// even one is what lets the body park again.
constexpr Recall kAfterWait{Reason::waiting, Reason::afterWait, &ProcessControl::waitCount};
constexpr Recall kAfterGranulation{Reason::granulated, Reason::afterGranulation, &ProcessControl::granulationCount};
constexpr Recall kAfterResume{Reason::suspended, Reason::afterResume, &ProcessControl::resumeCount};
constexpr Recall kAfterSubProcess{Reason::waitingForSubProcess, Reason::afterSubProcess,
                                  &ProcessControl::subProcessAnswerCount};

Result checkParkedFor(std::int16_t process, const Recall& recall) {
    const ProcessState& state = stateOf(process);
    if (state.installed != kInstalled) {
        return PrcsimCode::notInstalled;
    }
    // The reason must match exactly: a wait message that reaches a suspended process finds 5
    // instead of 3 and gives wrongState.
    return state.control.resumeReason == recall.parkedFor ? kernel::kDone : Result{PrcsimCode::wrongState};
}

// Ends the event of a process that cannot be called again; answers 0, or
// 8611 when that failed.
Result refuseRecall(std::int16_t process, Result code, const kernel::OperationName& name) {
    // The code is reported here because the caller gets only 0 or 8611 and the original reason
    // would be lost.
    report(code, name, process, kernel::kNoArgument);
    return kernel::isFailure(endWithSystemError(process, code)) ? Result{PrcsimCode::systemErrorRefused}
                                                                : kernel::kDone;
}

// Runs the body again and checks that it ended, parked again, or ended
// with a system error.
Result runAgain(std::int16_t process, const Recall& recall) {
    ProcessControl& control = stateOf(process).control;
    // The count goes up before the body runs, so calledAgain still holds if the body parks once
    // more and its reason turns odd again.
    ++(control.*recall.count);
    control.resumeReason = recall.calledAgainFor;
    const BodyOutcome outcome = runBody(process);
    if (outcome.endedBySystemError) {
        return kernel::isFailure(outcome.answer) ? Result{PrcsimCode::systemErrorRefused} : kernel::kDone;
    }
    const std::uint32_t left = control.resumeReason;
    // After a wait the reason starts at 4. A body that calls prcsim_return leaves it idle and one
    // that parks leaves it odd; if it is still 4, the body did neither and the answer does not
    // fit.
    const bool fits = left == Reason::idle ? outcome.answer == kernel::kDone || outcome.answer == kernel::kHandedBack
                                           : isParked(left) && (outcome.answer == kernel::kAnswerFollows ||
                                                                outcome.answer == kernel::kDone);
    return fits ? kernel::kDone : Result{PrcsimCode::answerDoesNotFit};
}

Result recall(std::int16_t process, const Recall& how, const kernel::OperationName& name) {
    // A recall that finds the wrong state does not just fail: it ends the event the process is
    // working on with a system error.
    if (const Result failure = checkParkedFor(process, how); failure != kernel::kDone) {
        return refuseRecall(process, failure, name);
    }
    return runAgain(process, how);
}

Result checkRecallCall(Instance instance, Argument argument) {
    if (const Result failure = checkInitialised(); failure != kernel::kDone) {
        return failure;
    }
    // The instance must name the process itself; -1 is not looked up here as it is for events.
    if (!isProcess(instance)) {
        return PrcsimCode::notAcceptable;
    }
    return argument == kernel::kNoArgument ? kernel::kDone : Result{PrcsimCode::argumentNotNone};
}

Result returnFromWait(Instance instance, Argument argument, const kernel::OperationName& name) {
    if (const Result failure = checkRecallCall(instance, argument); failure != kernel::kDone) {
        return failure;
    }
    globals.currentInstance = instance;
    return recall(instance, kAfterWait, name);
}

Result resume(Instance instance, Argument argument, const kernel::OperationName& name) {
    if (const Result failure = checkRecallCall(instance, argument); failure != kernel::kDone) {
        return failure;
    }
    // Unlike returnFromWait, this does not itself make the resumed process the current instance.
    return recall(instance, kAfterResume, name);
}

// Takes the head off the granulation list; the message goes back into its
// queue while processes remain listed.
Result takeGranulationHead(std::int16_t& head) {
    head = globals.granulationHead;
    if (head == kNoProcess) {
        return PrcsimCode::granulationListEmpty;
    }
    if (!isProcess(head)) {
        return PrcsimCode::processRange;
    }
    ProcessState& state = stateOf(head);
    // The head is unlinked before its body runs, so it can granulate again at once. From 4, 7, 9
    // the head 4 is taken, and if it granulates again the list becomes 7, 9, 4.
    globals.granulationHead = state.nextGranulated;
    state.nextGranulated = kNoProcess;
    if (globals.granulationHead == kNoProcess) {
        globals.granulationTail = kNoProcess;
        return kernel::kDone;
    }
    return postGranulationMessage();
}

Result returnFromGranulate(Instance instance, Argument argument, const kernel::OperationName& name) {
    if (const Result failure = checkInitialised(); failure != kernel::kDone) {
        return failure;
    }
    if (instance != kernel::kSpecialInstance) {
        return PrcsimCode::notSpecialInstance;
    }
    if (argument != kernel::kNoArgument) {
        return PrcsimCode::argumentNotNone;
    }
    // The message has just left the queue. The flag must drop before the head is taken, because
    // posting the message for the remaining processes raises it again.
    globals.granulationMessageQueued = false;
    std::int16_t head = kNoProcess;
    const Result taken = takeGranulationHead(head);
    if (taken == PrcsimCode::granulationQueueRefused) {
        // The head is already off the list when the queue refuses, so no later message would reach
        // it; its event is ended instead. The other failures yield no process that could be ended.
        return refuseRecall(head, taken, name);
    }
    if (taken != kernel::kDone) {
        return taken;
    }
    globals.currentInstance = head;
    return recall(head, kAfterGranulation, name);
}

Result answerSubprocess(Instance instance, Argument argument) {
    if (const Result failure = checkInitialised(); failure != kernel::kDone) {
        return failure;
    }
    if (!isProcess(instance)) {
        return PrcsimCode::notAcceptable;
    }
    if (argument == kernel::kNoArgument) {
        return PrcsimCode::addressMissing;
    }
    if (!isProcess(globals.current.process)) {
        return PrcsimCode::notAcceptable;
    }
    // A mismatch goes back as a failure to the one who answers; unlike in recall, the caller's
    // event is not ended.
    if (const Result failure = checkParkedFor(instance, kAfterSubProcess); failure != kernel::kDone) {
        return failure;
    }
    const ProcessReply& reply = kernel::recordAt<const ProcessReply>(argument);
    ProcessState& caller = stateOf(instance);
    if (caller.event.kind == EventKind::condition) {
        if (reply.answerTag != kSubConditionTag || reply.result == nullptr) {
            return PrcsimCode::badField;
        }
        // The result is copied before the body runs again, since the body reads it from its
        // control and the reply belongs to the answering side.
        caller.control.subConditionResult = *reply.result;
    } else if (reply.answerTag != kSubEventTag) {
        return PrcsimCode::badField;
    }
    // When prcsim_return leads here, the caller's body runs nested inside the sub-process's body,
    // and runBody puts the sub-process's context back afterwards.
    return runAgain(instance, kAfterSubProcess);
}

}  // namespace

Result prcsim_wait(std::uint16_t ticks) {
    return report(waitTicks(ticks), named("Prcsim - Wait"), globals.current.process, ticks);
}

Result prcsim_granulate() {
    return report(granulate(), named("Prcsim - Granulate"), globals.current.process, kernel::kNoArgument);
}

Result prcsim_suspend() {
    return report(suspend(), named("Prcsim - Suspend"), globals.current.process, kernel::kNoArgument);
}

Result prcsim_callSubEvent(std::int16_t subProcess) {
    return report(callSubEvent(subProcess), named("Prcsim - CallSubEvent"), globals.current.process, subProcess);
}

Result prcsim_callSubCondition(std::int16_t subProcess) {
    return report(callSubCondition(subProcess), named("Prcsim - CallSubCondition"), globals.current.process,
                  subProcess);
}

Result prcsim_returnFromWait(Instance instance, Argument argument) {
    // The name is passed down so that refuseRecall reports the original code under the same
    // operation as this wrapper.
    const kernel::OperationName name = named("Prcsim - ReturnFromWait");
    return report(returnFromWait(instance, argument, name), name, instance, argument);
}

Result prcsim_returnFromGranulate(Instance instance, Argument argument) {
    const kernel::OperationName name = named("Prcsim - ReturnFromGranulate");
    return report(returnFromGranulate(instance, argument, name), name, instance, argument);
}

Result prcsim_resume(Instance instance, Argument argument) {
    const kernel::OperationName name = named("Prcsim - Resume");
    return report(resume(instance, argument, name), name, instance, argument);
}

Result prcsim_answerSubprocess(Instance instance, Argument argument) {
    return report(answerSubprocess(instance, argument), named("Prcsim - AnswerSubprocess"), instance, argument);
}

}  // namespace paramdb
