#pragma once
// The value that the pop-up editor hands over when its entry ends: what was
// typed, in which unit, for which parameter element, and the limits the
// Parameter module gave for it. The pop-up stop fills it and asks for the
// limits; extension_correctForLimits takes it from there.

#include <array>
#include <cstdint>

#include "kernel/core/framework_call.h"
#include "paramdb/protection/protection_orders.h"

namespace extension {

// Bits of the grouping flag word read here.
namespace GroupingFlag {
inline constexpr std::uint16_t lowerIsSpecial = 0x04;
inline constexpr std::uint16_t upperIsSpecial = 0x08;
}  // namespace GroupingFlag

// Bits of a value's attribute byte.
namespace ValueAttribute {
inline constexpr std::uint8_t upperSpecial = 0x08;
inline constexpr std::uint8_t lowerSpecial = 0x10;
}  // namespace ValueAttribute

namespace TargetType {
inline constexpr std::uint8_t int32 = 0;
inline constexpr std::uint8_t real = 1;
inline constexpr std::uint8_t fixedPoint = 2;
inline constexpr std::uint8_t int16 = 3;
}  // namespace TargetType

struct PopupValueRecord {
    std::uint8_t targetType;
    std::int16_t targetUnit;
    std::int16_t entryUnit;
    std::uint8_t attribute;
    std::uint16_t element;
    const void* value;
    std::uint16_t valueSize;
    // Asked in doubles: the lower limit, then the upper one.
    paramdb::ParameterLimitOrder limitRequest;
    double entered;
    alignas(8) std::array<std::uint8_t, 8> result;
    std::uint16_t groupingFlags;
    bool decimalPointMark;  // the entry was the decimal point alone: take the upper limit
    // Lives while the check of the corrected value is outstanding.
    paramdb::ParameterCheckOrder checkRequest;
};

PopupValueRecord& popupValueRecord();

// Answer routines, instance the target parameter. The pop-up stop names the
// first in its Limit request and calls it itself with kernel::kEmptyLink
// when the limits were given at once.
kernel::Result extension_correctForLimits(kernel::Instance instance, kernel::Argument argument);
kernel::Result extension_correctForLimitsAnswer(kernel::Instance instance, kernel::Argument argument);

}  // namespace extension
