#pragma once
// System (module 0): the framework's driver frame and its start-up. It keeps
// the list of drivers with their periodic ticks, initialises and installs
// them, and runs the start-up list and the shutdown list of module slots.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/drivers/driver_table.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace kernel {

inline constexpr std::size_t kDriverListEntries = 10;
inline constexpr std::uint8_t kDriverPresent = 1;
inline constexpr std::uint8_t kDriverAbsent = 2;

struct DriverListEntry {
    std::uint8_t number;      // 100 to 116
    std::uint8_t presence;    // kDriverPresent or kDriverAbsent
    std::uint8_t tickPeriod;  // Agency timer ticks between driver ticks; 0 no tick
    // nullptr: the display driver, which belongs to the graphics layer and
    // is handed over at start-up (system_useDisplayDriver); it is not in the
    // module registry
    const DriverTable* table;
};
extern const std::array<DriverListEntry, kDriverListEntries> DriverList;

struct DriverState {
    std::int16_t state;  // 0 not installed, kDriverInstalled
    std::int16_t index;  // what InitDriver left in its argument
    Instance tickInstance;
    std::int16_t tick;  // kNoTickTimer, or 0 with the tick timer running
};
inline constexpr std::int16_t kDriverInstalled = -2;
inline constexpr std::int16_t kNoTickTimer = kNone;

const DriverState& driverState(std::size_t index);

// The display driver's table, which the graphics layer hands over before
// the start-up list runs; nullptr takes it back. The driver is reached
// through the driver list and the start-up and shutdown lists only.
void system_useDisplayDriver(const DriverTable* table);
const DriverTable* system_displayDriver();

// One step of the start-up or shutdown list, called with (-2, -1).
struct ListStep {
    std::uint8_t number;  // its place in the complete list
    const char* name;
    Method method;
};

// The lists System runs: the ROM lists, unless a test hands in others.
void system_useLists(std::span<const ListStep> startup, std::span<const ListStep> shutdown);

namespace SystemCode {
enum : Result {
    initInstance = 1002,
    installNotInitialised = 1003,
    installIndex = 1004,
    alreadyInstalled = 1005,
    removeNotInitialised = 1006,
    removeIndex = 1007,
    notInstalled = 1008,
    startupNotInitialised = 1024,
    startupInstance = 1025,
    startupArgument = 1026,
    noOperation = 1065,
    shutdownNotInitialised = 1083,
    shutdownInstance = 1084,
    shutdownArgument = 1085,
};
}

// Instances of system_install besides a driver-list index.
inline constexpr Instance kAllFittedDrivers = kWholeModule;
inline constexpr Instance kAllPresentDrivers = kSpecialInstance;

Result system_init(Instance instance, Argument argument);
Result system_install(Instance instance, Argument argument);
Result system_remove(Instance instance, Argument argument);
// Answers 0, or the first failing step's result.
Result system_startup(Instance instance, Argument argument);
// Runs every step; answers 0 or the first failure of 1000 and above.
Result system_shutdown(Instance instance, Argument argument);
Result system_error(Instance instance, Argument argument);

extern const ModuleDescriptor systemDescriptor;

}  // namespace kernel
