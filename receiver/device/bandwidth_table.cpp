#include "receiver/device/bandwidth_table.h"

namespace receiver {

const CBandwidthTable* IfBandwidthTable = nullptr;
const CBandwidthTable* IfPanoramaSpanTable = nullptr;

std::int32_t CBandwidthTable::GetBandwidth(std::int32_t index, StatusRecord& status) const {
    for (const BandwidthRow& row : rows_) {
        if (row.index == index) return row.bandwidth;
    }
    status = StatusRecord{kDataOutOfRange, 0, 0};
    return 0;
}

}  // namespace receiver
