/*
 * Serves a read from a reply that is built whole at the read start. writeByte keeps the command,
 * start turns it and the current readings into reply_, and readByte hands that out, so readings
 * changed during a read show only in the next one.
 */
#include "platform/board/i2c/dc_converter_controller.h"

#include "platform/byteorder/byte_order.h"

namespace board {
namespace {

constexpr std::uint8_t kReadAddress = 0xD7;
constexpr std::uint8_t kVersion = 0;
constexpr std::uint8_t kStatus = 3;
constexpr std::uint8_t kBattery = 4;

}  // namespace

bool DcConverterController::start(std::uint8_t addressByte) {
    if (!acknowledging_ || (addressByte & 0xFE) != kAddressByte) return false;
    if (addressByte == kReadAddress) {
        reply_ = replyTo(command_);
        next_ = 0;
        // The bound also covers the initial command 0xFF, which has no counter.
        if (command_ < exchanges_.size()) ++exchanges_[command_];
    }
    return true;
}

bool DcConverterController::writeByte(std::uint8_t byte) {
    command_ = byte;
    return true;
}

// Past its end a reply reads 0xFF, and so does the empty reply to an unknown command.
std::uint8_t DcConverterController::readByte() { return next_ < reply_.size() ? reply_[next_++] : 0xFF; }

std::vector<std::uint8_t> DcConverterController::replyTo(std::uint8_t command) const {
    std::vector<std::uint8_t> reply;
    if (command == kVersion) {
        reply = {readings_.minorVersion, readings_.majorVersion};
    } else if (command == kStatus) {
        reply.resize(2 * kChannels);
        for (int k = 0; k < kChannels; ++k) {
            byteorder::store_le16(&reply[2 * static_cast<std::size_t>(k)],
                                  static_cast<std::uint16_t>(readings_.channels[static_cast<std::size_t>(k)]));
        }
    } else if (command == kBattery) {
        reply.assign(readings_.battery.begin(), readings_.battery.end());
    } else {
        return reply;
    }
    // For version 1.2, 0xD6 ^ 0x00 ^ 0xD7 is 0x01, and the bytes 2 and 1 make it 0x02.
    std::uint8_t check = kAddressByte ^ command ^ kReadAddress;
    for (std::uint8_t byte : reply) check ^= byte;
    if (command < 32 && (spoiled_ & (1u << command)) != 0) check ^= 0x5A;
    reply.push_back(check);
    return reply;
}

}  // namespace board
