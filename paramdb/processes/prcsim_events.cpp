// Running a process for an event or a condition, ending its event with
// prcsim_return, and ending it with a system error when its body fails.

#include <source_location>

#include "paramdb/processes/prcsim.h"
#include "paramdb/processes/prcsim_engine.h"
#include "paramdb/processes/prcsim_store.h"

namespace paramdb {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;
using kernel::report;

namespace engine {
namespace {

// Lowest body answer that counts as a failure. The regular answers 0, 1 and 6 lie below it, the
// engine's codes such as 8612 above, so a body that passes on 8612 from a refused wait is ended
// with a system error.
constexpr Result kBodyFailure = 1000;
// A condition result with this tag is not handed to an answer routine.
constexpr std::uint8_t kInvalidConditionTag = 0xFF;
constexpr char kSystemErrorLabel[] = "Prcsim";

// A process has been called again during its event when it left its first
// call: it is in a called-again reason, or parked with a count raised.
bool calledAgain(const ProcessControl& control) {
    if (control.resumeReason == Reason::idle) {
        return false;
    }
    // A process that parked in its first call with prcsim_wait has reason 3 and counts of 0, which
    // gives false. After its first recall the reason is 4, or odd again with waitCount at 1, and
    // both give true.
    return !isParked(control.resumeReason) || control.granulationCount != 0 || control.waitCount != 0 ||
           control.resumeCount != 0 || control.subProcessAnswerCount != 0;
}

// Both fields are reset together because admitProcess takes a new event only when busy is 0 and
// the reason is idle. The event itself stays in the state, so answerEndedEvent can still read its
// answer routine afterwards.
void endEvent(ProcessState& state) {
    state.busy = 0;
    state.control.resumeReason = Reason::idle;
}

// Tells whoever waits for an event that ended with a system error; answers
// 1 when a condition result of 0 went into the waiting request.
Result answerEndedEvent(ProcessState& state) {
    const DrainEvent& event = state.event;
    const bool condition = event.kind == EventKind::condition;
    if (!calledAgain(state.control)) {
        if (condition && state.conditionRequest == nullptr) {
            return PrcsimCode::conditionWithoutRequest;
        }
        endEvent(state);
        if (!condition) {
            return kernel::kDone;
        }
        state.conditionRequest->result = 0;
        return kernel::kHandedBack;
    }
    // The process becomes idle before the routine is called, so the routine can already start a
    // new event for it.
    endEvent(state);
    if (event.answerRoutine == nullptr) {
        return kernel::kDone;
    }
    static constexpr std::uint8_t kNoCondition = 0;
    // The reply lives in this stack frame, so the routine has to take what it needs before it
    // returns.
    const ProcessReply reply{condition ? std::uint16_t{1} : std::uint16_t{0}, event.answerTag,
                             kReplyEndedBySystemError, condition ? &kNoCondition : nullptr};
    if (kernel::isFailure(event.answerRoutine(event.answerInstance, kernel::argumentOf(&reply)))) {
        return PrcsimCode::answerRoutineFailed;
    }
    return kernel::kDone;
}

}  // namespace

Result endWithSystemError(std::int16_t process, Result code) {
    ProcessState& state = stateOf(process);
    const kernel::ErrorRecord record{code, 0,       kPrcsimSource, std::source_location::current().line(),
                                     kSystemErrorLabel, process, kernel::kNoArgument};
    if (kernel::isFailure(store::sendSystemError(state.event.parameter, &record))) {
        return PrcsimCode::systemErrorRefused;
    }
    // A sub-process that failed no longer leaves its answer to the calling process. With the flag
    // still at 1, returnAnswer would withhold the answer of a later event from the store.
    state.answerToCallerProcess = 0;
    // busy is 0 when the body called prcsim_return first and failed afterwards: its answer has
    // gone out already, so only the reason is reset and nobody is answered twice.
    if (state.busy == 0) {
        state.control.resumeReason = Reason::idle;
        return kernel::kDone;
    }
    const Result answer = answerEndedEvent(state);
    return kernel::isFailure(answer) ? Result{PrcsimCode::systemErrorRefused} : answer;
}

BodyOutcome runBody(std::int16_t process) {
    // Bodies nest: a body that calls a sub-process runs another body inside its own. The saved
    // context is put back before the answer is judged, so the outer body's library calls act on
    // its own process again.
    const ProcessContext saved = globals.current;
    ProcessState& state = stateOf(process);
    const ProcessDescriptor& descriptor = descriptorOf(process);
    globals.current = {process, &descriptor, &state};
    const Result answer = bodyOf(process)(&state.event, &state.control, &descriptor.settings, &state.scratch);
    globals.current = saved;
    if (answer < kBodyFailure) {
        return {answer, false};
    }
    return {endWithSystemError(process, answer), true};
}

}  // namespace engine

namespace {

using namespace engine;

// Elements 2 to 5 pass for valueChanged, while limitQuery and check set singleElement and pass
// only with first equal to last.
Result checkElementEvent(const DrainEvent& event, bool singleElement) {
    if (event.parameter < 0 || event.elementSize == 0 ||
        (singleElement ? event.first != event.last : event.last < event.first)) {
        return PrcsimCode::notAcceptable;
    }
    return kernel::kDone;
}

// The kind decides which fields an event must carry: a check needs a value, valueChanged and
// limitQuery must come without one, and the other accepted kinds need one fixed parameter. A
// condition lands in the default branch, since it has to come through calculateCondition.
Result checkEventFields(const DrainEvent& event) {
    switch (event.kind) {
    case EventKind::valueChanged:
    case EventKind::limitQuery:
        if (const Result failure = checkElementEvent(event, event.kind == EventKind::limitQuery);
            failure != kernel::kDone) {
            return failure;
        }
        return event.value == nullptr ? kernel::kDone : Result{PrcsimCode::argumentNotNone};
    case EventKind::check:
        if (const Result failure = checkElementEvent(event, true); failure != kernel::kDone) {
            return failure;
        }
        return event.value != nullptr ? kernel::kDone : Result{PrcsimCode::addressMissing};
    case EventKind::startupComplete:
    case EventKind::reset:
    case EventKind::setDefault:
    case EventKind::shutdown:
    case EventKind::error:
        return event.parameter == kSystemEventParameter ? kernel::kDone : Result{PrcsimCode::notAcceptable};
    case EventKind::queueEvent:
        return event.parameter == kNoParameter ? kernel::kDone : Result{PrcsimCode::notAcceptable};
    default:
        return PrcsimCode::badField;
    }
}

bool subInstanceAcceptable(std::uint16_t subInstance) {
    const auto value = static_cast<std::int16_t>(subInstance);
    // 0 to 32767 pass; from 32768 up the signed value is negative and only kNoInstance can pass.
    return value >= 0 || value == kNoInstance;
}

// The start of an event or condition: the instance may be -1 or a process,
// the event must be there.
Result checkCall(Instance instance, Argument argument) {
    if (const Result failure = checkInitialised(); failure != kernel::kDone) {
        return failure;
    }
    if (instance != kernel::kCurrentInstance && !isProcess(instance)) {
        return PrcsimCode::notAcceptable;
    }
    return argument != kernel::kNoArgument ? kernel::kDone : Result{PrcsimCode::addressMissing};
}

// The process named, which must be installed and idle.
Result admitProcess(Instance instance, std::int16_t& process) {
    // processNamedBy also makes a named instance the current one, and that stays so even if the
    // checks below refuse it. For -1 the current instance may turn out not to be a process, hence
    // the range check after the lookup.
    process = processNamedBy(instance);
    if (!isProcess(process)) {
        return PrcsimCode::processRange;
    }
    const ProcessState& state = stateOf(process);
    if (state.installed != kInstalled) {
        return PrcsimCode::notInstalled;
    }
    return state.busy == 0 && state.control.resumeReason == Reason::idle ? kernel::kDone
                                                                         : Result{PrcsimCode::busy};
}

void startEvent(ProcessState& state, const DrainEvent& event, std::uint8_t callMode, ConditionRequest* request) {
    // The event is copied, so a process that parks can still read it after the caller's record has
    // gone, as with the local event in callSubEvent. The request is kept as a pointer and holds
    // only during the call. answerToCallerProcess is left alone, because callSubProcess sets it
    // before the event starts.
    state.event = event;
    state.control.callMode = callMode;
    state.conditionRequest = request;
    state.busy = 1;
    state.control.granulationCount = 0;
    state.control.waitCount = 0;
    state.control.resumeCount = 0;
    state.control.subProcessAnswerCount = 0;
}

// After the first call: a process that ended its event answers `ended`, a
// parked one 6, and busy must say the same.
Result checkFirstCallAnswer(const ProcessState& state, Result answer, Result ended) {
    // A body that answers 0 to an event without having called prcsim_return leaves the reason idle
    // but busy at 1, which gives busyDoesNotFit. One that parks but does not pass on the 6 gives
    // answerDoesNotFit.
    if (state.control.resumeReason == Reason::idle) {
        if (answer != ended) {
            return PrcsimCode::answerDoesNotFit;
        }
        return state.busy == 0 ? ended : Result{PrcsimCode::busyDoesNotFit};
    }
    if (answer != kernel::kAnswerFollows) {
        return PrcsimCode::answerDoesNotFit;
    }
    return state.busy != 0 ? kernel::kAnswerFollows : Result{PrcsimCode::busyDoesNotFit};
}

Result calculateEvent(Instance instance, Argument argument) {
    if (const Result failure = checkCall(instance, argument); failure != kernel::kDone) {
        return failure;
    }
    const DrainEvent& event = kernel::recordAt<const DrainEvent>(argument);
    // The fields are checked before admitProcess, so a malformed event changes neither the current
    // instance nor the state of a process.
    if (const Result failure = checkEventFields(event); failure != kernel::kDone) {
        return failure;
    }
    if (!subInstanceAcceptable(event.subInstance)) {
        return PrcsimCode::badField;
    }
    std::int16_t process = kNoProcess;
    if (const Result failure = admitProcess(instance, process); failure != kernel::kDone) {
        return failure;
    }
    ProcessState& state = stateOf(process);
    startEvent(state, event, kHandlesEvent, nullptr);
    const BodyOutcome outcome = runBody(process);
    if (outcome.endedBySystemError) {
        return outcome.answer;
    }
    return checkFirstCallAnswer(state, outcome.answer, kernel::kDone);
}

Result calculateCondition(Instance instance, Argument argument) {
    if (const Result failure = checkCall(instance, argument); failure != kernel::kDone) {
        return failure;
    }
    ConditionRequest& request = kernel::recordAt<ConditionRequest>(argument);
    if (request.event.kind != EventKind::condition || !subInstanceAcceptable(request.event.subInstance)) {
        return PrcsimCode::badField;
    }
    if (request.event.parameter != kNoParameter) {
        return PrcsimCode::notAcceptable;
    }
    std::int16_t process = kNoProcess;
    if (const Result failure = admitProcess(instance, process); failure != kernel::kDone) {
        // Only the refusal of a busy process writes a result of 0; the other refusals leave the
        // caller's field as it was.
        if (failure == PrcsimCode::busy) {
            request.result = 0;
        }
        return failure;
    }
    ProcessState& state = stateOf(process);
    startEvent(state, request.event, kAnswersCondition, &request);
    const BodyOutcome outcome = runBody(process);
    // The request belongs to the caller and may be gone once this call returns. If the process
    // parked, its result goes to the answer routine through endLater instead.
    state.conditionRequest = nullptr;
    if (outcome.endedBySystemError) {
        return outcome.answer;
    }
    return checkFirstCallAnswer(state, outcome.answer, kernel::kHandedBack);
}

// Answers the store by the kind of the event.
Result answerStore(const DrainEvent& event, const ProcessAnswer& answer) {
    DrainResult result{event.kind, event.first,    event.last,       0,
                       0,          nullptr,        nullptr,          answer.status[0],
                       answer.status[1], answer.status[2]};
    switch (event.kind) {
    case EventKind::condition:
    case EventKind::queueEvent:
        return kernel::kDone;
    case EventKind::valueChanged:
    case EventKind::startupComplete:
    case EventKind::reset:
    case EventKind::setDefault:
    case EventKind::shutdown:
    case EventKind::error:
        break;
    case EventKind::limitQuery:
        if (answer.firstData == nullptr || answer.secondData == nullptr) {
            return PrcsimCode::badField;
        }
        // A limit query goes on into the check case for its flag, size and first data; secondData
        // is its own addition and stays null for a check.
        result.secondData = answer.secondData;
        [[fallthrough]];
    case EventKind::check:
        if (answer.firstData == nullptr) {
            return PrcsimCode::badField;
        }
        result.flag = answer.flag;
        result.dataSize = answer.dataSize;
        result.firstData = answer.firstData;
        break;
    default:
        return PrcsimCode::badField;
    }
    return store::sendResult(event.parameter, &result);
}

// The end of an event that never parked: the caller gets the answer as the
// result of its call.
Result endAtOnce(ProcessState& state, const ProcessAnswer& answer) {
    const bool condition = state.event.kind == EventKind::condition;
    // A condition result must be present exactly when the event is a condition. busy is cleared
    // only after the checks, so a refused answer leaves the event open; the reason is idle
    // already.
    if (answer.conditionResult == nullptr) {
        if (condition) {
            return PrcsimCode::badField;
        }
        state.busy = 0;
        return kernel::kDone;
    }
    if (!condition) {
        return PrcsimCode::badField;
    }
    if (answer.conditionResult->tag != kConditionResultTag) {
        return PrcsimCode::badConditionTag;
    }
    if (state.conditionRequest == nullptr) {
        return PrcsimCode::conditionWithoutRequest;
    }
    state.conditionRequest->result = answer.conditionResult->result;
    state.busy = 0;
    return kernel::kHandedBack;
}

// The end of an event whose caller was told that the answer follows: the
// event's answer routine gets it.
Result endLater(ProcessState& state, const ProcessAnswer& answer) {
    const DrainEvent& event = state.event;
    const bool condition = event.kind == EventKind::condition;
    if (event.answerRoutine == nullptr) {
        if (answer.conditionResult != nullptr) {
            return PrcsimCode::conditionNobodyReceives;
        }
        state.busy = 0;
        state.control.resumeReason = Reason::idle;
        return kernel::kDone;
    }
    ProcessReply reply{0, event.answerTag, kReplyDone, nullptr};
    if (condition != (answer.conditionResult != nullptr)) {
        return PrcsimCode::badField;
    }
    if (condition) {
        // Every tag but 0xFF passes here, whereas endAtOnce accepts only kConditionResultTag.
        if (answer.conditionResult->tag == kInvalidConditionTag) {
            return PrcsimCode::badConditionTag;
        }
        reply.resultFlag = 1;
        reply.result = &answer.conditionResult->result;
    }
    // The process is made idle first because the routine may run other bodies before it returns:
    // prcsim_answerSubprocess runs the calling process again, and that one may call this process
    // once more.
    state.busy = 0;
    state.control.resumeReason = Reason::idle;
    if (kernel::isFailure(event.answerRoutine(event.answerInstance, kernel::argumentOf(&reply)))) {
        return PrcsimCode::answerRoutineFailed;
    }
    return kernel::kDone;
}

Result returnAnswer(const ProcessAnswer* answer) {
    if (const Result failure = checkInitialised(); failure != kernel::kDone) {
        return failure;
    }
    if (!isProcess(globals.current.process)) {
        return PrcsimCode::notAcceptable;
    }
    if (answer == nullptr) {
        return PrcsimCode::addressMissing;
    }
    ProcessState& state = *globals.current.state;
    if (state.installed != kInstalled) {
        return PrcsimCode::notInstalled;
    }
    if (state.busy == 0) {
        return PrcsimCode::notAcceptable;
    }
    // A sub-process leaves the answer for the store to the process that called it. The flag covers
    // one event and is used up here; the sub-process still ends through endAtOnce or endLater,
    // which is how its caller learns of the end.
    if (state.answerToCallerProcess != 0) {
        state.answerToCallerProcess = 0;
    } else if (const Result failure = answerStore(state.event, *answer); kernel::isFailure(failure)) {
        return failure;
    }
    return state.control.resumeReason == Reason::idle ? endAtOnce(state, *answer) : endLater(state, *answer);
}

}  // namespace

Result prcsim_calculateEvent(Instance instance, Argument argument) {
    return report(calculateEvent(instance, argument), named("Prcsim - CalculateEvent"), instance, argument);
}

Result prcsim_calculateCondition(Instance instance, Argument argument) {
    return report(calculateCondition(instance, argument), named("Prcsim - CalculateCondition"), instance,
                  argument);
}

Result prcsim_return(const ProcessAnswer* answer) {
    // The answer routine may run other bodies inside returnAnswer, but runBody restores the
    // context each time, so the process named here is the same whichever argument is evaluated
    // first.
    return report(returnAnswer(answer), named("Prcsim - Return"), globals.current.process,
                  kernel::argumentOf(answer));
}

}  // namespace paramdb
