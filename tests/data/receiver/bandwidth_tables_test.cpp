// The rows of the two bandwidth tables: each row's index is its place, the
// bandwidths grow from row to row, and each level correction is ten times
// the bandwidth's logarithm in 0.1 dB, rounded.

#include "data/receiver/bandwidth_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>

namespace romdata {
namespace {

void checkRows(std::span<const receiver::BandwidthRow> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const receiver::BandwidthRow& row = rows[i];
        EXPECT_EQ(row.index, static_cast<std::int32_t>(i));
        if (i > 0) {
            EXPECT_GT(row.bandwidth, rows[i - 1].bandwidth) << i;
        }
        EXPECT_EQ(row.levelCorrection, std::lround(100 * std::log10(static_cast<double>(row.bandwidth)))) << i;
        EXPECT_GE(row.timeFm, row.time) << i;
    }
}

TEST(BandwidthTablesTest, RowsAreInOrderWithTheirLevelCorrections) {
    checkRows(kIfBandwidthRows);
    checkRows(kIfPanoramaSpanRows);
    EXPECT_EQ(kIfBandwidthRows.back().bandwidth, 150'000);
    EXPECT_EQ(kIfPanoramaSpanRows.back().bandwidth, 1'000'000);
}

}  // namespace
}  // namespace romdata
