#include "receiver/device/bandwidth_table.h"

namespace receiver {
namespace {

constexpr std::uint8_t kValueTooLow = 2;
constexpr std::uint8_t kValueTooHigh = 3;
constexpr std::uint8_t kBandwidthNotInstalled = 7;

}  // namespace

std::ptrdiff_t CBandwidthTable::positionOf(std::int32_t index) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].index == index) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

std::int32_t CBandwidthTable::GetBandwidth(std::int32_t index, StatusRecord* status) const {
    const std::ptrdiff_t at = positionOf(index);
    if (at < 0) {
        *status = {kDataOutOfRange, kBandwidthNotInstalled, 0};
        return 0;
    }
    return rows_[static_cast<std::size_t>(at)].bandwidth;
}

std::int32_t CBandwidthTable::step(std::int32_t index, std::ptrdiff_t by, std::uint8_t limitText,
                                   StatusRecord* status) const {
    const std::ptrdiff_t at = positionOf(index);
    if (at < 0) {
        *status = {kDataOutOfRange, kBandwidthNotInstalled, 0};
        return index;
    }
    const std::ptrdiff_t next = at + by;
    if (next < 0 || next >= static_cast<std::ptrdiff_t>(rows_.size())) {
        *status = {kDataOutOfRange, limitText, 0};
        return index;
    }
    return rows_[static_cast<std::size_t>(next)].index;
}

std::int32_t CBandwidthTable::NextUp(std::int32_t index, StatusRecord* status) const {
    return step(index, 1, kValueTooHigh, status);
}

std::int32_t CBandwidthTable::NextDown(std::int32_t index, StatusRecord* status) const {
    return step(index, -1, kValueTooLow, status);
}

const CBandwidthTable* IfBandwidthTable = nullptr;
const CBandwidthTable* IfPanoramaSpanTable = nullptr;

}  // namespace receiver
