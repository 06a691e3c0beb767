// Stepping through a bandwidth table by its rows' indices.

#include <gtest/gtest.h>

#include "data/receiver/bandwidth_tables.h"
#include "receiver/device/bandwidth_table.h"

namespace receiver {
namespace {

TEST(BandwidthTableTest, RowsAreFoundByIndexAndSteppedUpAndDownToTheEnds) {
    CBandwidthTable table;
    table.SetRows(romdata::kIfBandwidthRows);
    StatusRecord status{};
    EXPECT_EQ(table.GetBandwidth(6, &status), 9'000);
    EXPECT_EQ(table.NextUp(6, &status), 7);
    EXPECT_EQ(table.NextDown(6, &status), 5);
    EXPECT_EQ(status, (StatusRecord{})) << "no error within the table";
    EXPECT_EQ(table.NextUp(11, &status), 11);
    EXPECT_EQ(status, (StatusRecord{35, 3, 0})) << "the widest row";
    status = {};
    EXPECT_EQ(table.NextDown(0, &status), 0);
    EXPECT_EQ(status, (StatusRecord{35, 2, 0})) << "the narrowest row";
    status = {};
    EXPECT_EQ(table.GetBandwidth(12, &status), 0);
    EXPECT_EQ(status, (StatusRecord{35, 7, 0})) << "\"Bandwidth not installed\"";
    status = {};
    EXPECT_EQ(table.NextUp(-1, &status), -1);
    EXPECT_EQ(status, (StatusRecord{35, 7, 0}));
}

}  // namespace
}  // namespace receiver
