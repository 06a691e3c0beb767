#pragma once
// The LED board's 8-bit output port on module I2C bus 3 (address byte
// 0x72): every byte written drives the port's pins; a cleared bit among
// 0x1E lights its LED.

#include <cstdint>
#include <vector>

#include "platform/board/i2c/i2c_target.h"

namespace board {

class LedPort final : public I2cTarget {
public:
    static constexpr std::uint8_t kAddressByte = 0x72;

    // The bytes written, in order.
    const std::vector<std::uint8_t>& written() const { return written_; }
    // A port that stops acknowledging, as a broken LED board would.
    void acknowledge(bool on) { acknowledging_ = on; }

    bool start(std::uint8_t addressByte) override;
    bool writeByte(std::uint8_t byte) override;
    std::uint8_t readByte() override { return written_.empty() ? 0xFF : written_.back(); }
    void stop() override {}

private:
    std::vector<std::uint8_t> written_;
    bool acknowledging_ = true;
};

}  // namespace board
