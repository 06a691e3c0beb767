#pragma once
// The device-access layer for the serial memories on the module I2C buses:
// six memory types with their sizes, pages and addressing schemes; writes
// split into pages, each followed by a wait for the memory's write cycle.
// Addresses are the bus port's (bus << 8 | I2C address byte), offsets count
// from 0 within the memory.

#include <cstdint>

#include "modules/buses/bus_port.h"

namespace modules {

inline constexpr std::int32_t kMemoryTypes = 6;

class CI2cAccess {
public:
    CI2cAccess() = default;
    explicit CI2cAccess(CBusPort* port) : port_(port) {}
    virtual ~CI2cAccess() = default;

    // 0 or a port result; memory types outside 0 to 5, and offsets or
    // counts outside the memory, are refused with 0x10001 (not supported).
    virtual std::uint32_t Read(std::int32_t type, std::int32_t address, std::int32_t offset, std::uint8_t* buffer,
                               std::int32_t count);
    // 0, a port result, or 0x30000 when a type-5 memory stayed busy.
    virtual std::uint32_t Write(std::int32_t type, std::int32_t address, std::int32_t offset,
                                const std::uint8_t* buffer, std::int32_t count);
    // The size in bytes; 0 for a type outside 0 to 5.
    virtual std::uint32_t GetSize(std::int32_t type);

    std::uint32_t WritePage(std::int32_t type, std::int32_t device, std::int32_t offset, const std::uint8_t* buffer,
                            std::int32_t count);

private:
    std::uint32_t deselect(std::int32_t address);

    CBusPort* port_ = nullptr;
    std::uint8_t pageBuffer_[35] = {};
};

}  // namespace modules
