/*
 * Carries service commands to the serial memories on bus port 0. The address word is split into
 * memory type and bus address, and the transfer runs on a temporary CI2cAccess while the port is
 * held. Range checks are left to that access layer, and its result comes back unchanged.
 */
#include "modules/buses/service_bus_access.h"

#include "modules/board/board_startup.h"
#include "modules/buses/i2c_access.h"

namespace modules {

namespace {

constexpr std::int32_t kServicePort = 0;

// The word 0x12A0 means type 1 at bus address 0x2A0. Types 6 to 15 can be expressed here but are
// refused by the access layer.
std::int32_t memoryTypeOf(std::uint32_t addressWord) { return static_cast<std::int32_t>(addressWord >> 12 & 0xF); }
std::int32_t busAddressOf(std::uint32_t addressWord) { return static_cast<std::int32_t>(addressWord & 0xFFF); }

// Runs one transfer on bus port 0 with the port locked for the caller.
template <typename Transfer>
std::int32_t onServicePort(Transfer transfer) {
    if (ModuleRegistry == nullptr || ModuleRegistry->GetPort(kServicePort) == nullptr) return kBusPortUnavailable;
    // Every path after this must reach ReleasePort, so a transfer has to report failure by its
    // result.
    CBusPort* port = ModuleRegistry->AcquirePort(kServicePort);
    CI2cAccess access(port);
    const std::uint32_t result = transfer(access);
    ModuleRegistry->ReleasePort(port);
    return static_cast<std::int32_t>(result);
}

}  // namespace

std::int32_t BusRead(const receiver::CDeviceBase&, std::uint32_t addressWord, std::int32_t offset, std::int32_t count,
                     std::uint8_t* buffer) {
    return onServicePort([&](CI2cAccess& access) {
        return access.Read(memoryTypeOf(addressWord), busAddressOf(addressWord), offset, buffer, count);
    });
}

std::int32_t BusWrite(const receiver::CDeviceBase& device, std::uint32_t addressWord, std::int32_t offset,
                      std::int32_t count, std::uint8_t* buffer) {
    // Checked before the port is acquired, so a locked request does not wait for the bus.
    if (!device.IsServiceAccessUnlocked()) return kServiceAccessLocked;
    return onServicePort([&](CI2cAccess& access) {
        return access.Write(memoryTypeOf(addressWord), busAddressOf(addressWord), offset, buffer, count);
    });
}

}  // namespace modules
