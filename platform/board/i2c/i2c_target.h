#pragma once
// A device on one of the module I2C buses, as the bus master meets it: a
// start condition with an address byte (bit 0 set for reading), then bytes
// written or read one by one, then a stop condition. The device answers
// each address and each written byte with an acknowledge or not.

#include <cstdint>

namespace board {

class I2cTarget {
public:
    virtual ~I2cTarget() = default;

    // A start (or repeated start) with this address byte; answers true when
    // the device takes it. Every device on the bus sees every start.
    virtual bool start(std::uint8_t addressByte) = 0;
    // A byte written to the device that took the last start.
    virtual bool writeByte(std::uint8_t byte) = 0;
    // A byte the master clocks in from the device that took the last start.
    virtual std::uint8_t readByte() = 0;
    // A stop condition on the bus.
    virtual void stop() = 0;
};

}  // namespace board
