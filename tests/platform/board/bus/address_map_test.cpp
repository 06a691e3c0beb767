/*
 * Checks how an address map routes bus accesses to devices, using two recording register spaces as
 * the devices behind it. The tests write through the map and read the device directly, or the
 * other way round, which shows both that the right device was chosen and that it saw the full bus
 * address, not an offset.
 */
#include "platform/board/bus/address_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/board/bus/recording_register_space.h"

namespace {

struct AddressMapTest : testing::Test {
    AddressMapTest() {
        map.map(0x10000000, 0x1000, low);
        // This window ends at 0xFFFFFFFF, so its base plus its size is 0x100000000, which 32 bits
        // cannot hold.
        map.map(0xFFFFF000, 0x1000, top);
    }

    // The devices are declared before the map and so are destroyed after it.
    board::RecordingRegisterSpace low;
    board::RecordingRegisterSpace top;
    board::AddressMap map;
};

TEST_F(AddressMapTest, PassesEachAccessWithItsBusAddressToTheDeviceThatHoldsIt) {
    map.write32(0x10000FFC, 0x01020304);
    map.write8(0xFFFFFFFF, 0x55);

    EXPECT_EQ(low.read32(0x10000FFC), 0x01020304U);
    EXPECT_EQ(top.read8(0xFFFFFFFF), 0x55);
    // Big-endian order puts the low half of 0x01020304 at offset 2, hence 0x0304.
    EXPECT_EQ(map.read16(0x10000FFE), 0x0304);
}

TEST_F(AddressMapTest, AnAccessNoWindowHoldsWholeIsABusError) {
    EXPECT_THROW(map.read8(0x0FFFFFFF), board::BusError);
    EXPECT_THROW(map.write8(0x10001000, 0), board::BusError);
    EXPECT_THROW(map.read32(0x10000FFE), board::BusError);  // runs past the window
    EXPECT_THROW(map.read32(0xFFFFFFFE), board::BusError);  // runs past the top of the bus
}

TEST_F(AddressMapTest, BlocksGoWholeToOneDeviceAndRunsSwitchDevices) {
    const std::uint16_t words[] = {0x0102, 0x0304, 0x0506};
    // Three words take six bytes, 0x10000FFA to 0x10000FFF, and so end exactly at the window's
    // last byte.
    map.writeBlock16(0x10000FFA, words, 3);
    map.write16(0xFFFFF000, 0x7788);
    std::uint16_t back[3] = {};
    map.readBlock16(0x10000FFA, back, 3);

    EXPECT_EQ(low.read16(0x10000FFE), 0x0506);
    EXPECT_EQ(top.read16(0xFFFFF000), 0x7788);
    EXPECT_EQ(std::vector<std::uint16_t>(back, back + 3), std::vector<std::uint16_t>(words, words + 3));
    EXPECT_THROW(map.writeBlock16(0x10000FFC, words, 3), board::BusError);  // runs past the window
    // 0x0304 is left from the first block; had the refused one stored even its first word, 0x0102
    // would stand here.
    EXPECT_EQ(low.read16(0x10000FFC), 0x0304) << "nothing of a refused block is written";
}

TEST_F(AddressMapTest, RefusesOverlappingWindows) {
    board::RecordingRegisterSpace other;
    EXPECT_THROW(map.map(0x10000800, 0x1000, other), std::invalid_argument);
    // The low window ends at 0x10000FFF, so this one touches it without sharing an address.
    EXPECT_NO_THROW(map.map(0x10001000, 0x1000, other));
}

}  // namespace
