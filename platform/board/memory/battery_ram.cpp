/*
 * Maps the processor's addresses onto the bytes of a host file memory. All six accessors go
 * through at(), which checks the range before it gives out a pointer.
 */
#include "platform/board/memory/battery_ram.h"

#include "platform/byteorder/byte_order.h"

namespace board {

namespace {

// Battery RAM that has lost its content reads as zeros here.
constexpr std::uint8_t kBlank = 0x00;

}  // namespace

// memory_ is declared before file_state_ and is therefore built first, which the second
// initializer relies on.
BatteryRam::BatteryRam(const std::filesystem::path& path)
    : memory_(std::make_unique<HostFileMemory>(path, size, kBlank)),
      file_state_(memory_->made_blank() ? FileState::created : FileState::kept) {}

std::uint8_t* BatteryRam::at(Address address, unsigned width) {
    // The lower bound comes first because the subtraction would wrap below base. A 32-bit access
    // at 0xAFFD ends at 0x7001, past size, and throws.
    if (address < base || address - base + width > size) {
        throw BusError("battery RAM", address, width);
    }
    return memory_->bytes().data() + (address - base);
}

std::uint8_t BatteryRam::read8(Address address) { return *at(address, 1); }

std::uint16_t BatteryRam::read16(Address address) { return byteorder::load_be16(at(address, 2)); }

std::uint32_t BatteryRam::read32(Address address) { return byteorder::load_be32(at(address, 4)); }

void BatteryRam::write8(Address address, std::uint8_t value) { *at(address, 1) = value; }

void BatteryRam::write16(Address address, std::uint16_t value) { byteorder::store_be16(at(address, 2), value); }

void BatteryRam::write32(Address address, std::uint32_t value) { byteorder::store_be32(at(address, 4), value); }

}  // namespace board
