#pragma once
// What the parameter store hands to a drain, and how a drain answers.
//
// A DrainEvent tells a drain of a changed value, asks it for the limits of
// an element or to check a proposed value, or tells it of a system event.
// A drain answers within the call through userbase_sendResult with a
// DrainResult, or, for value changes and system events, later by calling the
// event's answer routine with a ProcessReply.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "paramdb/descriptors/parameter_descriptor.h"

namespace paramdb {

inline constexpr std::uint8_t kUserbaseModule = 66;
inline constexpr std::int16_t kSystemEventParameter = -2;
inline constexpr std::int16_t kNoParameter = -6;

namespace EventKind {
inline constexpr std::uint8_t condition = 0;
inline constexpr std::uint8_t valueChanged = 1;
inline constexpr std::uint8_t limitQuery = 2;
inline constexpr std::uint8_t check = 3;
inline constexpr std::uint8_t startupComplete = 5;
inline constexpr std::uint8_t reset = 6;
inline constexpr std::uint8_t setDefault = 7;
inline constexpr std::uint8_t shutdown = 8;
inline constexpr std::uint8_t error = 9;
inline constexpr std::uint8_t queueEvent = 10;
}  // namespace EventKind

constexpr bool isSystemEventKind(std::uint8_t kind) {
    return kind >= EventKind::startupComplete && kind <= EventKind::error;
}

// The path that raised an event, handed back with its late answer.
namespace AnswerTag {
inline constexpr std::uint16_t programChange = 8;
inline constexpr std::uint16_t interface = 14;  // an interface change, a request or a system event
inline constexpr std::uint16_t followUp = 26;
inline constexpr std::uint16_t shutdown = 13;
inline constexpr std::uint16_t shutdownKeepLoop = 12;
inline constexpr std::uint16_t shutdownKeepLoopSpare = 34;
}  // namespace AnswerTag

struct DrainEvent {
    std::int16_t parameter;  // kSystemEventParameter for system events
    std::uint16_t first;
    std::uint16_t last;
    std::uint16_t elementSize;  // 0 in system events
    std::uint8_t proposedAttribute;  // check events only
    // The proposed element of a check event, in host byte order and not
    // necessarily aligned for its type; nullptr for other kinds.
    const std::uint8_t* value;
    std::uint8_t kind;
    std::uint16_t subInstance;
    // Takes the late answer; nullptr when the answer comes through
    // userbase_sendResult within the call.
    kernel::Method answerRoutine;
    std::uint8_t answerModule;
    std::int16_t answerInstance;
    std::uint16_t answerTag;
};

// A drain's answer to an event, through userbase_sendResult.
struct DrainResult {
    std::uint8_t kind;  // of the event answered
    std::uint16_t first;
    std::uint16_t last;
    std::uint8_t flag;  // handed to the interface in place of the attribute byte
    std::uint16_t dataSize;
    const std::uint8_t* firstData;   // limit: the low value; check: the value; nullptr none
    const std::uint8_t* secondData;  // limit: the high value; nullptr none
    std::uint16_t resultClass;       // 0 to 6
    std::uint16_t resultCode;
    std::uint16_t reserved;  // must be 0
};

// The late answer of a drain, handed to the event's answer routine.
struct ProcessReply {
    std::uint16_t resultFlag;  // 1 when a condition result is delivered
    std::uint16_t answerTag;   // from the event
    std::uint8_t kind;         // kReplyDone, or kReplyEndedBySystemError
    const std::uint8_t* result;  // the condition result, nullptr none
};
inline constexpr std::uint8_t kReplyDone = 10;
inline constexpr std::uint8_t kReplyEndedBySystemError = 14;

}  // namespace paramdb
