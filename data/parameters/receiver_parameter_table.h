#pragma once
// The ROM descriptor table of the 193 receiver parameters, indexed by
// parameter number, with the RAM storage and the default and reset data it
// points at.

#include <array>

#include "paramdb/descriptors/parameter_descriptor.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace romdata {

extern const std::array<paramdb::UserParameterDescriptor, kReceiverParameterCount>
    kReceiverParameterTable;

}  // namespace romdata
