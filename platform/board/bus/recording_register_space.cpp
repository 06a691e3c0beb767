/*
 * Funnels the typed accesses into one read and one write, which log the access and either forward
 * it to the device or serve it from a byte map. With a device the map is not consulted, so presets
 * matter only without one. Block transfers are not overridden here, so they arrive through the
 * base class as single 16-bit accesses and are logged word by word.
 */
#include "platform/board/bus/recording_register_space.h"

#include <iomanip>
#include <ostream>

namespace board {

std::ostream& operator<<(std::ostream& out, const Access& access) {
    const auto flags = out.flags();
    // The width goes out before the switch to hex: on a stream in its default format, a 16-bit
    // read of 0x1F at 0x1000 prints as read16 0x00001000 = 0x1f.
    out << (access.kind == AccessKind::read ? "read" : "write") << access.width << " 0x"
        << std::hex << std::setw(8) << std::setfill('0') << access.address << " = 0x"
        << access.value;
    out.flags(flags);
    return out;
}

void RecordingRegisterSpace::preset(Address address, unsigned width, std::uint32_t value) {
    store(address, width, value);
}

std::uint8_t RecordingRegisterSpace::read8(Address address) {
    return static_cast<std::uint8_t>(read(address, 8));
}

std::uint16_t RecordingRegisterSpace::read16(Address address) {
    return static_cast<std::uint16_t>(read(address, 16));
}

std::uint32_t RecordingRegisterSpace::read32(Address address) { return read(address, 32); }

void RecordingRegisterSpace::write8(Address address, std::uint8_t value) {
    write(address, 8, value);
}

void RecordingRegisterSpace::write16(Address address, std::uint16_t value) {
    write(address, 16, value);
}

void RecordingRegisterSpace::write32(Address address, std::uint32_t value) {
    write(address, 32, value);
}

std::uint32_t RecordingRegisterSpace::read(Address address, unsigned width) {
    std::uint32_t value = 0;
    if (device_ == nullptr) {
        value = load(address, width);
    } else if (width == 8) {
        value = device_->read8(address);
    } else if (width == 16) {
        value = device_->read16(address);
    } else {
        value = device_->read32(address);
    }
    // Logged after the device has answered, since the entry holds the value; a read that throws
    // leaves no entry.
    accesses_.push_back({AccessKind::read, width, address, value});
    return value;
}

void RecordingRegisterSpace::write(Address address, unsigned width, std::uint32_t value) {
    // Logged before the device acts, so a write that throws is still in the list.
    accesses_.push_back({AccessKind::write, width, address, value});
    if (device_ == nullptr) {
        store(address, width, value);
    } else if (width == 8) {
        device_->write8(address, static_cast<std::uint8_t>(value));
    } else if (width == 16) {
        device_->write16(address, static_cast<std::uint16_t>(value));
    } else {
        device_->write32(address, value);
    }
}

// Big-endian, byte by byte, so accesses of different widths overlap as they
// do on the bus.
std::uint32_t RecordingRegisterSpace::load(Address address, unsigned width) const {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < width / 8; ++i) {
        const auto byte = memory_.find(address + i);
        value = (value << 8) | (byte == memory_.end() ? 0U : byte->second);
    }
    return value;
}

void RecordingRegisterSpace::store(Address address, unsigned width, std::uint32_t value) {
    // Starts with the lowest byte, which belongs at the highest address: 0x12345678 stored at
    // 0x100 puts 0x78 at 0x103, and a 16-bit load at 0x102 then answers 0x5678.
    for (unsigned i = width / 8; i-- > 0;) {
        memory_[address + i] = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

}  // namespace board
