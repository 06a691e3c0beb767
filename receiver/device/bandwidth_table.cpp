/*
 * Answers questions about a table of bandwidth rows, by selection index or by nearest bandwidth.
 * Lookups by index go through PositionOf, where a result equal to the row count means that no row
 * matches; each caller turns that into an error status, a fallback row or a step from past the
 * end. The nearest search and the steps up and down depend on the rows being ordered by width.
 */
#include "receiver/device/bandwidth_table.h"

#include <cstdlib>

namespace receiver {
namespace {

constexpr std::uint8_t kValueTooLow = 2;
constexpr std::uint8_t kValueTooHigh = 3;
constexpr std::uint8_t kBandwidthNotInstalled = 7;
constexpr StatusRecord kNotInstalled{kDataOutOfRange, kBandwidthNotInstalled, 0};

}  // namespace

std::size_t CBandwidthTable::PositionOf(std::int32_t index) const {
    std::size_t at = 0;
    while (at < rows_.size() && rows_[at].index != index) ++at;
    return at;
}

const BandwidthRow* CBandwidthTable::rowOf(std::int32_t index, StatusRecord* status) const {
    const std::size_t at = PositionOf(index);
    if (at < rows_.size()) return &rows_[at];
    *status = kNotInstalled;
    return nullptr;
}

std::int32_t CBandwidthTable::GetBandwidth(std::int32_t index, StatusRecord* status) const {
    const BandwidthRow* row = rowOf(index, status);
    return row != nullptr ? row->bandwidth : 1;
}

std::int32_t CBandwidthTable::GetLevelCorrection(std::int32_t index, StatusRecord* status) const {
    const BandwidthRow* row = rowOf(index, status);
    return row != nullptr ? row->levelCorrection : 1;
}

std::int32_t CBandwidthTable::GetParameter(std::int32_t demodulation, std::int32_t index) const {
    // Has to come first, because the fallback below takes the last row and an empty table has
    // none.
    if (rows_.empty()) return 0;
    const std::size_t at = PositionOf(index);
    const BandwidthRow& row = at < rows_.size() ? rows_[at] : rows_.back();
    return demodulation == 0 ? row.timeFm : row.time;
}

// Rows are searched from the narrowest up; the search ends at the first row
// at or above the value, since every later row lies further away.
std::int32_t CBandwidthTable::FindNearest(StatusRecord* status, std::int32_t bandwidth) const {
    *status = kNotInstalled;
    const auto distance = [bandwidth](const BandwidthRow& row) {
        // Widened to 64 bits before subtracting, so that extreme values cannot overflow.
        return std::llabs(static_cast<long long>(bandwidth) - row.bandwidth);
    };
    for (std::size_t at = 0; at < rows_.size(); ++at) {
        const BandwidthRow& row = rows_[at];
        const long long d = distance(row);
        if (d <= row.bandwidth / 4) {
            const bool last = at + 1 == rows_.size();
            // With rows of 100 and 150, a value of 125 is 25 from both and the tie keeps 100. With
            // rows of 100 and 130, 120 is nearer to 130, so the search moves on and picks that
            // row.
            if (last || d <= distance(rows_[at + 1])) {
                *status = {};
                return row.index;
            }
        }
        if (row.bandwidth >= bandwidth) return -1;
    }
    return -1;
}

std::int32_t CBandwidthTable::NextUp(std::int32_t index, StatusRecord* status) const {
    const std::size_t at = PositionOf(index);
    // Adding to the position rather than subtracting from the size keeps the test right for an
    // empty table.
    if (at + 1 >= rows_.size()) {
        *status = {kDataOutOfRange, kValueTooHigh, 0};
        return index;
    }
    return rows_[at + 1].index;
}

std::int32_t CBandwidthTable::NextDown(std::int32_t index, StatusRecord* status) const {
    const std::size_t at = PositionOf(index);
    // An empty table ends here too, since PositionOf then gives 0.
    if (at == 0) {
        *status = {kDataOutOfRange, kValueTooLow, 0};
        return index;
    }
    return rows_[at - 1].index;
}

const CBandwidthTable* IfBandwidthTable = nullptr;
const CBandwidthTable* IfPanoramaSpanTable = nullptr;

}  // namespace receiver
