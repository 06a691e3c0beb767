#pragma once
// A driver's method table (25 slots without a header) and the index that
// maps the logical driver operations to its slots.

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/core/framework_call.h"

namespace kernel {

inline constexpr std::size_t kDriverSlots = 25;
using DriverTable = std::array<Method, kDriverSlots>;

// Logical driver operations; DriverOperationIndex gives each one's slot.
enum class DriverOperation : std::uint8_t {
    initDriver = 0,
    install = 1,
    remove = 2,
    emulate = 5,
    tick = 8,
    inctl = 9,
    input = 10,
    inempty = 13,
    outctl = 14,
    output = 15,
    outempty = 19,
    test = 21,
};

inline constexpr std::array<std::uint16_t, kDriverSlots> DriverOperationIndex{
    0, 13, 14, 20, 21, 2, 22, 17, 18, 3, 4, 5, 6, 7, 12, 8, 16, 9, 10, 11, 23, 1, 15, 19, 24};

constexpr Method driverSlot(const DriverTable& table, DriverOperation operation) {
    return table[DriverOperationIndex[static_cast<std::size_t>(operation)]];
}

inline Result callDriver(const DriverTable& table, DriverOperation operation, Instance instance,
                         Argument argument) {
    return driverSlot(table, operation)(instance, argument);
}

}  // namespace kernel
