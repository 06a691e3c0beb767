/*
 * Checks how a memory list hands out, splits, frees and joins blocks of a fixed buffer. Requests
 * are counted in units, and each block is tracked by one of a fixed number of descriptors, so a
 * list can run out of descriptors before it runs out of memory. Tests compare descriptor indices
 * and data pointers to see which block was given.
 */
#include <gtest/gtest.h>

#include "kernel/core/error_store.h"
#include "kernel/machines/memory_list.h"
#include "platform/ose/ose_host.h"

namespace kernel {
namespace {

class MemListTest : public ::testing::Test {
protected:
    // The refused requests store an error, so the error store has to be ready first.
    void SetUp() override { ASSERT_EQ(returns_init(kWholeModule, kNoArgument), kDone); }

    // After a refusal the size holds the largest free block instead of the granted size.
    struct Block {
        Result result;
        std::uint16_t index;
        std::uint16_t size;
    };

    template <typename Buffer>
    static Block get(Buffer& buffer, std::uint16_t units) {
        // The filler values make it visible when a call leaves an output unwritten.
        Block block{0, 0xEEEE, 0xEEEE};
        block.result = memlist_getMem(buffer.list, units, block.index, block.size);
        return block;
    }

    // The error store takes the interrupt lock of the kernel stand-in.
    ose::host::Kernel kernel{{.clock = ose::host::ClockMode::fast}};
    // The level bars' lists: 240 units of 11 bytes, 3 descriptors, merging.
    MemListBuffer<11, 240, 3> bars{};
};

TEST_F(MemListTest, BlocksAreSplitWhileSpareDescriptorsLastThenTheWholeRestIsHandedOut) {
    // The second argument 0 lets freed neighbours merge; 1 keeps them apart.
    memlist_init(bars, 0);
    const Block first = get(bars, 10);
    const Block second = get(bars, 10);
    // The whole buffer uses one descriptor and the two splits use the others: 10 + 230, then 10 +
    // 220. The third request gets all 220 units, although the reported size is still the 10 asked
    // for.
    const Block third = get(bars, 10);
    for (const Block& block : {first, second, third}) {
        EXPECT_EQ(block.result, kDone);
        EXPECT_EQ(block.size, 10);
    }
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(second.index, 1);
    EXPECT_EQ(third.index, 2);
    EXPECT_EQ(bars.descriptors[1].data, bars.data.data() + 10 * 11);
    EXPECT_EQ(bars.descriptors[2].data, bars.data.data() + 20 * 11);
    EXPECT_EQ(bars.descriptors[2].size, 220) << "no spare descriptor was left to split it";
    EXPECT_EQ(get(bars, 1).result, MemListCode::noBlock);
}

TEST_F(MemListTest, RequestLargerThanEveryFreeBlockTellsTheLargestFreeSize) {
    memlist_init(bars, 0);
    get(bars, 100);
    const Block refused = get(bars, 200);
    EXPECT_EQ(refused.result, MemListCode::noBlock);
    // 240 units less the 100 taken leave 140.
    EXPECT_EQ(refused.size, 140);
    EXPECT_EQ(std::string(errorStore().entries[0].label.data()), "MemList - GetMem");
}

TEST_F(MemListTest, FreeingNeighboursMergesThemIntoOneBlock) {
    memlist_init(bars, 0);
    const Block first = get(bars, 40);
    const Block second = get(bars, 60);
    memlist_freeMem(bars.list, first.index);
    memlist_freeMem(bars.list, second.index);
    // The blocks of 40, 60 and 140 units must all have joined for 240 to fit. The descriptor that
    // remains may be any of them, so the start address is checked.
    const Block whole = get(bars, 240);
    EXPECT_EQ(whole.result, kDone);
    EXPECT_EQ(bars.descriptors[whole.index].data, bars.data.data());
}

TEST_F(MemListTest, FreeingABlockBetweenFreeNeighboursJoinsAllThree) {
    MemListBuffer<4, 30, 4> list{};
    memlist_init(list, 0);
    const Block a = get(list, 10);
    const Block b = get(list, 10);
    get(list, 10);
    // Only 10 units lie free in one piece here, so 20 are refused. Freeing the second block joins
    // it to the first, and the request then starts at the beginning of the buffer.
    memlist_freeMem(list.list, a.index);
    EXPECT_EQ(get(list, 20).result, MemListCode::noBlock);
    memlist_freeMem(list.list, b.index);
    const Block joined = get(list, 20);
    EXPECT_EQ(joined.result, kDone);
    EXPECT_EQ(list.descriptors[joined.index].data, list.data.data());
}

TEST_F(MemListTest, ListWithoutMergingKeepsFreedBlocksApartAndReusesAnExactFit) {
    MemListBuffer<256, 5, 5> editor{};
    memlist_init(editor, 1);
    // Of the 5 units, 1 and 2 are taken and 2 remain. Freed without merging, they stay as pieces
    // of 1, 2 and 2, so no request for 3 can succeed.
    const Block a = get(editor, 1);
    const Block b = get(editor, 2);
    memlist_freeMem(editor.list, a.index);
    memlist_freeMem(editor.list, b.index);
    EXPECT_EQ(get(editor, 3).result, MemListCode::noBlock) << "1 and 2 free units lie apart, 2 units at the end";
    const Block exact = get(editor, 2);
    EXPECT_EQ(exact.index, b.index);
}

TEST_F(MemListTest, ExactFitIsPreferredToTheFirstBiggerBlock) {
    MemListBuffer<1, 20, 6> list{};
    memlist_init(list, 1);
    // The free 5-unit block comes before the free 3-unit one, and a spare descriptor would allow
    // splitting it. Getting the later block shows that the search looks for an exact fit first.
    const Block a = get(list, 5);
    get(list, 1);
    const Block c = get(list, 3);
    get(list, 1);
    memlist_freeMem(list.list, c.index);
    memlist_freeMem(list.list, a.index);
    const Block taken = get(list, 3);
    EXPECT_EQ(taken.index, c.index);
}

}  // namespace
}  // namespace kernel
