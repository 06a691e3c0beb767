#pragma once
// The board's address decoder: each device answers in its own window of the
// bus, and an access is passed on, with its full bus address, to the device
// whose window holds it. An access that no window holds whole is a bus error.

#include <cstdint>
#include <vector>

#include "platform/board/bus/register_space.h"

namespace board {

class AddressMap final : public RegisterSpace {
public:
    // Windows may not overlap; the device must outlive the map.
    void map(Address base, std::uint64_t size, RegisterSpace& device);

    std::uint8_t read8(Address address) override;
    std::uint16_t read16(Address address) override;
    std::uint32_t read32(Address address) override;
    void write8(Address address, std::uint8_t value) override;
    void write16(Address address, std::uint16_t value) override;
    void write32(Address address, std::uint32_t value) override;
    void readBlock16(Address address, std::uint16_t* words, std::size_t count) override;
    void writeBlock16(Address address, const std::uint16_t* words, std::size_t count) override;

private:
    struct Window {
        std::uint64_t begin;
        std::uint64_t end;
        RegisterSpace* device;
    };

    RegisterSpace& device_at(Address address, std::uint64_t bytes);

    std::vector<Window> windows_;
    // Accesses come in runs to one device: its window is looked at first.
    std::size_t lastWindow_ = 0;
};

}  // namespace board
