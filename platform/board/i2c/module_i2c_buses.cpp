#include "platform/board/i2c/module_i2c_buses.h"

namespace board {

void ModuleI2cBuses::plug(int bus, I2cTarget& device) { devices_[static_cast<std::size_t>(bus & 3)].push_back(&device); }

bool ModuleI2cBuses::start(std::uint8_t addressByte) {
    addressed_ = nullptr;
    for (I2cTarget* device : devices_[static_cast<std::size_t>(selected_)]) {
        if (device->start(addressByte) && addressed_ == nullptr) addressed_ = device;
    }
    return addressed_ != nullptr;
}

// Nobody drives the bus for a master that goes on without an acknowledge:
// written bytes are not acknowledged and the data line reads high.
bool ModuleI2cBuses::writeByte(std::uint8_t byte) { return addressed_ != nullptr && addressed_->writeByte(byte); }

std::uint8_t ModuleI2cBuses::readByte() { return addressed_ != nullptr ? addressed_->readByte() : 0xFF; }

void ModuleI2cBuses::stop() {
    for (I2cTarget* device : devices_[static_cast<std::size_t>(selected_)]) device->stop();
    addressed_ = nullptr;
}

}  // namespace board
