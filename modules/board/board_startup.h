#pragma once
// Bringing the controller board up: the kernel's start hooks (clocks and
// chip selects, SCC2 stopped, the memory map in the MMU, caches on), the
// static hardware objects, InitBoardHardware in the start process, and the
// kernel's error hook that turns the first memory exhaustion into a warning.

#include <array>
#include <cstdint>

#include "modules/base/module_registry.h"
#include "modules/board/cpld.h"
#include "modules/buses/bit_serial_port.h"
#include "modules/controller/rx_hardware.h"
#include "modules/buses/cpld_bus_port.h"
#include "modules/buses/dsp_host_port.h"
#include "modules/buses/i2c_access.h"
#include "modules/buses/i2c_bus.h"
#include "modules/identification/id_memory.h"

namespace modules {

// One entry of the MMU table: EPN, RPN and TWC register images.
struct TlbEntry {
    std::uint32_t epn;
    std::uint32_t rpn;
    std::uint32_t twc;
};

inline constexpr std::size_t kTlbEntries = 20;
extern std::array<TlbEntry, kTlbEntries> MmuTable;

// Where the display driver's static frame area lies in RAM: the frame is
// the first 4 KB page above it, seen at 0x20000000 through MMU entry 2
// (the page itself: modules/board/lcd_frame.h).
inline constexpr std::uint32_t kLcdFrameArea = 0x003FF5A0;
std::uint32_t LcdFramePage();

using StartHook = void (*)();
void SetUpClocksAndChipSelects();
void StopScc2Channel();
void SetUpMmu();
void EnableCaches();
// The kernel's start-hook list, ended by a null entry.
extern const StartHook kStartHooks[];
void RunStartHooks();

// The hardware globals, built in this order and destroyed (except the
// registry and the shadow record) in the reverse order of the ports. The
// receiver hardware controller is the registry's.
struct HardwareObjects {
    HardwareObjects() { registry.SetRxHardware(&rxHardware); }
    CModuleRegistry registry;
    CRxHardware rxHardware;
    CpldShadow shadow{};
    CI2cBus i2cBus;
    CCpldBusPort byteBus;
    CDspHostPort hostPort;
    CI2cAccess access{&i2cBus};
    CIdMemory reader{&access};
    CBitSerialPort bitSerial;
};

void ConstructHardwareObjects();
void DestructHardwareObjects();
HardwareObjects& Hardware();
// The registry through which the module drivers and the application reach
// the modules; published by the application's start.
extern CModuleRegistry* ModuleRegistry;

inline constexpr std::uint32_t kSystemClockMultiplier = 0x312;
void InitBoardHardware();

// The kernel's error handler: answers 1 when the error was the first memory
// exhaustion the kernel found (the reserve is handed to the pool), and 0
// when the system must stop.
inline constexpr std::uint32_t kMemoryReserveBytes = 20'000;
// The reserve's place in the image's RAM, right below the board's spare RAM.
inline constexpr std::uint32_t kMemoryReserveAddress = 0x000CD6D0;
std::uint32_t KernelErrorHook(std::uint32_t calledByUser, std::uint32_t code, std::uint32_t extra);
inline constexpr const char* kEmergencyProcessName = "emergency_process";

}  // namespace modules
