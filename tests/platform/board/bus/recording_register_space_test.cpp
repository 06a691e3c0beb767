/*
 * Checks the recording register space in its two roles: alone, where it answers reads from its own
 * big-endian bytes, and in front of another device, where it forwards accesses and logs the values
 * that passed. The log is compared entry by entry as kind, width in bits, address and value.
 */
#include "platform/board/bus/recording_register_space.h"

#include <gtest/gtest.h>

namespace {

using board::Access;
using board::AccessKind;

TEST(RecordingRegisterSpace, RecordsEveryAccessInOrder) {
    board::RecordingRegisterSpace space;
    space.write16(0xF0000950, 0x1234);
    space.read32(0x10000000);
    space.write8(0x10010341, 0);

    const std::vector<Access> expected{{AccessKind::write, 16, 0xF0000950, 0x1234},
                                       {AccessKind::read, 32, 0x10000000, 0},
                                       {AccessKind::write, 8, 0x10010341, 0}};
    EXPECT_EQ(space.accesses(), expected);
}

TEST(RecordingRegisterSpace, AnswersReadsBigEndianFromWhatWasWrittenOrPreset) {
    board::RecordingRegisterSpace space;
    space.preset(0x100, 16, 0xABCD);
    space.write32(0x200, 0x11223344);

    EXPECT_EQ(space.read16(0x100), 0xABCD);
    EXPECT_EQ(space.read8(0x200), 0x11);
    // The bytes from 0x200 are 11 22 33 44, so the halfword at 0x202 is 0x3344.
    EXPECT_EQ(space.read16(0x202), 0x3344);
    EXPECT_EQ(space.read8(0x300), 0);
    // Four reads and one 32-bit write make five.
    EXPECT_EQ(space.accesses().size(), 5U);  // the preset is not an access
}

TEST(RecordingRegisterSpace, InFrontOfADevicePassesAccessesOnAndRecordsTheAnswers) {
    board::RecordingRegisterSpace device;
    device.preset(0x40, 32, 0xCAFEF00D);
    board::RecordingRegisterSpace recorder(&device);

    EXPECT_EQ(recorder.read32(0x40), 0xCAFEF00D);
    recorder.write8(0x41, 0x99);

    // The byte write at 0x41 replaces the second byte, FE, of CA FE F0 0D. This read goes straight
    // to the device, so the recorder's log does not show it.
    EXPECT_EQ(device.read32(0x40), 0xCA99F00D);
    const std::vector<Access> expected{{AccessKind::read, 32, 0x40, 0xCAFEF00D},
                                       {AccessKind::write, 8, 0x41, 0x99}};
    EXPECT_EQ(recorder.accesses(), expected);
}

}  // namespace
