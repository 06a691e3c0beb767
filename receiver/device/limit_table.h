#pragma once
// The receiver object's limit table: for each of the 193 receiver
// parameters its kind, element size, element count and inclusive lower and
// upper limit. It is what makes a value "out of range" on the receiver
// side; it is built once, when the parameter store has completed its
// start-up, and read without a lock from every process afterwards.

#include <cstdint>

#include "paramdb/descriptors/receiver_parameters.h"

namespace receiver {

// The kind a value is checked as, from the store's value type.
enum class LimitKind : std::int8_t {
    i16 = 0,        // value types 3, 9, 11
    u32 = 1,        // value type 12
    i32 = 2,        // value type 0
    text = 3,       // value type 4: no limits
    unchecked = 4,  // any other value type: no limits
};

LimitKind KindOfValueType(std::uint8_t valueType);

// Where a parameter's limits come from.
enum class LimitRule : std::uint8_t {
    constant,          // the row's own limits
    valueTypeRange,    // the whole range of the kind (0..0 for texts)
    ifBandwidthIndex,  // first and last index of the IF bandwidth table
    ifBandwidth,       // narrowest and widest IF bandwidth
    frequencyOffset,   // +- half the widest IF bandwidth
    memoryBandwidth,   // 0 to the widest IF bandwidth
    panoramaSpan,      // narrowest and widest IF panorama span
};

struct LimitRow {
    ReceiverParameter parameter;
    LimitKind kind;
    std::uint16_t elementSize;
    std::uint16_t elementCount;
    std::int64_t lower;
    std::int64_t upper;
    LimitRule rule;
};

struct ParameterDescriptor {
    std::int64_t lower;
    std::int64_t upper;
    LimitKind kind;
    std::uint32_t elementSize;
    std::uint32_t elementCount;
};

// Answers of the range check.
namespace RangeCheck {
inline constexpr std::int32_t accepted = 0;
inline constexpr std::int32_t above = 1;
inline constexpr std::int32_t below = -1;
inline constexpr std::int32_t badIndex = -2;
}  // namespace RangeCheck

}  // namespace receiver
