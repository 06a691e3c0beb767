#pragma once
// Direct reads and writes of the serial memories on module I2C bus port 0
// for the remote control's service commands (the modules' identification
// memories). The bus address word holds the memory type in bits 15..12
// and the bus address (bus << 8 | device address) in bits 11..0. The port
// is locked for the calling process while the transfer runs, so that it
// does not interleave with the module drivers.
//
// Writes change a module's identity and calibration: they are refused
// unless service access is unlocked, and like reads they stay inside the
// memory of the given type.

#include <cstdint>

#include "receiver/device_only/device_base.h"

namespace modules {

inline constexpr std::int32_t kBusPortUnavailable = -1;
inline constexpr std::int32_t kServiceAccessLocked = -2;

// The access layer's result, or kBusPortUnavailable without a bus port 0.
std::int32_t BusRead(const receiver::CDeviceBase& device, std::uint32_t addressWord, std::int32_t offset,
                     std::int32_t count, std::uint8_t* buffer);
// The same, or kServiceAccessLocked, touching nothing, while service access
// is locked.
std::int32_t BusWrite(const receiver::CDeviceBase& device, std::uint32_t addressWord, std::int32_t offset,
                      std::int32_t count, std::uint8_t* buffer);

}  // namespace modules
