#pragma once
// Bus port 0: the communication processor's I2C master switched by the
// board logic onto one of the four module I2C buses. A device is addressed
// as bus << 8 | I2C address byte; the bus is switched only when it changes.
// Opening first recovers all four buses by driving the I2C pins by hand (a
// stop condition and nine clock pulses on each).

#include "modules/buses/cpm_i2c.h"

namespace modules {

class CI2cBus final : public CCpmI2c {
public:
    CI2cBus() = default;
    ~CI2cBus() override;

    std::uint32_t Open() override;
    std::uint32_t Read(std::int32_t address, std::uint8_t* buffer, std::int32_t count) override;
    std::uint32_t Write(std::int32_t address, const std::uint8_t* buffer, std::int32_t count) override;
    std::uint32_t WriteRead(std::int32_t address, const std::uint8_t* writeBuffer, std::int32_t writeCount,
                            std::uint8_t* readBuffer, std::int32_t readCount) override;

    std::int32_t currentBus() const { return currentBus_; }

private:
    std::int32_t select(std::int32_t address);

    std::int32_t currentBus_ = 0;
};

}  // namespace modules
