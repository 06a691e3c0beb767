/*
 * Reads little-endian fields behind a bounds check and steps through a reader's records. The views
 * point into the reader's image, so they hold only until it is loaded again.
 */
#include "modules/identification/record_view.h"

#include "platform/byteorder/byte_order.h"

namespace modules {

std::uint8_t RecordView::u8(std::int32_t offset) const { return holds(offset, 1) ? bytes_[offset] : 0; }

std::uint16_t RecordView::u16(std::int32_t offset) const {
    return holds(offset, 2) ? byteorder::load_le16(bytes_ + offset) : 0;
}

std::uint32_t RecordView::u32(std::int32_t offset) const {
    return holds(offset, 4) ? byteorder::load_le32(bytes_ + offset) : 0;
}

std::optional<RecordView> RecordChain::Next(std::uint16_t type) {
    if (reader_ == nullptr) return std::nullopt;
    const std::uint8_t* record = nullptr;
    const std::int32_t offset = reader_->FindRecord(type, next_, &record);
    if (offset < 0) return std::nullopt;
    // Only a match moves the position; a failed search leaves it, so another type can still be
    // sought from there.
    next_ = offset + RecordLength(record);
    return RecordView(record);
}

}  // namespace modules
