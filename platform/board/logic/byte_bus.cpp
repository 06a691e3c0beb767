/*
 * Carries the controller's register writes to the plugged devices and groups the bytes moved into
 * transfers for onTransfer. A data write either selects a device or runs one byte cycle, whose
 * answer waits in the read latch. A transfer stays open until an end mark, a completed read, a
 * change of direction or a new selection closes it.
 */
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
        // The open transfer is reported here, or the next append would relabel its bytes with the
        // new device's number.
        finishTransfer();
        selected_ = value;
        ++selections_;
        if (ByteBusDevice* device = devices_[value]) device->select();
        return;
    }
    ByteBusDevice* device = selected_ < 0 ? nullptr : devices_[static_cast<std::size_t>(selected_)];
    // An empty place on the bus completes the handshake; the lines float high.
    const bool endMark = (control_ & kEndMark) != 0;
    readLatch_ = device != nullptr ? device->transfer(value, endMark) : 0xFF;
    // Asked after transfer(), because the device classifies the cycle it has just run.
    if (device != nullptr && device->lastCycleRead()) {
        append(true, readLatch_);
        if (device->readComplete()) finishTransfer();
        return;
    }
    append(false, value);
    if (endMark) finishTransfer();
}

void ByteBus::append(bool read, std::uint8_t byte) {
    if (!transfer_.bytes.empty() && transfer_.read != read) finishTransfer();
    transfer_.device = static_cast<std::uint8_t>(selected_);
    transfer_.read = read;
    transfer_.bytes.push_back(byte);
}

void ByteBus::finishTransfer() {
    if (transfer_.bytes.empty()) return;
    if (onTransfer) onTransfer(transfer_);
    transfer_.bytes.clear();
}

std::uint8_t MonitorAdc::transfer(std::uint8_t out, bool) {
    static constexpr int channelOfCode[8] = {0, 2, 4, 6, 1, 3, 5, 7};
    lastCycleRead_ = false;
    if ((out & 0x80) != 0) {
        lastControl_ = out;
        ++conversions_;
        // Control byte 0xC0 carries code 4, which picks channel 1.
        result_ = values_[static_cast<std::size_t>(channelOfCode[(out >> 4) & 7])];
        resultBytesLeft_ = 2;
        return 0xFF;
    }
    if (resultBytesLeft_ == 0) return 0xFF;
    lastCycleRead_ = true;
    --resultBytesLeft_;
    // A result of 0x1234 gives 0x12 while one byte is left, then 0x34.
    return static_cast<std::uint8_t>(resultBytesLeft_ == 1 ? result_ >> 8 : result_);
}

}  // namespace board
