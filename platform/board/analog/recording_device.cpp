/*
 * Gathers the bytes of a bus write until the end mark, files them in a bounded history and hands
 * the filed write to the listener.
 */
#include "platform/board/analog/recording_device.h"

#include <cstddef>


namespace board {

std::uint8_t RecordingDevice::transfer(std::uint8_t out, bool endMark) {
    pending_.push_back(out);
    if (endMark) {
        if (writes_.size() == kHistoryLimit) {
            writes_.erase(writes_.begin(), writes_.begin() + static_cast<std::ptrdiff_t>(kHistoryLimit / 2));
        }
        writes_.push_back(std::move(pending_));
        // A moved-from vector has unspecified contents, so the next write needs this explicit
        // clear.
        pending_.clear();
        if (onWrite) onWrite(writes_.back());
    }
    return 0xFF;
}

const std::vector<std::uint8_t>* RecordingDevice::lastWriteEndingWith(std::uint8_t last) const {
    for (auto write = writes_.rbegin(); write != writes_.rend(); ++write) {
        if (!write->empty() && write->back() == last) return &*write;
    }
    return nullptr;
}

}  // namespace board
