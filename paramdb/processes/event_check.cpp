// The check a process body makes on an event it has received.

#include "paramdb/processes/event_check.h"

#include "paramdb/store/userbase.h"
#include "paramdb/descriptors/value_types.h"

namespace paramdb {

namespace {

// A process on its first call for an event has not been called again yet.
std::int16_t checkFreshCounters(const ProcessControl& c) {
    // A process called again after a wait or a sub-process answer carries counts rightly, so they
    // are tested only while resumeReason is 0. Reason 0 with a waitCount of 1, for example,
    // answers kErrorWaitCount.
    if (c.resumeReason != 0) {
        return 0;
    }
    if (c.granulationCount != 0) {
        return kErrorGranulationCount;
    }
    if (c.waitCount != 0) {
        return kErrorWaitCount;
    }
    if (c.resumeCount != 0) {
        return kErrorResumeCount;
    }
    return c.subProcessAnswerCount != 0 ? kErrorSubProcessAnswerCount : std::int16_t{0};
}

std::int16_t checkAgainstParameter(const DrainEvent& e, const std::uint32_t* acceptedMask) {
    ParameterReference reference{};
    if (kernel::isFailure(userbase_getReference(e.parameter, kernel::argumentOf(&reference)))) {
        return kErrorReferenceRefused;
    }
    // The type passes when its single mask bit is among the accepted ones: Int16 (0x008) passes
    // kMaskNumeric (0x27D), Boolean (0x002) does not. Without a mask the type is not restricted
    // here.
    if (acceptedMask != nullptr) {
        std::uint32_t bit = 0;
        if (const std::int16_t failure = valuetype_mask(reference.valueType, &bit); failure != 0) {
            return failure;
        }
        if ((bit & *acceptedMask) == 0) {
            return kErrorTypeNotAccepted;
        }
    }
    std::uint16_t typeSize = 0;
    // This also refuses, without a mask given, a type that has no element size, such as Unsized6.
    if (const std::int16_t failure = valuetype_size(&typeSize, reference.valueType); failure != 0) {
        return failure;
    }
    // Either end may equal elementCount: with 8 elements, 8 to 8 passes and 8 to 9 fails.
    if (e.first > reference.elementCount || e.last > reference.elementCount || e.first > e.last) {
        return kErrorEventRange;
    }
    // For these two types valuetype_size gives 1 while the real size stands in the descriptor, so
    // a text of 20 bytes is compared with reference.elementSize only. An Int32 event must match
    // both the reference and the 4 of the type table.
    const bool sizedByDescriptor = reference.valueType == codeOf(ValueType::Text) ||
                                   reference.valueType == codeOf(ValueType::ByteString);
    if (e.elementSize != reference.elementSize || (!sizedByDescriptor && e.elementSize != typeSize)) {
        return kErrorEventElementSize;
    }
    return e.kind == EventKind::check && e.value == nullptr ? kErrorCheckWithoutValue : std::int16_t{0};
}

}  // namespace

std::int16_t valuetype_checkEvent(const DrainEvent* event, const ProcessControl* control,
                                  const std::uint8_t* expectedKind, const std::uint32_t* expectedReason,
                                  const std::uint32_t* acceptedMask) {
    const DrainEvent& e = *event;
    const ProcessControl& c = *control;
    if (expectedKind != nullptr && e.kind != *expectedKind) {
        return kErrorUnexpectedKind;
    }
    if (expectedReason != nullptr && c.resumeReason != *expectedReason) {
        return kErrorUnexpectedReason;
    }
    // Both sides must agree: a condition event needs call mode kAnswersCondition, and that mode
    // admits no other kind.
    if ((e.kind == EventKind::condition) != (c.callMode == kAnswersCondition)) {
        return kErrorCallModeMixed;
    }
    if (const std::int16_t failure = checkFreshCounters(c); failure != 0) {
        return failure;
    }
    // No parameter stands behind a system event, so there is no type to look up and an accepted
    // mask is itself an error. The same holds for kNoParameter below.
    if (e.parameter == kSystemEventParameter) {
        if (!isSystemEventKind(e.kind)) {
            return kErrorKindForParameter;
        }
        return acceptedMask != nullptr ? kErrorMaskWithoutValue : std::int16_t{0};
    }
    if (e.parameter == kNoParameter) {
        if (e.kind != EventKind::condition && e.kind != EventKind::queueEvent) {
            return kErrorKindForParameter;
        }
        return acceptedMask != nullptr ? kErrorMaskWithoutValue : std::int16_t{0};
    }
    return checkAgainstParameter(e, acceptedMask);
}

}  // namespace paramdb
