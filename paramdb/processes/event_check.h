#pragma once
// The check a parameter process body makes on an event it has received:
// that the event is of the kind and arrives at the point of the process's
// work the body expects, and that it fits the parameter it names (type,
// element range, element size). Also the part of a process's state that
// the engine hands the body on every call.

#include <cstdint>

#include "paramdb/store/drain_event.h"

namespace paramdb {

// Call modes of ProcessControl.
inline constexpr std::uint8_t kAnswersCondition = 7;
inline constexpr std::uint8_t kHandlesEvent = 255;

struct ProcessControl {
    std::uint8_t callMode;
    // 0 first call for an event; 2, 4, 6, 8 called again after a
    // granulation, a timed wait, a resume, a sub-process answer; 1, 3, 5, 7
    // while parked for those reasons.
    std::uint32_t resumeReason;
    std::uint16_t granulationCount;
    std::uint16_t waitCount;
    std::uint16_t resumeCount;
    std::uint16_t subProcessAnswerCount;
    std::uint8_t subConditionResult;
};

inline constexpr std::int16_t kErrorReferenceRefused = 26606;
inline constexpr std::int16_t kErrorTypeNotAccepted = 26610;
inline constexpr std::int16_t kErrorEventRange = 26615;
inline constexpr std::int16_t kErrorEventElementSize = 26616;
inline constexpr std::int16_t kErrorCheckWithoutValue = 26617;
inline constexpr std::int16_t kErrorKindForParameter = 26618;
inline constexpr std::int16_t kErrorUnexpectedReason = 26619;
inline constexpr std::int16_t kErrorCallModeMixed = 26620;
inline constexpr std::int16_t kErrorMaskWithoutValue = 26621;
inline constexpr std::int16_t kErrorSubProcessAnswerCount = 26995;
inline constexpr std::int16_t kErrorUnexpectedKind = 26996;
inline constexpr std::int16_t kErrorResumeCount = 26996;
inline constexpr std::int16_t kErrorGranulationCount = 26997;
inline constexpr std::int16_t kErrorWaitCount = 26998;

// Validates an event against the body's expectations: the expected kind,
// the expected resume reason and the accepted type mask are each tested
// only when given (nullptr: not tested). Answers 0 or the code of the first
// failing test; reports nothing.
std::int16_t valuetype_checkEvent(const DrainEvent* event, const ProcessControl* control,
                                  const std::uint8_t* expectedKind, const std::uint32_t* expectedReason,
                                  const std::uint32_t* acceptedMask);

}  // namespace paramdb
