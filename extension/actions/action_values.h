#pragma once
// The parameter accesses of the actions: one element read in a named unit
// and representation (with its attribute byte), one element placed, a run
// of elements placed, an update of a range, and the registration of an
// action.

#include <cstdint>
#include <span>

#include "kernel/core/framework_call.h"

namespace extension::actions {

// Units of the Unit module.
inline constexpr std::int16_t kHertz = 10;
inline constexpr std::int16_t kKilohertz = 11;
inline constexpr std::int16_t kDbMicrovolt = 37;
inline constexpr std::int16_t kMicrosecond = 51;

// The display markers of an attribute byte.
inline constexpr std::uint8_t kUpperSpecial = 0x08;
inline constexpr std::uint8_t kLowerSpecial = 0x10;

// The order of every action the Extension registers.
inline constexpr std::uint8_t kActionOrder = 20;

kernel::Result readInt16(std::int16_t parameter, std::uint16_t element, std::int16_t unit, std::int16_t& value,
                         std::uint8_t* attribute = nullptr);
kernel::Result readInt32(std::int16_t parameter, std::int16_t unit, std::int32_t& value,
                         std::uint8_t* attribute = nullptr);
kernel::Result readDouble(std::int16_t parameter, std::int16_t unit, double& value);

// Place only, or Place_update so that the parameter's displays follow; the
// value in the parameter's own unit.
enum class Placing { only, andUpdate };
kernel::Result placeInt16(std::int16_t parameter, std::uint16_t element, std::int16_t value, std::uint8_t attribute,
                          Placing placing);

// The values from element 0 on (PlaceArray), then Update of them.
kernel::Result placeScale(std::int16_t parameter, std::span<const std::int16_t> values, std::int16_t unit);
kernel::Result placeScale(std::int16_t parameter, std::span<const std::int32_t> values, std::int16_t unit);
kernel::Result placeArray(std::int16_t parameter, std::span<const std::int16_t> values, std::int16_t unit);

kernel::Result update(std::int16_t parameter, std::uint16_t first, std::uint16_t count);

kernel::Result addAction(std::int16_t parameter, kernel::Method action, kernel::Instance instance);
kernel::Result deleteAction(std::int16_t parameter, kernel::Method action, kernel::Instance instance);

}  // namespace extension::actions
