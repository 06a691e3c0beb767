#pragma once
// The analog modules' tests: the board with one analog module's devices on
// its byte bus, an identification memory made from record statements (the
// rack format), and the writes the devices received.

#include <string>
#include <vector>

#include "module_fixture.h"
#include "platform/board/analog/analog_module_devices.h"
#include "platform/board/i2c/serial_memory.h"
#include "platform/board/rack/id_image.h"

namespace modules::testing {

using Bytes = std::vector<std::uint8_t>;

inline board::RackDescription rackWithDevices(const std::string& kind, const std::string& adc) {
    return board::readRack("byte-bus " + kind + " adc " + adc + " end");
}

class AnalogModuleTest : public ModuleTest {
protected:
    AnalogModuleTest(board::AnalogModuleKind kind, const std::string& kindName, const std::string& adc)
        : ModuleTest(rackWithDevices(kindName, adc)), devices_(*board_.analogModule(kind)) {}

    // Fits the module's identification memory at `address` holding the
    // statements (identity and records).
    void fitMemory(std::int32_t address, const std::string& statements) {
        board_.fitMemory(address, 1, board::idimage::readImage(statements, board::SerialMemory::sizeOf(1)));
    }

    board::RecordingDevice& device(std::uint8_t number) { return *devices_.device(number); }
    const std::vector<Bytes>& writes(std::uint8_t number) { return devices_.device(number)->writes(); }

    board::AnalogModuleDevices& devices_;
};

}  // namespace modules::testing
