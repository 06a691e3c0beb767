// The analog IF SECTION on the simulated board: its level correction by
// bandwidth and temperature, the gain curves built from its records
// (whatever temperatures and steps they give), the reference switch, the
// overload estimate, its start with the signal processor, the built-in
// test's bandwidths and result check, and its failure texts.

#include <functional>

#include "analog_fixture.h"
#include "data/receiver/bandwidth_tables.h"
#include "modules/analog/if_section_module.h"
#include "modules/base/test_results.h"
#include "receiver/device/bandwidth_table.h"
#include "signal_processor_fakes.h"

namespace modules::testing {
namespace {

// Reference input, +12V, +5V, IF2 level, -, -, -, the processor's +5V.
const char* const kReadings = "4000 48000 20000 6000 0 0 0 20000";

// Tests set the fake processor's fields (bandwidth, levels, gain mode) and read back what the
// section makes of them, or what the section handed to the processor at its start. The processor
// is declared before the section that points to it, so it is destroyed after it.
class IfSectionTest : public AnalogModuleTest {
protected:
    IfSectionTest() : AnalogModuleTest(board::AnalogModuleKind::ifSection, "if-section", kReadings) {
        // The partner is set before any start, because Start already passes the level table and
        // the first bandwidth values to it.
        section.SetPartner(&processor);
    }

    // Starts in a process with a memory of `records`, or without memory,
    // and runs `then` in the same process.
    void start(const std::string* records, std::uint32_t variant = 0, const std::function<void()>& then = {}) {
        // A null pointer means a module without memory, which runs on its defaults. An empty
        // string is different: the memory then exists with its identity and record 18010, but has
        // no gain or level records.
        if (records != nullptr) {
            fitMemory(0x2C0, "identity order 40410100 variant " + std::to_string(variant) +
                                 " name \"IF SECTION\" record 18010 i16 4000 i16 1000 i16 0 i16 0 end " + *records);
        }
        give(section, "IF SECTION", 0x2C0, records != nullptr ? &reader_ : nullptr, variant);
        inProcess([&] {
            section.Start();
            if (then) then();
        });
    }
    // This overload takes text and literals but no `then`; a test that needs both passes the
    // address of its records to the other one.
    void start(const std::string& records, std::uint32_t variant = 0) { start(&records, variant); }

    // A wide range over every bandwidth with no gain and no offset: the
    // correction is the curve's value.
    static std::string curve(int first, int step, const std::vector<int>& points) {
        // The last three numbers are the first point's temperature, the degrees between points and
        // the number of points. curve(20, 10, {10, 20}) puts 10 at 20 degrees and 20 at 30
        // degrees.
        std::string record = "record 18012 u32 0 u32 1000000 u32 0 i16 0 i16 0 i16 " + std::to_string(first) +
                             " i16 " + std::to_string(step) + " u16 " + std::to_string(points.size());
        // The points are signed bytes, so a curve value must stay within -128 to 127.
        for (const int p : points) record += " i8 " + std::to_string(p);
        return record + " end ";
    }

    std::int32_t correctionAt(std::int32_t temperature) {
        section.SetTemperature(temperature);
        // The preset is no value that a curve can give, so a correction that was not written fails
        // the comparison.
        std::int32_t out = -9999;
        EXPECT_EQ(section.GetLevelCorrection(&out), 0) << temperature;
        return out;
    }

    FakeDspIfSection processor;
    CIfSection section;
};

TEST_F(IfSectionTest, WithoutMemoryTheDefaultRangesGiveTheCorrectionAtMinus40Degrees) {
    start(nullptr);
    EXPECT_EQ(section.temperature, -40);
    struct Case {
        std::uint32_t bandwidth;
        std::int32_t answer;
        std::int32_t correction;
    };
    // 11.8 kHz lies in neither default range: the answer is -1 and the caller's value stays
    // untouched at 4711.
    for (const Case c : {Case{30'000, 0, 166}, Case{9'000, 0, 168}, Case{11'800, -1, 4711}}) {
        processor.bandwidth = c.bandwidth;
        std::int32_t out = 4711;
        EXPECT_EQ(section.GetLevelCorrection(&out), c.answer) << c.bandwidth;
        EXPECT_EQ(out, c.correction) << c.bandwidth;
    }
    EXPECT_EQ(processor.levelTable.size(), 43u);
    EXPECT_EQ(processor.levelTable.front(), 4095u) << "the ROM table";
    // The second number is where range 1 begins: 12 kHz by default, but 0 when a memory is fitted
    // that has no gain record.
    EXPECT_EQ(processor.initialisedWith, (std::vector<std::uint32_t>{0, 12'000}));
    EXPECT_EQ(writes(0xCA), (std::vector<Bytes>{{0x00}}));
    EXPECT_EQ(writes(0xC9), (std::vector<Bytes>{{0x00, 0x09, 0xC7}, {0x20, 0x02}, {0xFC, 0x19}}));
}

TEST_F(IfSectionTest, WithoutSignalProcessorThereIsNoCorrection) {
    section.SetPartner(nullptr);
    start(nullptr);
    std::int32_t out = 4711;
    EXPECT_EQ(section.GetLevelCorrection(&out), -1);
    // -400 is also the answer for a level too low to measure, so a caller cannot tell the two
    // cases apart.
    EXPECT_EQ(section.ReadIfLevel(), -400);
}

TEST_F(IfSectionTest, TheMemorysLevelTableGoesToTheSignalProcessor) {
    std::string table = "record 18011 u16 0 u32 0 u16 43";
    // The 43 values fall from 3000 to 3000 - 42 = 2958, so the first and last entries show that
    // the table arrived whole and in order.
    for (int i = 0; i < 43; ++i) table += " u16 " + std::to_string(3000 - i);
    start(table + " end ", 0);
    EXPECT_TRUE(section.hasOwnLevelTable());
    EXPECT_EQ(processor.levelTable.front(), 3000u);
    EXPECT_EQ(processor.levelTable.back(), 2958u);
    EXPECT_EQ(processor.initialisedWith, (std::vector<std::uint32_t>{0, 0})) << "no gain record: range 1 from 0 Hz";
}

TEST_F(IfSectionTest, ALevelTableOfAnotherCountIsIgnored) {
    // The table must have exactly 43 entries. With a count of 42 the ROM table, which begins with
    // 4095, goes to the processor instead.
    start("record 18011 u16 0 u32 0 u16 42 u16 1 u16 2 end ");
    EXPECT_FALSE(section.hasOwnLevelTable());
    EXPECT_EQ(processor.levelTable.front(), 4095u);
}

TEST_F(IfSectionTest, CurvesRunStraightBetweenTheirPointsAndFlatBeyond) {
    start(curve(20, 10, {10, 20}));
    struct Case {
        std::int32_t temperature;
        std::int32_t correction;
    };
    // 25 degrees is halfway between the points and gives 15. -55 and 125 degrees lie outside the
    // table's -40 to +119 and get the values at its ends.
    for (const Case c : {Case{20, 10}, Case{25, 15}, Case{30, 20}, Case{119, 20}, Case{0, 10}, Case{-40, 10},
                         Case{-55, 10}, Case{125, 20}}) {
        EXPECT_EQ(correctionAt(c.temperature), c.correction) << c.temperature;
    }
}

TEST_F(IfSectionTest, ACurveOfOnePointIsFlat) {
    start(curve(30, 10, {-7}));
    for (const std::int32_t t : {-40, 30, 119}) EXPECT_EQ(correctionAt(t), -7) << t;
}

// Points below -40 degrees and a last point far above +119 stay within the
// curve's table; the lines through them still give the values inside.
TEST_F(IfSectionTest, CurvePointsOutsideTheTableAreCutAtItsEnds) {
    // The points lie at -100, -50, 0, 50 and 100 degrees. At -40 the line from 50 to 100 has risen
    // by 10, giving 60. At 75 it is halfway from 120 to 127, and 123.5 loses its fraction.
    start(curve(-100, 50, {0, 50, 100, 120, 127}));
    EXPECT_EQ(correctionAt(-40), 60) << "10 degrees above the point at -50";
    EXPECT_EQ(correctionAt(0), 100);
    EXPECT_EQ(correctionAt(75), 123);
    EXPECT_EQ(correctionAt(119), 127) << "the last point from 100 degrees on";
}

TEST_F(IfSectionTest, ACurveStepOfZeroDrawsNoLines) {
    // Both points fall on 20 degrees, so there is no slope to compute between them: the first
    // value holds below that temperature and the last from there on.
    start(curve(20, 0, {5, 9}));
    EXPECT_EQ(correctionAt(0), 5);
    EXPECT_EQ(correctionAt(30), 9) << "from the last point's temperature on";
}

TEST_F(IfSectionTest, TheReferenceSwitchTakesOnlyZeroAndOne) {
    start(nullptr, 0, [&] {
        EXPECT_EQ(section.SetExternalReference(2), -1);
        EXPECT_EQ(section.SetExternalReference(1), 0);
        EXPECT_EQ(section.testMask, 2u);
        EXPECT_EQ(section.SetExternalReference(0), 0);
        EXPECT_EQ(section.testMask, 0u);
    });
    // The first byte comes from the start. The refused value 2 has written nothing, and the test
    // mask followed the two accepted ones.
    EXPECT_EQ(writes(0xCA), (std::vector<Bytes>{{0x00}, {0x01}, {0x00}}));
}

TEST_F(IfSectionTest, VariantZeroIsNeverOverloaded) {
    start("", 0);
    EXPECT_EQ(section.GetOverloadThreshold(), 700);
    // 255 gives 958, well above the threshold of 700, and still there is no overload in this
    // variant. The scale differs by variant too: in variant 1 a reading of 200 already gives
    // 1,063.
    processor.levelAux = 255;
    EXPECT_EQ(section.ReadIfLevel(), 958);
    EXPECT_EQ(section.IsOverloaded(), 0);
    processor.levelAux = 10;
    EXPECT_EQ(section.ReadIfLevel(), -400) << "85, below 200";
}

TEST_F(IfSectionTest, VariantOneEstimatesTheOverloadFromTheIfLevelOrTheLastLevel) {
    start(nullptr, 1);
    EXPECT_EQ(section.GetOverloadThreshold(), 990);
    processor.levelAux = 100;
    EXPECT_EQ(section.ReadIfLevel(), 654);
    processor.levelAux = 200;
    EXPECT_EQ(section.IsOverloaded(), 1) << "1,063 above the threshold";
    // Below the measurable range the last level counts, less the
    // correction (166 at 30 kHz), against the MGC level.
    processor.levelAux = 50;
    // The last level counts as 666 / 10 = 66 dB in whole numbers. The MGC word carries its level
    // with 30 added: 49 is below 66 and reports an overload, 70 is above it and does not. Under
    // AGC the same last level reports nothing.
    processor.lastLevel = 666;
    EXPECT_EQ(section.IsOverloaded(), 0) << "AGC";
    processor.gainMode = 2;
    processor.mgcLevel = 0x400000 | (49 + 30);
    EXPECT_EQ(section.IsOverloaded(), 1) << "49 dB below (500 + 166) / 10 = 66 dB";
    processor.mgcLevel = 0x400000 | (70 + 30);
    EXPECT_EQ(section.IsOverloaded(), 0);
}

TEST_F(IfSectionTest, TheTestCoversTheWidestBandwidthAndTheWidestNarrowOne) {
    receiver::CBandwidthTable table;
    table.SetRows(romdata::kIfBandwidthRows);
    // The global points to a local table, so it must be cleared before the test returns. The
    // checks in between are EXPECTs for that reason: a failing ASSERT would return early and leave
    // the pointer dangling.
    receiver::IfBandwidthTable = &table;
    start(nullptr);
    EXPECT_EQ(section.FirstTestBandwidth(), 150'000u);
    EXPECT_EQ(section.NextTestBandwidth(), 9'000u);
    // 0 ends the walk that FirstTestBandwidth began; there is one bandwidth for each of the two
    // ranges.
    EXPECT_EQ(section.NextTestBandwidth(), 0u);
    receiver::IfBandwidthTable = nullptr;
}

TEST_F(IfSectionTest, FailedRangesAreReportedAsTheirPrefilters) {
    start(nullptr);
    CTestResults results;
    // 300 and 400 are the limits and the number after them is the measured level: 100 fails and
    // 350 passes. The bandwidth assigns the result to a range.
    results.AddResult(0, 100'000'000, 150'000, 0, 300, 400, 100, 0);
    results.AddResult(0, 100'000'000, 9'000, 0, 300, 400, 350, 0);
    EXPECT_EQ(section.CheckTestResults(&results), 1);
    ASSERT_EQ(results.errorCount, 1);
    EXPECT_EQ(results.errors[0], (receiver::StatusRecord{37, 50, 0})) << "the wide prefilter";
    // Without this the failed wide result would still count, and the first error would not be the
    // narrow one.
    results.Clear();
    results.AddResult(0, 100'000'000, 150'000, 0, 300, 400, 350, 0);
    results.AddResult(0, 100'000'000, 9'000, 0, 300, 400, 100, 0);
    EXPECT_EQ(section.CheckTestResults(&results), 1);
    EXPECT_EQ(results.errors[0], (receiver::StatusRecord{37, 51, 0}));
}

TEST_F(IfSectionTest, RangesGivenTheOtherWayRoundExchangeThePrefilterTexts) {
    // The first gain record becomes range 1 and the second range 2. The text goes by the
    // bandwidths a range covers, not by its number, while the errors come in the order of the
    // ranges. A range without any result counts as failed, which makes two errors from one result.
    start("record 18012 u32 0 u32 11500 u32 0 i16 37 i16 538 i16 0 i16 0 u16 0 end "
          "record 18012 u32 12000 u32 150000 u32 0 i16 37 i16 536 i16 0 i16 0 u16 0 end ");
    CTestResults results;
    results.AddResult(0, 100'000'000, 150'000, 0, 300, 400, 100, 0);
    EXPECT_EQ(section.CheckTestResults(&results), 1);
    ASSERT_EQ(results.errorCount, 2);
    EXPECT_EQ(results.errors[0], (receiver::StatusRecord{37, 51, 0})) << "range 1, narrow now, had no results";
    EXPECT_EQ(results.errors[1], (receiver::StatusRecord{37, 50, 0})) << "range 2, wide now, failed";
}

TEST_F(IfSectionTest, TheFailureTextSaysWhichTestPointFailed) {
    const std::string records =
        "record 18000 u16 0 text 12 \"EXT REF\" u16 4 u32 1 i16 500 i16 2000 end "
        "record 18000 u16 2 text 12 \"+5V\"     u16 4 u32 1 i16 4750 i16 5250 end "
        "record 18000 u16 7 text 12 \"DSP +5V\" u16 4 u32 1 i16 4750 i16 5250 end ";
    const auto checkAll = [&] {
        // The section keeps its own place in the round, so as many calls as there are test points
        // check each of them once.
        for (std::int32_t i = 0; i < section.testPointCount; ++i) {
            CTestPoint* culprit = nullptr;
            section.CheckNextTestPoint(0x800, &culprit);
        }
    };
    std::vector<receiver::StatusRecord> statuses;
    start(&records, 0, [&] {
        checkAll();
        statuses.push_back(section.GetStatus());
        // A channel set to 0 stays there, so the failures add up: +5V alone gives text 36, EXT REF
        // as well gives 48, and DSP +5V on top gives 45. The order of the channels therefore
        // matters to the expected list.
        for (const std::int32_t channel : {2, 0, 7}) {
            devices_.adc().setChannel(channel, 0);
            checkAll();
            statuses.push_back(section.GetStatus());
        }
    });
    EXPECT_EQ(statuses, (std::vector<receiver::StatusRecord>{{}, {59, 36, 0}, {59, 48, 0}, {59, 45, 0}}));
}

}  // namespace
}  // namespace modules::testing
