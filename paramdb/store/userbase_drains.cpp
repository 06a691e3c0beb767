// Userbase: calling drains, and the notification of value drains with the
// merging and counting of changes that arrive while a notification is
// outstanding.

#include <algorithm>

#include "paramdb/store/userbase_lock.h"
#include "paramdb/store/userbase_state.h"

namespace paramdb {

namespace userbase_detail {

namespace {

constexpr kernel::CallIdentifier kPrcsimCalculateEvent{76, 11};

Result callProcess(std::int16_t process, const DrainEvent& event) {
    return kernel::callRegistered(kPrcsimCalculateEvent, process, kernel::argumentOf(&event));
}

// Answers an event on behalf of a callback drain that did not answer.
Result autoAnswer(const DrainEvent& event) {
    DrainResult result{event.kind, event.first, event.last, 0, 0, nullptr, nullptr, 0, 0, 0};
    return userbase_sendResult(event.parameter, kernel::argumentOf(&result));
}

// A change that arrives while a notification is outstanding waits for it.
void letChangeWait(ParameterState& s, Range range, std::uint32_t countingDigit) {
    if (s.pendingCount == 0) {
        s.pendingCount = 1;
        s.pending = range;
        return;
    }
    widen(s.pending, range);
    if (countingDigit == 2) {
        ++s.pendingCount;
    }
}

// After a drain answered at once: a change counted or an answer promised
// during the call cannot be notified any more.
Result endSynchronousCall(ParameterState& s, Result answer) {
    s.drainState = kDrainIdle;
    if (s.pendingCount != 0 || s.answerOutstanding != 0) {
        s.pendingCount = 0;
        s.answerOutstanding = 0;
        return UserbaseCode::countedDuringCall;
    }
    return failureOf(answer);
}

bool isAcceptedReply(const ProcessReply& reply) {
    const bool tagKnown = reply.answerTag == AnswerTag::interface || reply.answerTag == AnswerTag::programChange ||
                          reply.answerTag == AnswerTag::followUp;
    return reply.resultFlag == 0 && tagKnown && reply.kind == kReplyDone && reply.result == nullptr;
}

// Notifies the value drain in state `busyState`; answer 6 leaves the
// notification outstanding.
Result notifyNow(std::int16_t p, Range range, std::uint16_t tag, std::uint32_t busyState, Result& answer) {
    ParameterState& s = stateOf(p);
    if (busyState == kDrainInterfaceChange) {
        notifyWaitingTransfers(p);
    }
    s.drainState = busyState;
    s.answerOutstanding = 0;
    answer = callDrain(s.valueDrain, &s.autoAnswer, valueEvent(p, range, tag));
    if (answer == kernel::kAnswerFollows) {
        s.answerOutstanding = 1;
    }
    return answer;
}

// The late answer has come: works off the counted changes, then the held
// interface change, then returns to idle.
Result workOffAfterAnswer(std::int16_t p) {
    ParameterState& s = stateOf(p);
    for (;;) {
        Result answer = kernel::kDone;
        if (s.pendingCount != 0) {
            --s.pendingCount;
            if (notifyNow(p, s.pending, AnswerTag::followUp, kDrainFollowUp, answer) == kernel::kAnswerFollows) {
                return kernel::kDone;
            }
            if (kernel::isFailure(answer)) {
                s.drainState = kDrainIdle;
                return answer;
            }
            continue;
        }
        if (s.interfaceChangeMarker == kInterfaceChangeHeld) {
            s.interfaceChangeMarker = 0;
            if (notifyNow(p, s.interfaceChange, AnswerTag::followUp, kDrainInterfaceChange, answer) ==
                kernel::kAnswerFollows) {
                return kernel::kDone;
            }
            return endSynchronousCall(s, answer);
        }
        s.drainState = kDrainIdle;
        s.answerOutstanding = 0;
        return kernel::kDone;
    }
}

}  // namespace

DrainEvent valueEvent(std::int16_t parameter, Range range, std::uint16_t tag) {
    const ParameterState& s = stateOf(parameter);
    return {parameter,
            range.first,
            range.last,
            descriptorOf(parameter).elementSize,
            0,
            nullptr,
            EventKind::valueChanged,
            s.valueDrain.subInstance,
            userbase_enterAnswer,
            kUserbaseModule,
            parameter,
            tag};
}

Result callDrain(const Drain& drain, std::uint32_t* autoAnswerFlag, const DrainEvent& event) {
    switch (drain.drainClass) {
    case DrainClass::Process:
        return callProcess(drain.instance, event);
    case DrainClass::Callback: {
        if (drain.callback == nullptr) {
            return UserbaseCode::noCallback;
        }
        *autoAnswerFlag = 1;
        const Result answer = drain.callback(drain.instance, &event);
        return *autoAnswerFlag != 0 ? autoAnswer(event) : answer;
    }
    default:
        return UserbaseCode::badDrainClass;
    }
}

Result notifyChange(std::int16_t parameter, Range range, std::uint16_t tag, std::uint32_t busyState,
                    std::uint32_t countingDigit) {
    ParameterState& s = stateOf(parameter);
    if (s.drainState != kDrainIdle) {
        letChangeWait(s, range, countingDigit);
        return kernel::kDone;
    }
    Result answer = kernel::kDone;
    if (notifyNow(parameter, range, tag, busyState, answer) == kernel::kAnswerFollows) {
        return kernel::kDone;
    }
    return endSynchronousCall(s, answer);
}

}  // namespace userbase_detail

using namespace userbase_detail;

Result userbase_enterAnswer(Instance instance, Argument argument) {
    UserbaseHold hold;
    const kernel::OperationName name{kUserbaseSource, "Userbase - EnterAnswer"};
    Result failure = ub.ready == -1 ? kernel::kDone : Result{UserbaseCode::notInitialised};
    if (failure == kernel::kDone && !isParameter(instance)) {
        failure = UserbaseCode::badInstance;
    }
    if (failure == kernel::kDone &&
        (argument == kernel::kNoArgument || !isAcceptedReply(kernel::recordAt<const ProcessReply>(argument)))) {
        failure = UserbaseCode::badReply;
    }
    if (failure == kernel::kDone && !isLoaded(instance)) {
        failure = UserbaseCode::notLoaded;
    }
    if (failure == kernel::kDone && stateOf(instance).answerOutstanding == 0) {
        failure = UserbaseCode::noAnswerOutstanding;
    }
    if (failure == kernel::kDone) {
        failure = workOffAfterAnswer(instance);
    }
    return kernel::report(failure, name, instance, argument);
}

}  // namespace paramdb
