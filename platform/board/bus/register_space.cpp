#include "platform/board/bus/register_space.h"

#include <cstdio>
#include <string>

namespace board {

namespace {

std::string describe(const char* device, Address address, unsigned width) {
    char text[96];
    std::snprintf(text, sizeof text, "%s: no %u-bit access at 0x%08X", device, width,
                  static_cast<unsigned>(address));
    return text;
}

}  // namespace

BusError::BusError(const char* device, Address address, unsigned width)
    : std::runtime_error(describe(device, address, width)) {}

}  // namespace board
