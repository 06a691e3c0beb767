/*
 * Runs init_board on a register space that records bus accesses and compares the full ordered
 * list, so a changed order, width or value, or an extra access, fails the test. The shadow passed
 * alongside must end up with the control value that went to the bus.
 */
#include "flashloader/board_init.h"

#include <gtest/gtest.h>

#include "platform/board/bus/recording_register_space.h"

namespace {

using board::Access;
using board::AccessKind;

TEST(InitBoard, DisablesInterruptsSetsTheControlLinesAndPortA) {
    board::RecordingRegisterSpace registers;
    registers.preset(flashloader::siu_edge_level_register, 32, 0xFFFFFFFF);
    registers.preset(flashloader::port_a_pin_assignment, 16, 0x0123);
    registers.preset(flashloader::port_a_direction, 16, 0x5555);
    flashloader::CpldRegisterShadow cpld;
    // Starts as all true, so the cleared flags at the end must come from init_board.
    cpld.interrupt_slot_used = {true, true, true};

    flashloader::init_board(registers, cpld);

    // The presets show what the read-modify-writes keep: 0xFFFFFFFF loses bit 29 alone, and 0x0123
    // becomes 0xFB23 with its low byte unchanged.
    const std::vector<Access> expected{
        {AccessKind::write, 8, 0x10010341, 0x00},
        {AccessKind::read, 32, 0xF0000018, 0xFFFFFFFF},
        {AccessKind::write, 32, 0xF0000018, 0xDFFFFFFF},
        {AccessKind::write, 32, 0x10000000, 0x1B20},
        {AccessKind::read, 16, 0xF0000952, 0x0123},
        {AccessKind::write, 16, 0xF0000952, 0xFB23},
        {AccessKind::read, 16, 0xF0000950, 0x5555},
        {AccessKind::write, 16, 0xF0000950, 0xAF55},
    };
    EXPECT_EQ(registers.accesses(), expected);
    EXPECT_EQ(cpld.control, 0x1B20U);
    EXPECT_EQ(cpld.interrupt_slot_used, (std::array<bool, 3>{false, false, false}));
}

TEST(InitBoard, TheShadowStartsCleared) {
    const flashloader::CpldRegisterShadow cpld;
    EXPECT_EQ(cpld.control, 0U);
}

}  // namespace
