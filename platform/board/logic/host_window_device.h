#pragma once
// A device behind a window of eight host registers of the board logic's
// host port: a signal processor's host interface. The logic hands it every
// access to its window and tells it when the processors' common reset
// line is set.

#include <cstdint>

namespace board {

class HostWindowDevice {
public:
    static constexpr int kRegisters = 8;

    virtual ~HostWindowDevice() = default;
    virtual std::uint8_t readRegister(int offset) = 0;
    virtual void writeRegister(int offset, std::uint8_t value) = 0;
    virtual void reset() = 0;
};

}  // namespace board
