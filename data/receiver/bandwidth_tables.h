#pragma once
// The rows of the two bandwidth tables: the 12 selectable IF bandwidths
// and the 17 selectable IF panorama spans.

#include <array>

#include "receiver/device/bandwidth_table.h"

namespace romdata {

extern const std::array<receiver::BandwidthRow, 12> kIfBandwidthRows;
extern const std::array<receiver::BandwidthRow, 17> kIfPanoramaSpanRows;

}  // namespace romdata
