#pragma once
// The messages of the receiver object's group, 0xE0000 to 0xE0008, and
// their common base class.

#include <array>
#include <cstdint>
#include <optional>

#include "receiver/runtime/generic_message.h"

namespace receiver {

inline constexpr ose::SIGSELECT SIG_DEVICE_TIMER = 0xE0000;
inline constexpr ose::SIGSELECT SIG_APPLY_REQUEST = 0xE0001;
inline constexpr ose::SIGSELECT SIG_PARAM_REQUEST = 0xE0002;
inline constexpr ose::SIGSELECT SIG_REMOVE_SESSION = 0xE0003;
inline constexpr ose::SIGSELECT SIG_ADD_SESSION = 0xE0004;
inline constexpr ose::SIGSELECT SIG_DEVICE_TICK = 0xE0005;
inline constexpr ose::SIGSELECT SIG_SUPPRESS_TABLE = 0xE0006;
inline constexpr ose::SIGSELECT SIG_TRACE_DESTINATIONS = 0xE0007;
inline constexpr ose::SIGSELECT SIG_SHOW_PENDING = 0xE0008;

// The receiver side's code for an attribute byte of the parameter store:
// 0 -> 0, 1 -> 1, 8 -> 3 (infinite dwell or count), 16 -> 4 (the
// parameter's marker); none for any other byte.
constexpr std::optional<std::int16_t> AttributeCodeOf(std::uint8_t attribute) {
    switch (attribute) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 8:
            return 3;
        case 16:
            return 4;
        default:
            return std::nullopt;
    }
}

// The base of the receiver object's request messages.
struct CDeviceRequest : CGenericMessage {
    using CGenericMessage::CGenericMessage;
};

// SIG_PARAM_REQUEST: a getter in another process asks the receiver
// object's process to read the store into its own variable.
struct CGetValueRequest : CDeviceRequest {
    CGetValueRequest(std::uint32_t parameterNumber, void* resultAddress, std::uint32_t resultBytes,
                     std::int16_t firstElement, std::int16_t elementCount, std::int16_t* attributeCodeAddress)
        : CDeviceRequest(SIG_PARAM_REQUEST),
          parameter(parameterNumber),
          result(resultAddress),
          size(resultBytes),
          first(firstElement),
          count(elementCount),
          attributeCode(attributeCodeAddress) {}

    std::uint32_t parameter;
    void* result;
    std::uint32_t size;  // the low 16 bits are used
    std::int16_t first;
    std::int16_t count;
    std::int16_t* attributeCode;  // null: the caller wants none
};

// SIG_SHOW_PENDING: a remote session answers its client after settings of
// its own; the panel is to show them first.
struct CShowPendingRequest : CDeviceRequest {
    CShowPendingRequest() : CDeviceRequest(SIG_SHOW_PENDING) {}
};

// SIG_ADD_SESSION: a new remote connection to be made a session.
struct CAddSessionRequest : CDeviceRequest {
    CAddSessionRequest(std::uint32_t sessionKind, const std::array<std::uint32_t, 6>& sessionArguments)
        : CDeviceRequest(SIG_ADD_SESSION), kind(sessionKind), arguments(sessionArguments) {}

    std::uint32_t kind;
    std::array<std::uint32_t, 6> arguments;
    std::int32_t result = -1;  // the new session's slot, written by the receiver object
};

// SIG_REMOVE_SESSION: a session whose connection has ended.
struct CRemoveSessionRequest : CDeviceRequest {
    explicit CRemoveSessionRequest(std::uint32_t sessionSlot) : CDeviceRequest(SIG_REMOVE_SESSION), slot(sessionSlot) {}

    std::uint32_t slot;
};

}  // namespace receiver
