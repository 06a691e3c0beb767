#pragma once
// The board's AUX output latch (16 bits at 0x10004000), written through
// its shadow in the programmable logic's shadow record: the high byte
// carries the antenna number or the last two digits of the receive
// frequency in MHz, the low byte the AUX byte or the first two digits.
// A change goes out one nibble at a time, the whole shadow written after
// each, with interrupts off because the shadow record is shared with the
// module drivers.

#include <cstdint>
#include <initializer_list>

namespace modules {

inline constexpr std::uint32_t kAuxLatch = 0x10004000;

// One nibble of the latch: the bit position of its lowest bit (0, 4, 8 or
// 12) and its new value (the low four bits are taken).
struct AuxNibble {
    std::uint32_t shift;
    std::uint32_t value;
};

void WriteAuxLatch(std::initializer_list<AuxNibble> nibbles);

}  // namespace modules
