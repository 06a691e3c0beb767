#pragma once
// The test points of the published module registry as the receiver
// side's diagnostic listings read them.

#include <cstdint>

#include "receiver/device_only/test_point_list.h"

namespace modules {

// The test point on `channel` of the fitted module of `moduleType`; false
// when no registry is published or it has no such module or channel.
bool FindModuleTestPoint(std::uint32_t moduleType, std::int32_t channel, receiver::TestPointView& found);

}  // namespace modules
