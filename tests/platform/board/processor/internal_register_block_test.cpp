/*
 * Checks how a block of memory-mapped registers stores words and which attached peripherals it
 * tells of a write. Small peripherals record the addresses reported to them, so a test can compare
 * who was told, how often and where. Attachments are given as offsets with both ends included,
 * while accesses use full bus addresses. Ranges may overlap, move, and even change while a write
 * is being reported.
 */
#include "platform/board/processor/internal_register_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace internal_register_block_test {

// Counts the writes it is told of.
struct CountingPeripheral : board::InternalRegisterBlock::Peripheral {
    void afterWrite(board::Address address) override { written.push_back(address); }
    std::vector<board::Address> written;
};

constexpr board::Address kBase = board::InternalRegisterBlock::kBase;

TEST(InternalRegisterBlockTest, BlocksOverPlainMemoryAreStoredBigEndianAndBlocksOverAPeripheralTellIt) {
    board::InternalRegisterBlock block;
    CountingPeripheral peripheral;
    block.attach(0x2004, 0x2005, peripheral);
    const std::uint16_t words[] = {0x1234, 0xABCD};

    // Covers 0x2000 to 0x2003 and so ends just before the attached range.
    block.writeBlock16(kBase + 0x2000, words, 2);
    EXPECT_EQ(block.peek(0x2000, 32), 0x1234ABCDu);
    EXPECT_TRUE(peripheral.written.empty());

    // The block straddles the border: its first word goes to plain memory at 0x2002, and only the
    // second, at 0x2004, is reported.
    block.writeBlock16(kBase + 0x2002, words, 2);
    EXPECT_EQ(peripheral.written, std::vector<board::Address>{kBase + 0x2004});
    EXPECT_EQ(block.peek(0x2004, 16), 0xABCDu);

    std::uint16_t back[2] = {};
    block.readBlock16(kBase + 0x2002, back, 2);
    EXPECT_EQ(back[0], 0x1234);
    EXPECT_EQ(back[1], 0xABCD);
    // The first word would still fit, the second lies past the end, so the access as a whole is
    // refused.
    EXPECT_THROW(block.writeBlock16(kBase + board::InternalRegisterBlock::kSize - 2, words, 2), board::BusError);
}

TEST(InternalRegisterBlockTest, APeripheralIsToldOnceWhereItsAttachmentsOverlapAndAMovedOneServesOnlyItsNewPlace) {
    board::InternalRegisterBlock block;
    CountingPeripheral peripheral;
    block.attach(0x2000, 0x202F, peripheral);
    block.attach(0x2000, 0x201F, peripheral);
    block.write16(kBase + 0x2010, 1);
    EXPECT_EQ(peripheral.written, std::vector<board::Address>{kBase + 0x2010});

    // An attachment is named by its peripheral and its old range, which is what tells the two
    // overlapping ones apart.
    block.moveAttachment(peripheral, 0x2000, 0x201F, 0x2100, 0x211F);
    block.moveAttachment(peripheral, 0x2000, 0x202F, 0x2200, 0x222F);
    peripheral.written.clear();
    const std::uint16_t words[] = {1, 2};
    // Nobody is attached at the old place any more, so this write must leave no trace in the
    // record.
    block.writeBlock16(kBase + 0x2000, words, 2);
    block.write16(kBase + 0x2110, 3);
    block.write16(kBase + 0x2220, 4);
    EXPECT_EQ(peripheral.written, (std::vector<board::Address>{kBase + 0x2110, kBase + 0x2220}));
}

// A peripheral told of a write that attaches another one where it was
// written, and moves itself away, leaves the walk over the attachments as
// they stand then: the newcomer hears of the same write, and later writes
// reach only the attachments in their new places.
struct AttachingPeripheral : CountingPeripheral {
    // Both references are kept without ownership, so the block and the newcomer must outlive this
    // peripheral.
    AttachingPeripheral(board::InternalRegisterBlock& into, CountingPeripheral& attached)
        : block(into), newcomer(attached) {}
    void afterWrite(board::Address address) override {
        CountingPeripheral::afterWrite(address);
        // The base class has just recorded this write, so the size is 1 on the first call. Later
        // calls stop here and do not attach or move a second time.
        if (written.size() > 1) return;
        block.attach(0x2000, 0x2001, newcomer);
        block.moveAttachment(*this, 0x2000, 0x2001, 0x2100, 0x2101);
    }
    board::InternalRegisterBlock& block;
    CountingPeripheral& newcomer;
};

TEST(InternalRegisterBlockTest, APeripheralThatAttachesAnotherWhileToldLeavesEveryoneToldOnceInTheirOrder) {
    board::InternalRegisterBlock block;
    CountingPeripheral first;
    CountingPeripheral newcomer;
    AttachingPeripheral attaching(block, newcomer);
    CountingPeripheral last;
    block.attach(0x2000, 0x2001, first);
    block.attach(0x2000, 0x2001, attaching);
    block.attach(0x2000, 0x2001, last);

    // During this write the second peripheral moves to 0x2100 and the newcomer joins; the one
    // attached last must be neither skipped nor told twice.
    block.write16(kBase + 0x2000, 1);
    block.write16(kBase + 0x2000, 2);
    block.write16(kBase + 0x2100, 3);
    EXPECT_EQ(first.written, (std::vector<board::Address>{kBase + 0x2000, kBase + 0x2000}));
    // Told of the first write at its old place and of the third at its new one, but not of the
    // second.
    EXPECT_EQ(attaching.written, (std::vector<board::Address>{kBase + 0x2000, kBase + 0x2100}));
    EXPECT_EQ(last.written, (std::vector<board::Address>{kBase + 0x2000, kBase + 0x2000}));
    EXPECT_EQ(newcomer.written, (std::vector<board::Address>{kBase + 0x2000, kBase + 0x2000}));
}

}  // namespace internal_register_block_test
