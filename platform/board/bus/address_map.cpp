/*
 * Finds the window that holds an access whole and forwards the access to its device, throwing
 * BusError when there is none. Windows are half-open, disjoint and never removed, so the order of
 * search cannot change the answer and a remembered index stays valid.
 */
#include "platform/board/bus/address_map.h"

#include <stdexcept>

namespace board {

void AddressMap::map(Address base, std::uint64_t size, RegisterSpace& device) {
    // The end is a 64-bit sum, so a window may reach the top of the 32-bit bus: 0xFFFFF000 with
    // size 0x1000 ends at 0x100000000.
    const Window added{base, base + size, &device};
    for (const Window& window : windows_) {
        if (added.begin < window.end && window.begin < added.end) {
            throw std::invalid_argument("address map: windows overlap");
        }
    }
    windows_.push_back(added);
}

RegisterSpace& AddressMap::device_at(Address address, std::uint64_t bytes) {
    const std::uint64_t first = address;
    const std::uint64_t end = first + bytes;
    // Both ends must lie in the same window: a 4-byte access at 0x1FFE fails even when two windows
    // meet at 0x2000.
    const auto holds = [first, end](const Window& window) { return window.begin <= first && end <= window.end; };
    if (lastWindow_ < windows_.size() && holds(windows_[lastWindow_])) return *windows_[lastWindow_].device;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        if (holds(windows_[i])) {
            lastWindow_ = i;
            return *windows_[i].device;
        }
    }
    throw BusError("address map", address, static_cast<unsigned>(bytes * 8));
}

std::uint8_t AddressMap::read8(Address address) { return device_at(address, 1).read8(address); }

std::uint16_t AddressMap::read16(Address address) {
    return device_at(address, 2).read16(address);
}

std::uint32_t AddressMap::read32(Address address) {
    return device_at(address, 4).read32(address);
}

void AddressMap::write8(Address address, std::uint8_t value) {
    device_at(address, 1).write8(address, value);
}

void AddressMap::write16(Address address, std::uint16_t value) {
    device_at(address, 2).write16(address, value);
}

void AddressMap::write32(Address address, std::uint32_t value) {
    device_at(address, 4).write32(address, value);
}

void AddressMap::readBlock16(Address address, std::uint16_t* words, std::size_t count) {
    // An empty block reaches no device and cannot raise a bus error, whatever its address.
    if (count != 0) device_at(address, 2 * std::uint64_t{count}).readBlock16(address, words, count);
}

void AddressMap::writeBlock16(Address address, const std::uint16_t* words, std::size_t count) {
    if (count != 0) device_at(address, 2 * std::uint64_t{count}).writeBlock16(address, words, count);
}

}  // namespace board
