// Executing one element of a stored sequence: the flags that decide whether
// it runs, the call of another module, and Code's own elements Start, Call,
// Nop and WaitTime. The control elements are in sequence_control.cpp.

#include <cstring>

#include "kernel/core/agency.h"
#include "kernel/core/queues.h"
#include "kernel/sequences/sequence_runtime.h"
#include "kernel/sequences/stored_answer_address.h"
#include "kernel/core/translator.h"
#include "platform/byteorder/byte_order.h"

namespace kernel::sequence {
namespace {

constexpr const char* kSource = "CODE";
constexpr OperationName kCallElementName{kSource, "Code - CallElement"};
constexpr OperationName kStartName{kSource, "Code - Start"};
constexpr OperationName kCallName{kSource, "Code - Call"};
constexpr OperationName kNopName{kSource, "Code - Nop"};
constexpr OperationName kWaitTimeName{kSource, "Code - WaitTime"};

constexpr Instance kTimerAnswerQueue = 0;
constexpr std::uint8_t kFirstControlElement = SequenceElementMethod::TestResult;
constexpr std::uint8_t kLastControlElement = SequenceElementMethod::SwitchEnd;

Argument argumentsOf(const ElementView& element) {
    return element.arguments == nullptr ? kNoArgument : argumentOf(element.arguments);
}

Result callModule(const ElementView& element) {
    Argument argument = kNoArgument;
    if (element.argumentBytes != 0) {
        // Nothing of an earlier call stays behind the stored bytes: a method
        // that reads a longer record finds zeros there, an answer address
        // that answers nobody, never a stale one.
        std::memset(callBuffer(), 0, kCallBufferBytes);
        std::memcpy(callBuffer(), element.arguments, element.argumentBytes);
        argument = argumentOf(callBuffer());
    }
    SubroutineCall call{element.callIdentifier, element.instance, argument};
    return translator_callSubroutine(kCurrentInstance, argumentOf(&call));
}

// Starts the element's instance in a frame of its own, answered at the
// element's stored AnswerAddress.
Result startElement(const ElementView& element) {
    if (element.argumentBytes < kStoredAnswerAddressBytes) {
        return report(CodeCode::noArgument, kStartName, element.instance, argumentsOf(element));
    }
    return startSequence(element.instance, decodeAnswerAddress(element.arguments));
}

// Runs the element's instance as a subroutine on the same frame.
Result callElementLevel(const StackEntry& entry, const ElementView& element) {
    Result result = kDone;
    const Instance instance = resolveInstance(element.instance);
    if (element.arguments != nullptr) {
        result = CodeCode::argumentNotNone;
    } else if (instance == kWholeModule) {
        result = CodeCode::wholeModuleRefused;
    } else if (!isInstance(instance)) {
        result = CodeCode::instanceOutOfRange;
    } else if (instanceState(instance).installed != kInstanceInstalled) {
        result = CodeCode::notInstalled;
    } else {
        result = pushCallLevel(entry, instance);
    }
    return report(result, kCallName, element.instance, argumentsOf(element));
}

Result nopElement(const ElementView& element) {
    Result result = kDone;
    if (element.instance != kWholeModule) {
        result = CodeCode::instanceNotWhole;
    } else if (element.arguments != nullptr) {
        result = CodeCode::argumentNotNone;
    }
    return report(result, kNopName, element.instance, argumentsOf(element));
}

// Waits the stored number of timer ticks: a single Agency timer posts the
// frame's Code - GetAnswer message to queue 0, which continues the sequence.
Result waitTimeElement(StackEntry& entry, const ElementView& element) {
    Result result = kDone;
    if (element.instance != kWholeModule) {
        result = CodeCode::instanceNotWhole;
    } else if (element.argumentBytes < sizeof(std::uint16_t)) {
        result = CodeCode::noArgument;
    } else if (const std::uint16_t duration = byteorder::load_be16(element.arguments); duration != 0) {
        AgencyTimerRequest timer{duration, TimerKind::singleCall, queue_post, kTimerAnswerQueue,
                                 writeWaitMessage(frameOf(entry), entry.instance)};
        result = agency_setTime(0, argumentOf(&timer)) == kDone ? kAnswerFollows : Result{CodeCode::timerFailed};
    }
    return report(result, kWaitTimeName, element.instance, argumentsOf(element));
}

Result runBuiltIn(StackEntry& entry, const ElementView& element) {
    const std::uint8_t method = element.callIdentifier.method;
    if (method >= kFirstControlElement && method <= kLastControlElement) {
        return runControlElement(entry, element);
    }
    switch (method) {
    case SequenceElementMethod::Start:
        return startElement(element);
    case SequenceElementMethod::Call:
        return callElementLevel(entry, element);
    case SequenceElementMethod::Nop:
        return nopElement(element);
    case SequenceElementMethod::WaitTime:
        return waitTimeElement(entry, element);
    default:
        return CodeCode::refusedMethod;
    }
}

// Answers true when the element's flags make it wait for a condition that
// does not hold; `failure` receives 4440 when the condition is undefined.
bool isSkipped(const StackEntry& entry, std::uint16_t flags, Result& failure) {
    if ((flags & (SEQ_IF_TRUE | SEQ_IF_FALSE)) == 0) {
        return false;
    }
    if (entry.condition == kUndefined) {
        failure = CodeCode::conditionUndefined;
        return false;
    }
    const bool wantsTrue = (flags & SEQ_IF_TRUE) != 0;
    return (entry.condition == kTrue) != wantsTrue;
}

}  // namespace

ElementView elementAt(const std::uint8_t* element) {
    const std::uint16_t length = byteorder::load_be16(element);
    const auto argumentBytes = static_cast<std::uint16_t>(length - kElementHeader);
    return ElementView{CallIdentifier{element[3], element[4]},
                       static_cast<Instance>(byteorder::load_be16(element + 5)),
                       argumentBytes != 0 ? element + 7 : nullptr,
                       argumentBytes,
                       byteorder::load_be16(element + 2 + length),
                       element + length + kElementOverhead};
}

Result callElement(StackEntry& entry) {
    const ElementView element = elementAt(entry.current);
    Result result = kDone;
    if (isSkipped(entry, element.flags, result)) {
        return kHandedBack;
    }
    if (result == kDone) {
        result = element.callIdentifier.module == kCodeModule ? runBuiltIn(entry, element) : callModule(element);
        entry.result = result;
        if ((element.flags & SEQ_RETURN) != 0) {
            StackEntry& top = *frameOf(entry).last;
            top.nextElement = sequenceEnd(top);
        }
    }
    if (result == kAnswerFollows) {
        if (entry.state->waitingEntry != kNoEntry) {
            result = CodeCode::alreadyWaiting;
        } else {
            entry.state->waitingEntry = indexOf(entry);
            return kAnswerFollows;
        }
    }
    if (isFailure(result)) {
        return report(result, kCallElementName, entry.instance, argumentOf(&entry));
    }
    if ((element.flags & SEQ_YIELD) != 0) {
        // A yield that cannot queue its continuation does not happen.
        const Result posted = postEnterFromGran();
        if (posted == kDone) {
            return kYielded;
        }
        report(posted, kCallElementName, entry.instance, argumentOf(&entry));
    }
    return kHandedBack;
}

}  // namespace kernel::sequence
