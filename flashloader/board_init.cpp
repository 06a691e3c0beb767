/*
 * Brings the board into a known state through register writes and records in the shadow what the
 * control register was given. Interrupts are disabled first, before the interrupt mode and the
 * pins change.
 */
#include "flashloader/board_init.h"

namespace flashloader {

namespace {

constexpr std::uint32_t irq1_edge_triggered = 0x20000000;  // ED1
constexpr std::uint16_t control_lines_at_start = 0x1B20;
constexpr std::uint16_t port_a_special_pins = 0xFA00;
constexpr std::uint16_t port_a_kept_directions = 0xAFFF;
constexpr std::uint16_t port_a_outputs = 0xAA00;

}  // namespace

void init_board(board::RegisterSpace& bus, CpldRegisterShadow& cpld) {
    cpld.interrupt_slot_used.fill(false);
    bus.write8(cpld_interrupt_enable, 0);
    // Clears the ED1 bit alone; the other interrupt lines keep their modes.
    bus.write32(siu_edge_level_register, bus.read32(siu_edge_level_register) & ~irq1_edge_triggered);
    bus.write32(cpld_control_register, control_lines_at_start);
    cpld.control = control_lines_at_start;
    bus.write16(port_a_pin_assignment,
                static_cast<std::uint16_t>(bus.read16(port_a_pin_assignment) | port_a_special_pins));
    // Bits 12 and 14 become 0, bits 9, 11, 13 and 15 become 1, and the rest keep their direction:
    // 0x5000 turns into 0xAA00.
    bus.write16(port_a_direction,
                static_cast<std::uint16_t>((bus.read16(port_a_direction) & port_a_kept_directions) |
                                           port_a_outputs));
}

}  // namespace flashloader
