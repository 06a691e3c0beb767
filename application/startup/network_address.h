#pragma once
// Network addresses as the receiver parameters keep them: four elements,
// the first in the top byte of the address.

#include <cstdint>

#include "receiver/device/device.h"

namespace application {

using AddressElementGetter = std::int32_t (receiver::CDevice::*)(std::int16_t) const;

// ((e0 x 256 + e1) x 256 + e2) x 256 + e3 of the parameter's elements.
std::uint32_t NetworkAddress(const receiver::CDevice& device, AddressElementGetter element);

}  // namespace application
