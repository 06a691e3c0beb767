#include "platform/board/bus/address_map.h"

#include <stdexcept>

namespace board {

void AddressMap::map(Address base, std::uint64_t size, RegisterSpace& device) {
    const Window added{base, base + size, &device};
    for (const Window& window : windows_) {
        if (added.begin < window.end && window.begin < added.end) {
            throw std::invalid_argument("address map: windows overlap");
        }
    }
    windows_.push_back(added);
}

RegisterSpace& AddressMap::device_at(Address address, unsigned width) {
    const std::uint64_t first = address;
    const std::uint64_t end = first + width / 8;
    for (const Window& window : windows_) {
        if (window.begin <= first && end <= window.end) {
            return *window.device;
        }
    }
    throw BusError("address map", address, width);
}

std::uint8_t AddressMap::read8(Address address) { return device_at(address, 8).read8(address); }

std::uint16_t AddressMap::read16(Address address) {
    return device_at(address, 16).read16(address);
}

std::uint32_t AddressMap::read32(Address address) {
    return device_at(address, 32).read32(address);
}

void AddressMap::write8(Address address, std::uint8_t value) {
    device_at(address, 8).write8(address, value);
}

void AddressMap::write16(Address address, std::uint16_t value) {
    device_at(address, 16).write16(address, value);
}

void AddressMap::write32(Address address, std::uint32_t value) {
    device_at(address, 32).write32(address, value);
}

}  // namespace board
