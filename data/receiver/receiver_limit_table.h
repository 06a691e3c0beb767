#pragma once
// The limits of the 193 receiver parameters: for each, the kind, element
// size and element count it has in the parameter store, and how the
// receiver object's limit table finds its lower and upper limit.

#include <array>

#include "paramdb/descriptors/receiver_parameters.h"
#include "receiver/device/limit_table.h"

namespace romdata {

extern const std::array<receiver::LimitRow, kReceiverParameterCount> kReceiverLimitTable;

}  // namespace romdata
