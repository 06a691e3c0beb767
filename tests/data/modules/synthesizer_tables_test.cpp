// FRONTEND 1's synthesizer tables as the firmware carries them: the normal
// table's given rows and N change points, the ranges of N and R, and the
// coarse table as given.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "data/modules/synthesizer_tables.h"

namespace romdata {
namespace {

using Rows = std::vector<SynthesizerTableRow>;

// Copies a synthesizer table without its ending row, so that the checks see real rows alone. The
// tests compare those rows directly by start, N and R, or pass them through perMhz, which spreads
// each row over the MHz up to the next row's start. That map lets the N test ask for the value at
// a single frequency and look across a change point.
template <std::size_t N>
Rows rowsOf(const std::array<SynthesizerTableRow, N>& table) {
    return Rows(table.begin(), table.end() - 1);
}

// Compares field by field; std::equal takes it as its predicate, so N and R must match as well as
// the start.
bool sameRow(const SynthesizerTableRow& a, const SynthesizerTableRow& b) {
    return a.start == b.start && a.n == b.n && a.r == b.r;
}

// N and R of each MHz the table covers.
std::map<int, SynthesizerTableRow> perMhz(const Rows& rows) {
    std::map<int, SynthesizerTableRow> mhz;
    // The last row only closes the range and gets no MHz of its own: 6593 fills 6593 to 6599, and
    // 6600 stays out of the map. Writing i + 1 < size() also keeps an empty table from wrapping
    // below zero.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        for (int m = rows[i].start; m < rows[i + 1].start; ++m) mhz[m] = rows[i];
    }
    return mhz;
}

TEST(SynthesizerTableTest, TheNormalTableHoldsItsGivenRowsBetweenItsEnds) {
    const Rows rows = rowsOf(kNormalSynthesizerTable);
    // Must stop the test on a mismatch, since the comparisons below step seven rows from the front
    // and five from the back.
    ASSERT_EQ(rows.size(), 622u);
    EXPECT_EQ(kNormalSynthesizerTable.back().start, 0) << "the ending row";
    const Rows first = {{3400, 10, 11}, {3402, 10, 7}, {3407, 10, 8}, {3410, 10, 7},
                        {3412, 10, 11}, {3414, 10, 8}, {3415, 10, 6}};
    const Rows last = {{6577, 20, 5}, {6582, 20, 9}, {6586, 20, 5}, {6593, 20, 6}, {6600, 20, 6}};
    EXPECT_TRUE(std::equal(first.begin(), first.end(), rows.begin(), sameRow));
    EXPECT_TRUE(std::equal(last.begin(), last.end(), rows.end() - 5, sameRow));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_GE(rows[i].n, 10) << rows[i].start;
        EXPECT_LE(rows[i].n, 20) << rows[i].start;
        EXPECT_GE(rows[i].r, 4) << rows[i].start;
        EXPECT_LE(rows[i].r, 11) << rows[i].start;
        if (i == 0) continue;
        EXPECT_GT(rows[i].start, rows[i - 1].start);
        // Only the closing row repeats the one before it.
        if (i + 1 < rows.size()) {
            EXPECT_FALSE(rows[i].n == rows[i - 1].n && rows[i].r == rows[i - 1].r) << rows[i].start;
        }
    }
}

TEST(SynthesizerTableTest, NChangesWhereTheModuleSaysSo) {
    const std::map<int, SynthesizerTableRow> mhz = perMhz(rowsOf(kNormalSynthesizerTable));
    // 6600 - 3400 = 3200, so the rows leave no gap between the first start and the closing one.
    ASSERT_EQ(mhz.size(), 3200u);
    EXPECT_EQ(mhz.begin()->first, 3400);
    const std::map<int, int> changes = {{3400, 10}, {3469, 11}, {3782, 12}, {4176, 13}, {4499, 14}, {4827, 15},
                                        {5132, 16}, {5468, 17}, {5796, 18}, {6121, 19}, {6441, 20}};
    for (const auto& [m, row] : mhz) {
        // upper_bound finds the first change above m, and the entry before it is the one in force:
        // 3468 finds 3469 and steps back to 3400, giving 10, while 3469 itself gives 11. The map
        // starts at the lowest MHz, so there is an entry to step back to.
        auto change = changes.upper_bound(m);
        const int n = std::prev(change)->second;
        if (m >= 3782 && m <= 3841) {
            EXPECT_TRUE(row.n == 11 || row.n == 12) << m;
        } else if (m >= 5135 && m <= 5140) {
            // The change map alone would give 16 here, from its entry at 5132.
            EXPECT_EQ(row.n, 15) << m;
        } else {
            EXPECT_EQ(row.n, n) << m;
        }
    }
    for (const auto& [m, n] : changes) {
        EXPECT_EQ(mhz.at(m).n, n) << m;
        // 3399 is not in the map, and at() would throw for it.
        if (m > 3400) {
            EXPECT_NE(mhz.at(m - 1).n, n) << m;
        }
    }
    // Alternating from 3,782 to 3,841 MHz, and 15 again from 5,135 to 5,140.
    int alternations = 0;
    // Counts changes between neighbouring MHz, starting at 3783 so that the first step from 11 to
    // 12 at 3782 is left out.
    for (int m = 3783; m <= 3841; ++m) alternations += mhz.at(m).n != mhz.at(m - 1).n ? 1 : 0;
    EXPECT_GE(alternations, 4);
    EXPECT_EQ(mhz.at(3841).n, 11);
    EXPECT_EQ(mhz.at(3842).n, 12);
    EXPECT_EQ(mhz.at(5134).n, 16);
    EXPECT_EQ(mhz.at(5141).n, 16);
}

TEST(SynthesizerTableTest, TheCoarseTableHasItsHundredRows) {
    const Rows rows = rowsOf(kCoarseSynthesizerTable);
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_TRUE(sameRow(rows.front(), {3400, 10, 11}));
    EXPECT_TRUE(sameRow(rows[5], {3466, 11, 5}));
    EXPECT_TRUE(sameRow(rows.back(), {6557, 20, 6}));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_GE(rows[i].n, 10);
        EXPECT_LE(rows[i].n, 20);
        EXPECT_GE(rows[i].r, 5);
        EXPECT_LE(rows[i].r, 11);
        if (i > 0) {
            EXPECT_GT(rows[i].start, rows[i - 1].start);
        }
    }
}

}  // namespace
}  // namespace romdata
