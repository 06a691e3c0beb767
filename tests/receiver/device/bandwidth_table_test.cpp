// Look-ups in the two bandwidth tables: rows by index, the row a bandwidth
// in Hz selects (at and between rows, ties, beyond the ends), stepping to
// the ends, and the level corrections and default measurement times.

#include <gtest/gtest.h>

#include <vector>

#include "data/receiver/bandwidth_tables.h"
#include "receiver/device/bandwidth_table.h"

namespace receiver {
namespace {

// Runs CBandwidthTable on the IF and the panorama span rows, which share one class and differ only
// in the rows given to SetRows. Expected results sit in case lists, and each loop feeds one case
// through the look-ups, checking the returned value and then the StatusRecord the call filled in.
// Row indexes start at 0 and end at 11 for IF and 16 for spans, so the same frequency can select
// different indexes in the two tables.
constexpr StatusRecord kOk{};
constexpr StatusRecord kNotInstalled{35, 7, 0};
constexpr StatusRecord kTooHigh{35, 3, 0};
constexpr StatusRecord kTooLow{35, 2, 0};

class BandwidthTableTest : public ::testing::Test {
protected:
    BandwidthTableTest() {
        ifTable.SetRows(romdata::kIfBandwidthRows);
        spanTable.SetRows(romdata::kIfPanoramaSpanRows);
    }

    CBandwidthTable ifTable;
    CBandwidthTable spanTable;
};

// An expected index of -1 means that no row is near enough, and the loop then also expects
// kNotInstalled.
struct NearestCase {
    std::int32_t hz;
    std::int32_t ifIndex;
    std::int32_t spanIndex;
    const char* why;
};

// The quarter is taken from the row's bandwidth, not the requested one, and the limit itself still
// counts. At 225 Hz both rows are 75 away: 150 / 4 is too small and 300 / 4 is exactly 75, so row
// 1 wins although row 0 is narrower. The tie rule applies only when both rows qualify, as at 135
// kHz.
TEST_F(BandwidthTableTest, ABandwidthSelectsTheNearestRowWithinAQuarterTiesToTheNarrower) {
    const std::vector<NearestCase> cases{
        {150, 0, 0, "at the first row"},
        {187, 0, 0, "37 away: within 150 / 4"},
        {190, -1, -1, "40 beyond 150 / 4 and 110 beyond 300 / 4"},
        {113, 0, 0, "37 below the first row"},
        {112, -1, -1, "38 below the first row"},
        {225, 1, 1, "75 from both rows: only 300 Hz has it within a quarter"},
        {135'000, 10, 12, "15 kHz from 120 and 150 kHz: the narrower wins"},
        {140'000, 11, 13, "nearer to 150 kHz"},
        {150'000, 11, 13, "at the last IF row"},
        {187'500, 11, 14, "37.5 kHz above the last IF row: within its quarter"},
        {187'501, -1, 14, "beyond the last IF row's quarter"},
        {1'000'000, -1, 16, "the widest span"},
        {1'250'001, -1, -1, "beyond the widest span's quarter"},
        {28'000, 8, 9, "30 kHz is nearer than 25 kHz"},
        {27'500, 8, 8, "a span tie between 25 and 30 kHz: the narrower wins"},
        {0, -1, -1, "zero"},
        {-2'147'483'647 - 1, -1, -1, "the most negative value"},
        {2'147'483'647, -1, -1, "the largest value"},
    };
    for (const NearestCase& c : cases) {
        // Starting from a non-zero record proves that FindNearest writes the status on success
        // too, since an untouched record would not equal kOk.
        StatusRecord status{1, 1, 1};
        EXPECT_EQ(ifTable.FindNearest(&status, c.hz), c.ifIndex) << c.hz << ": " << c.why;
        EXPECT_EQ(status, c.ifIndex < 0 ? kNotInstalled : kOk) << c.hz;
        status = {1, 1, 1};
        EXPECT_EQ(spanTable.FindNearest(&status, c.hz), c.spanIndex) << c.hz << ": " << c.why;
        EXPECT_EQ(status, c.spanIndex < 0 ? kNotInstalled : kOk) << c.hz;
    }
}

// The values up and down are the indexes returned by the steps; lookUpStatus serves both the
// bandwidth and the correction look-up.
struct IndexCase {
    std::int32_t index;
    std::int32_t bandwidth;
    std::int32_t correction;
    std::int32_t up;
    StatusRecord upStatus;
    std::int32_t down;
    StatusRecord downStatus;
    StatusRecord lookUpStatus;
};

TEST_F(BandwidthTableTest, RowsAreFoundByIndexAndSteppedUpAndDownToTheEnds) {
    const std::vector<IndexCase> cases{
        {0, 150, 218, 1, kOk, 0, kTooLow, kOk},
        {6, 9'000, 395, 7, kOk, 5, kOk, kOk},
        {11, 150'000, 518, 11, kTooHigh, 10, kOk, kOk},
        // An index the table does not have: the look-ups answer 1, stepping
        // up reports the upper end, stepping down comes from past the widest
        // row.
        {12, 1, 1, 12, kTooHigh, 11, kOk, kNotInstalled},
        {-1, 1, 1, -1, kTooHigh, 11, kOk, kNotInstalled},
    };
    for (const IndexCase& c : cases) {
        StatusRecord status{};
        EXPECT_EQ(ifTable.GetBandwidth(c.index, &status), c.bandwidth) << c.index;
        EXPECT_EQ(status, c.lookUpStatus) << c.index;
        // Cleared between calls, so that a kNotInstalled from the look-up before cannot pass for
        // this one's result.
        status = {};
        EXPECT_EQ(ifTable.GetLevelCorrection(c.index, &status), c.correction) << c.index;
        EXPECT_EQ(status, c.lookUpStatus) << c.index;
        status = {};
        EXPECT_EQ(ifTable.NextUp(c.index, &status), c.up) << c.index;
        EXPECT_EQ(status, c.upStatus) << c.index;
        status = {};
        EXPECT_EQ(ifTable.NextDown(c.index, &status), c.down) << c.index;
        EXPECT_EQ(status, c.downStatus) << c.index;
    }
    EXPECT_EQ(ifTable.PositionOf(7), 7u);
    // Rows occupy positions 0 to 11, so 12 names no row and must not be used to read one.
    EXPECT_EQ(ifTable.PositionOf(12), 12u) << "the row count";
}

TEST_F(BandwidthTableTest, EndsAndDefaultMeasurementTimesPerDemodulation) {
    EXPECT_EQ(ifTable.FirstIndex(), 0);
    EXPECT_EQ(ifTable.LastIndex(), 11);
    EXPECT_EQ(ifTable.MinBandwidth(), 150);
    EXPECT_EQ(ifTable.MaxBandwidth(), 150'000);
    EXPECT_EQ(spanTable.LastIndex(), 16);
    EXPECT_EQ(spanTable.MaxBandwidth(), 1'000'000);
    // The first argument picks the demodulation and the second the row index, so (0, 2) below is
    // FM at row 2.
    EXPECT_EQ(ifTable.GetParameter(0, 0), 500'000) << "FM";
    EXPECT_EQ(ifTable.GetParameter(1, 0), 100'000) << "AM";
    EXPECT_EQ(ifTable.GetParameter(0, 2), 200'000);
    EXPECT_EQ(ifTable.GetParameter(5, 8), 20'000);
    // GetBandwidth answers 1 for such an index; here 99 falls back to row 11.
    EXPECT_EQ(ifTable.GetParameter(0, 99), 100'000) << "an unknown index reads the widest row";
    EXPECT_EQ(CBandwidthTable{}.GetParameter(0, 0), 0) << "no rows";
}

}  // namespace
}  // namespace receiver
