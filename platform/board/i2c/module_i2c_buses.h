#pragma once
// The four module I2C buses behind the board logic's bus switch: the I2C
// master talks to whichever bus the logic's control register selects
// (bits 0xC000). Devices are plugged into a bus and see its starts.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/board/i2c/i2c_target.h"

namespace board {

class ModuleI2cBuses {
public:
    static constexpr int kBuses = 4;

    // The device must outlive the buses.
    void plug(int bus, I2cTarget& device);
    void select(int bus) { selected_ = bus & 3; }
    int selected() const { return selected_; }

    // The master's side, on the selected bus. A start is answered when at
    // least one device takes it; the bytes that follow go to the first.
    bool start(std::uint8_t addressByte);
    bool writeByte(std::uint8_t byte);
    std::uint8_t readByte();
    void stop();

private:
    std::array<std::vector<I2cTarget*>, kBuses> devices_;
    int selected_ = 0;
    I2cTarget* addressed_ = nullptr;
};

}  // namespace board
