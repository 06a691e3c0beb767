#include "receiver/device/bandwidth_table.h"

namespace receiver {

const CBandwidthTable* IfBandwidthTable = nullptr;
const CBandwidthTable* IfPanoramaSpanTable = nullptr;

}  // namespace receiver
