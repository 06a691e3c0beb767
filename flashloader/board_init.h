#pragma once
// The loader's own set-up of the controller board before it talks to the
// host: interrupts off, the board logic's control lines, and port A's pins.

#include <array>
#include <cstdint>

#include "platform/board/bus/register_space.h"

namespace flashloader {

// The board logic's registers cannot be read back, so what was written to
// them is kept here. Cleared when built.
struct CpldRegisterShadow {
    std::uint32_t control = 0;
    // The loader's three interrupt handler slots; the loader installs none.
    std::array<bool, 3> interrupt_slot_used{};
};

inline constexpr board::Address cpld_control_register = 0x10000000;
inline constexpr board::Address cpld_interrupt_enable = 0x10010341;
inline constexpr board::Address siu_edge_level_register = 0xF0000018;  // SIEL
inline constexpr board::Address port_a_pin_assignment = 0xF0000952;    // PAPAR
inline constexpr board::Address port_a_direction = 0xF0000950;         // PADIR

void init_board(board::RegisterSpace& bus, CpldRegisterShadow& cpld);

}  // namespace flashloader
