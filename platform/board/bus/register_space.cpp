/*
 * Builds the bus error's text and supplies the default block transfers, which go through the
 * virtual 16-bit accesses, so a device that overrides only those still sees each word of a block.
 */
#include "platform/board/bus/register_space.h"

#include <cstdio>
#include <string>

namespace board {

namespace {

std::string describe(const char* device, Address address, unsigned width) {
    char text[96];
    // A longer text is cut at 95 characters and still terminated.
    std::snprintf(text, sizeof text, "%s: no %u-bit access at 0x%08X", device, width,
                  static_cast<unsigned>(address));
    return text;
}

}  // namespace

BusError::BusError(const char* device, Address address, unsigned width)
    : std::runtime_error(describe(device, address, width)) {}

void RegisterSpace::readBlock16(Address address, std::uint16_t* words, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) words[i] = read16(address + static_cast<Address>(2 * i));
}

void RegisterSpace::writeBlock16(Address address, const std::uint16_t* words, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) write16(address + static_cast<Address>(2 * i), words[i]);
}

}  // namespace board
