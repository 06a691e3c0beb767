// The suppressed-range table: entering ranges, sorting and merging them,
// and finding the next scan frequency outside every range.

#include <gtest/gtest.h>

#include <vector>

#include "receiver/device/suppress_table.h"

namespace receiver {
namespace {

// Tests the range table and the frequency search on their own, without a running device. A start
// of 0 marks a free entry, which is why this helper leaves such entries out and why the tests
// never enter a range starting at 0. Ranges are entered at scattered indexes: Normalize has to
// close the gaps, while the search has to work with the gaps as they are. Both bounds of a range
// belong to it, and the search answers 0 when the scan is over.
std::vector<SuppressRange> used(const CSuppressTable& table) {
    std::vector<SuppressRange> ranges;
    for (const SuppressRange& range : table.entries) {
        if (range.start != 0) ranges.push_back(range);
    }
    return ranges;
}

TEST(SuppressTable, AddEntersOneBoundAsASingleFrequencyInOrderAndCountsUsedEntries) {
    CSuppressTable table;
    EXPECT_EQ(table.Add(7, 0, 100'000'000), 1u);
    EXPECT_EQ(table.entries[7], (SuppressRange{100'000'000, 100'000'000}));
    // Bounds in the wrong order are exchanged, so 200 and 100 are kept as 100 to 200.
    EXPECT_EQ(table.Add(3, 200, 100), 2u);
    EXPECT_EQ(table.entries[3], (SuppressRange{100, 200}));
    EXPECT_EQ(table.Add(3, 300, 0), 2u) << "replacing a used entry";
    // Two zero bounds free the entry, and the count goes from 2 back to 1.
    EXPECT_EQ(table.Add(7, 0, 0), 1u);
    EXPECT_EQ(table.FindFree(), 0);
    CSuppressTable full;
    // Starting at 1000 keeps each bound above 0, so that no entry counts as free.
    for (std::size_t i = 0; i < kSuppressRanges; ++i) full.Add(i, 1000 + static_cast<std::uint32_t>(i), 0);
    EXPECT_EQ(full.FindFree(), -1);
}

TEST(SuppressTable, NormalizeSortsJoinsOverlappingOrTouchingRangesAndMovesThemToTheFront) {
    CSuppressTable table;
    table.Add(10, 300, 400);
    table.Add(20, 100, 150);
    table.Add(30, 150, 200);
    table.Add(40, 350, 500);
    // In order these are 90-95, 100-150, 150-200, 300-400 and 350-500. The two that share 150
    // join, the last two overlap, and 95 to 100 is a gap, which leaves three.
    table.Add(50, 90, 95);
    table.Normalize();
    EXPECT_EQ(table.count, 3u);
    EXPECT_EQ(used(table), (std::vector<SuppressRange>{{90, 95}, {100, 200}, {300, 500}}));
    EXPECT_EQ(table.entries[0], (SuppressRange{90, 95}));
    EXPECT_EQ(table.entries[2], (SuppressRange{300, 500}));

    CSuppressTable full;
    for (std::size_t i = 0; i < kSuppressRanges; ++i) {
        // Falling starts put the full table in exactly the wrong order. Each range is 5 long with
        // a gap of 5 to the next, so none join; index 99 has the lowest start, 10,000 - 990 =
        // 9,010.
        const auto start = static_cast<std::uint32_t>(10'000 - 10 * i);
        full.Add(i, start, start + 5);
    }
    full.Normalize();
    EXPECT_EQ(full.count, 100u);
    EXPECT_EQ(full.entries[0].start, 9'010u);
    EXPECT_EQ(full.entries[99].start, 10'000u);
}

TEST(SuppressTable, SwapBytesReversesEveryNonZeroBound) {
    CSuppressTable table;
    table.Add(0, 100'000'000, 100'000'000);
    table.SwapBytes();
    // 100,000,000 is 0x05F5E100, and its four bytes are read here from the other end. The count is
    // not a bound and stays 1.
    EXPECT_EQ(table.entries[0].start, 0x00E1F505u);
    EXPECT_EQ(table.entries[1].start, 0u);
    EXPECT_EQ(table.count, 1u);
}

// With first set, the frequency itself may be the answer; otherwise the search begins one step
// further on. A next of 0 means that the scan ends.
struct Scan {
    const char* what;
    bool first;
    std::uint32_t frequency;
    std::uint32_t limit;
    std::uint32_t step;
    bool upward;
    std::uint32_t next;
};

TEST(SuppressTable, TheScanStepsOutOfSuppressedRangesOnItsGridAndEndsAtItsLimit) {
    CSuppressTable table;
    table.Add(4, 100'010'000, 100'060'000);
    table.Add(9, 100'075'000, 100'080'000);
    // In the first row the steps are 100,025,000 and 100,050,000, both in the first range, then
    // 100,075,000, which is the lower bound of the second, and 100,100,000, which is free. The
    // second row takes the same way, but its limit of 100,090,000 is passed before a free
    // frequency is reached.
    const std::vector<Scan> scans{
        {"up into a range and out past the next", false, 100'000'000, 200'000'000, 25'000, true, 100'100'000},
        {"up, leaving the range past the limit", false, 100'000'000, 100'090'000, 25'000, true, 0},
        {"the first frequency inside a range", true, 100'030'000, 200'000'000, 10'000, true, 100'070'000},
        {"the first frequency outside", true, 99'000'000, 200'000'000, 10'000, true, 99'000'000},
        {"down out of a range", false, 100'050'000, 90'000'000, 10'000, false, 100'000'000},
        {"down past the limit", false, 100'020'000, 100'005'000, 10'000, false, 0},
        {"a plain step", false, 50'000'000, 60'000'000, 10'000, true, 50'010'000},
    };
    for (const Scan& s : scans) {
        EXPECT_EQ(FindUnsuppressedFrequency(table, s.first, s.frequency, s.limit, s.step, s.upward), s.next) << s.what;
    }
}

// A step that would pass 0 Hz or the largest frequency must end the scan,
// not wrap round to the other end of the band.
TEST(SuppressTable, AStepBeyondTheRangeOfFrequenciesEndsTheScan) {
    CSuppressTable table;
    // 10,000 less 25,000 would wrap to 4,294,952,296.
    EXPECT_EQ(FindUnsuppressedFrequency(table, false, 10'000, 0, 25'000, false), 0u);
    // The sum is 4,295,000,000, which would wrap to 32,704, below the limit, and the scan would go
    // on from there.
    EXPECT_EQ(FindUnsuppressedFrequency(table, false, 4'294'000'000u, 0xFFFFFFFFu, 1'000'000, true), 0u);
    table.Add(0, 4'290'000'000u, 4'294'000'000u);
    // Here the wrap threatens on the way out of a range: the first frequency is suppressed, and
    // one step of 1,000,000,000 would land at 996,032,704.
    EXPECT_EQ(FindUnsuppressedFrequency(table, true, 4'291'000'000u, 0xFFFFFFFFu, 1'000'000'000, true), 0u);
}

}  // namespace
}  // namespace receiver
