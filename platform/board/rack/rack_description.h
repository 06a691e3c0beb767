#pragma once
// The rack: which modules are fitted at which places of the module I2C
// buses, what their identification memories hold, and what the board's
// other devices report. A rack is described in a text file:
//
//   module "FRONTEND 1" at 0x1C0 memory 2     # bus << 8 | address byte, memory type
//     identity order 40410020 variant 0 name "FRONTEND 1"
//     record 18000 ... end                    # the memory's content (see id_image.h)
//   end
//   module "REMOTE LAN" at 0x0E0 silent end   # fitted, its memory does not answer
//   module "IF SECTION" at 0x2D0 memory 1 signal-processor 0x38
//     ...                                     # carries a signal processor whose
//   end                                       # host registers start at 0x38
//   led-port                                  # the LED board's output port on bus 3
//   backup-battery 3000                       # the backup battery as the PROCESSOR
//                                             # reads it: 3000, 2500 or 2000
//   dc-converter                              # the DC converter's controller
//     version 2 5                             # major, minor
//     channels 1500 1200 ...                  # the ten status channels
//     battery 0x21 0x30 ...                   # the 14 battery frame bytes
//   end
//   test-generator ... end                    # the PRESELECTOR's test generator
//                                             # when it is not a sound one (see
//                                             # test_generator.h)
//   byte-bus frontend-1                       # an analog module's devices on
//     adc 24000 24000 ...                     # the byte bus, and the raw words
//   end                                       # its monitor ADC reads on
//                                             # channels 0 to 7 (default 0)
//
// A module without content has a blank memory (all bytes 0xFF).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/board/analog/analog_module_devices.h"
#include "platform/board/dsp/test_generator.h"

namespace board {

struct FittedModule {
    std::string name;
    int bus = 0;
    std::uint8_t addressByte = 0;
    int memoryType = 1;
    bool silent = false;
    int processorWindow = -1;  // the first host register of its signal processor; -1 none
    std::vector<std::uint8_t> image;
};

struct DcConverterReport {
    std::uint8_t majorVersion = 0;
    std::uint8_t minorVersion = 0;
    std::array<std::int16_t, 10> channels{};
    std::array<std::uint8_t, 14> battery{};
};

struct AnalogModuleReport {
    AnalogModuleKind kind;
    AdcReadings adc{};
};

struct RackDescription {
    std::vector<FittedModule> modules;
    bool ledPort = false;
    std::uint32_t backupBatteryMillivolts = 3000;
    std::optional<DcConverterReport> dcConverter;
    std::vector<AnalogModuleReport> analogModules;
    TestGeneratorDescription testGenerator;
};

// Throws DescriptionError (with the line) for a description it cannot read.
RackDescription readRack(std::string_view text);
// Reads the file; throws std::runtime_error when it cannot be read.
RackDescription readRackFile(const std::string& path);

}  // namespace board
