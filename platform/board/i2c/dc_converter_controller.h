#pragma once
// The DC CONVERTER's own controller on module I2C bus 3 (address byte 0xD6
// to write, 0xD7 to read). A command byte is written; after a repeated
// start the reply is read, its last byte a check byte: the XOR of 0xD6, the
// command, 0xD7 and every reply byte before it.
//
//   command 0: version   minor, major, check
//   command 3: status    ten little-endian i16 channels, check
//   command 4: battery   14 frame bytes, check
//
// What the controller reports is set by the rack or by a test, which can
// also spoil check bytes or silence the controller.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/board/i2c/i2c_target.h"

namespace board {

class DcConverterController final : public I2cTarget {
public:
    static constexpr std::uint8_t kAddressByte = 0xD6;
    static constexpr int kChannels = 10;
    static constexpr std::size_t kBatteryFrameBytes = 14;

    struct Readings {
        std::uint8_t minorVersion = 0;
        std::uint8_t majorVersion = 0;
        std::array<std::int16_t, kChannels> channels{};
        std::array<std::uint8_t, kBatteryFrameBytes> battery{};
    };

    Readings& readings() { return readings_; }
    // Replies whose check byte is wrong, for the commands in the mask
    // (bit c for command c).
    void spoilCheckBytes(std::uint32_t commandMask) { spoiled_ = commandMask; }
    void acknowledge(bool on) { acknowledging_ = on; }
    // How many exchanges each command had.
    unsigned exchanges(std::uint8_t command) const { return command < 8 ? exchanges_[command] : 0; }

    bool start(std::uint8_t addressByte) override;
    bool writeByte(std::uint8_t byte) override;
    std::uint8_t readByte() override;
    void stop() override {}

private:
    std::vector<std::uint8_t> replyTo(std::uint8_t command) const;

    Readings readings_;
    std::uint32_t spoiled_ = 0;
    bool acknowledging_ = true;
    std::uint8_t command_ = 0xFF;
    std::vector<std::uint8_t> reply_;
    std::size_t next_ = 0;
    std::array<unsigned, 8> exchanges_{};
};

}  // namespace board
