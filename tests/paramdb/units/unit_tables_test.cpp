// Checks the ROM unit tables: the neighbours of every unit, the form of every
// conversion-table entry, and the scale records.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "data/parameters/unit_tables.h"
#include "kernel/core/framework_call.h"

namespace paramdb {
namespace {

// Neighbour numbers pass this check before they index kUnitRecords. The type is signed, so the
// lower bound matters as much as the upper one.
bool isUnit(std::int16_t unit) { return unit >= 0 && unit < kUnitCount; }

TEST(UnitTables, NeighboursAreMutualAndOfOneClass) {
    for (std::int16_t unit = 0; unit < kUnitCount; ++unit) {
        const UnitRecord& record = romdata::kUnitRecords[unit];
        EXPECT_LT(record.conversionKind, kConversionKindCount) << unit;
        EXPECT_TRUE(record.defaultSlot == kernel::kNone || record.defaultSlot < kDefaultSlotCount) << unit;
        if (record.nextLarger != kernel::kNone) {
            // An assertion rather than an expectation: the number is used as an index next, so a
            // bad one has to end the test first.
            ASSERT_TRUE(isUnit(record.nextLarger)) << unit;
            const UnitRecord& larger = romdata::kUnitRecords[record.nextLarger];
            EXPECT_EQ(larger.nextSmaller, unit) << unit;
            EXPECT_EQ(larger.quantityClass, record.quantityClass) << unit;
        }
        if (record.nextSmaller != kernel::kNone) {
            ASSERT_TRUE(isUnit(record.nextSmaller)) << unit;
            // The class needs no comparison here. The smaller unit must name this one as its
            // nextLarger, so its own pass through the loop compares the two classes.
            EXPECT_EQ(romdata::kUnitRecords[record.nextSmaller].nextLarger, unit) << unit;
        }
    }
}

TEST(UnitTables, EveryEntryNamesExactlyTheStepsOfItsOperation) {
    int conversions = 0;
    for (std::uint8_t source = 0; source < kConversionKindCount; ++source) {
        for (std::uint8_t target = 0; target < kConversionKindCount; ++target) {
            const UnitConversionEntry& entry = romdata::kUnitConversionTable[source][target];
            const ConversionOperation op = entry.operation;
            const bool scales = op == ConversionOperation::Scale || op == ConversionOperation::LevelThenScale ||
                                op == ConversionOperation::ScaleThenLevel;
            const bool levels = op == ConversionOperation::Level || op == ConversionOperation::LevelThenScale ||
                                op == ConversionOperation::ScaleThenLevel;
            EXPECT_TRUE(op == ConversionOperation::None || scales || levels) << int{source} << "," << int{target};
            // The paired checks leave an index no third state. For Level, scaleIndex must be
            // kNoStep and levelIndex below kLevelRoutineCount; a scaleIndex that is neither a
            // valid record nor kNoStep fails the second check.
            EXPECT_EQ(entry.scaleIndex < kScaleRecordCount, scales) << int{source} << "," << int{target};
            EXPECT_EQ(entry.scaleIndex == kNoStep, !scales) << int{source} << "," << int{target};
            EXPECT_EQ(entry.levelIndex < kLevelRoutineCount, levels) << int{source} << "," << int{target};
            EXPECT_EQ(entry.levelIndex == kNoStep, !levels) << int{source} << "," << int{target};
            // Ordered pairs are counted, so a conversion and its reverse add 2.
            conversions += op != ConversionOperation::None ? 1 : 0;
        }
        EXPECT_EQ(romdata::kUnitConversionTable[source][source].operation, ConversionOperation::None);
    }
    // 26 with unity, 10 between other decimal kinds, 3 special, 6 between
    // volts and dB(µV), 24 dB offsets, 54 with dBm.
    EXPECT_EQ(conversions, 123);
}

TEST(UnitTables, ScaleRecordsArePowersOfTenAndDecibelSteps) {
    for (std::uint8_t i = 0; i < 75; ++i) {
        // Record 0 is 10^-36, record 36 is 1 and record 74 is 10^38. The tolerance is scaled by
        // the factor because no fixed one would suit both ends.
        const double factor = std::pow(10.0, i - 36);
        EXPECT_NEAR(romdata::kUnitScaleRecords[i].factor, factor, factor * 1e-15) << int{i};
        EXPECT_EQ(romdata::kUnitScaleRecords[i].offset, 0.0);
    }
    EXPECT_EQ(romdata::kUnitScaleRecords[75].offset, -480.0);
    EXPECT_EQ(romdata::kUnitScaleRecords[82].offset, -60.0);
    EXPECT_EQ(romdata::kUnitScaleRecords[83].offset, 60.0);
    EXPECT_EQ(romdata::kUnitScaleRecords[90].offset, 480.0);
    // Index 36 + n stands for 10^n here too. 10^9 is the largest power of ten below 2^31, and the
    // next one is held as 0 instead of being clamped.
    EXPECT_EQ(romdata::kUnitFixedScaleRecords[36 + 9].factor.integer, 1000000000);
    EXPECT_EQ(romdata::kUnitFixedScaleRecords[36 - 3].factor.fraction, 2147483) << "2^31 / 1000 rounded down";
    EXPECT_EQ(romdata::kUnitFixedScaleRecords[36 + 10].factor.integer, 0) << "10^10 does not fit";
}

}  // namespace
}  // namespace paramdb
