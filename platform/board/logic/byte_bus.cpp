#include "platform/board/logic/byte_bus.h"

namespace board {

void ByteBus::writeControl(std::uint8_t value) {
    const bool resetRises = (value & kReset) != 0 && (control_ & kReset) == 0;
    control_ = value;
    if (!resetRises) return;
    ++resets_;
    for (ByteBusDevice* device : devices_) {
        if (device != nullptr) device->reset();
    }
}

void ByteBus::writeData(std::uint8_t value) {
    if ((control_ & kAddressPhase) != 0) {
        selected_ = value;
        ++selections_;
        if (ByteBusDevice* device = devices_[value]) device->select();
        return;
    }
    ByteBusDevice* device = selected_ < 0 ? nullptr : devices_[static_cast<std::size_t>(selected_)];
    // An empty place on the bus completes the handshake; the lines float high.
    readLatch_ = device != nullptr ? device->transfer(value, (control_ & kEndMark) != 0) : 0xFF;
}

std::uint8_t MonitorAdc::transfer(std::uint8_t out, bool) {
    static constexpr int channelOfCode[8] = {0, 2, 4, 6, 1, 3, 5, 7};
    if ((out & 0x80) != 0) {
        lastControl_ = out;
        ++conversions_;
        result_ = values_[static_cast<std::size_t>(channelOfCode[(out >> 4) & 7])];
        resultBytesLeft_ = 2;
        return 0xFF;
    }
    if (resultBytesLeft_ == 0) return 0xFF;
    --resultBytesLeft_;
    return static_cast<std::uint8_t>(resultBytesLeft_ == 1 ? result_ >> 8 : result_);
}

}  // namespace board
