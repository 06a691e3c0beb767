// The PRESELECTOR on the simulated board: filter paths and tracking DAC by
// frequency, the attenuator, the level correction from its tables, sweep
// segments, the walk over its test points, the test switches, the result
// check, and calibration records that claim more than the tables take.

#include <functional>

#include "analog_fixture.h"
#include "modules/analog/preselector_module.h"
#include "modules/base/test_results.h"

namespace modules::testing {
namespace {

// Checks a CPreselector from two sides: the bytes it writes to the simulated filter, switch, DAC
// and latch devices, and the values its getters return. Calibration reaches the module as record
// text, which the helpers build and the fixture fits as a memory before Start reads it. Start and
// the calls that tune or switch run inside a simulated process, because switching can wait for
// relays to settle. The module belongs to the fixture, so its state outlives that process and
// lookups may follow outside it.
constexpr std::uint8_t kFilter = CPreselector::kFilter;
constexpr std::uint8_t kSwitches = CPreselector::kSwitches;
constexpr std::uint8_t kDac = CPreselector::kDac;
constexpr std::uint8_t kLatch = CPreselector::kLatch;

// Level tables as the default rack has them: table 1 from 0 Hz, tables 2
// to 5 from the tracking bands' starts, table 6 from 1.5 GHz, table 7 with
// the attenuator on.
std::string levelTable(int number, std::uint32_t start, std::uint32_t step, const std::vector<int>& points,
                       int offset = 0, int coefficient = 0) {
    // The record holds the coefficient before the offset, the reverse of the parameter order. The
    // fixed 25 is the reference temperature from which the coefficient counts.
    std::string record = "record 18016 u16 " + std::to_string(number) + " i16 " + std::to_string(coefficient) +
                         " i16 25 i16 " + std::to_string(offset) + " u32 " + std::to_string(start) + " u32 " +
                         std::to_string(step) + " u16 " + std::to_string(points.size());
    // The points follow the count written just above, so the two agree here. Records that claim
    // more points than they carry have to be written out by hand.
    for (const int p : points) record += " i8 " + std::to_string(p);
    return record + " end ";
}

// A point is found by whole steps from the table's start. In table 4, 250 MHz gives (250 - 200) /
// 25 = 2, the third point, -22. Table 4 is the only one with a temperature coefficient, table 7
// the only one with an offset.
const std::string kLevelTables = levelTable(1, 0, 1'000'000, {-8, -9}) + levelTable(2, 20'000'000, 5'000'000, {-15}) +
                                 levelTable(3, 80'000'000, 10'000'000, {-18}) +
                                 levelTable(4, 200'000'000, 25'000'000, {-20, -21, -22, -23}, 0, -20) +
                                 levelTable(5, 650'000'000, 50'000'000, {-24}) +
                                 levelTable(6, 1'500'000'000, 100'000'000, {-30}) +
                                 levelTable(7, 0, 100'000'000, {2, 1}, -100);

// Both limit pairs of a point carry the same window, 800 to 1200, but under different keys, 0x4
// and 0x1000. These are the bits the test switches set in testMask, so a point has limits in both
// switch positions that are checked.
const char* const kSwitchTestPoints =
    "record 18000 u16 2 text 12 \"TESTGEN A\" u16 8 u32 4 i16 800 i16 1200 u32 0x1000 i16 800 i16 1200 end "
    "record 18000 u16 3 text 12 \"TESTGEN B\" u16 8 u32 4 i16 800 i16 1200 u32 0x1000 i16 800 i16 1200 end "
    "record 18000 u16 4 text 12 \"TESTGEN L\" u16 8 u32 4 i16 800 i16 1200 u32 0x1000 i16 800 i16 1200 end ";

class PreselectorTest : public AnalogModuleTest {
protected:
    PreselectorTest()
        : AnalogModuleTest(board::AnalogModuleKind::preselector, "preselector", "60000 20000 4000 4000 4000 0 0 0") {}

    // Starts the module in a process, with a memory of `records` or without
    // memory, and runs `then` in the same process.
    void start(const std::string* records, const std::function<void()>& then = {}) {
        // The identity and record 18010 go ahead of the caller's records, so a test supplies only
        // what it is about. Without records no memory is fitted and the module gets no reader,
        // which leaves it on its defaults.
        if (records != nullptr) {
            fitMemory(0x140, "identity order 40410400 variant 0 name \"PRESELECTOR\" "
                             "record 18010 i16 4000 i16 1000 i16 0 i16 0 end " + *records);
        }
        give(preselector, "PRESELECTOR", 0x140, records != nullptr ? &reader_ : nullptr);
        // Start and the follow-up share one process, so the follow-up finds the module fully
        // started and may itself make calls that wait.
        inProcess([&] {
            preselector.Start();
            if (then) then();
        });
    }
    // A literal nullptr picks the pointer overload, as that needs no user-defined conversion. A
    // character pointer such as kSwitchTestPoints converts to a string and arrives here.
    void start(const std::string& records, const std::function<void()>& then = {}) { start(&records, then); }

    std::int32_t gainAt(std::uint64_t frequency) {
        // The start value is one no table yields, so a call that returns 0 without writing its
        // result still fails the comparison.
        std::int32_t out = -9999;
        EXPECT_EQ(preselector.GetGainCorrection(&out, frequency), 0);
        return out;
    }

    CPreselector preselector;
};

TEST_F(PreselectorTest, StartInitialisesTheDacAndTunesTo98Point5Mhz) {
    std::uint64_t took = 0;
    // Read before the module starts, because the fixture may already have selected the latch. Only
    // the difference counts.
    const unsigned latchesBefore = device(kLatch).selections();
    give(preselector, "PRESELECTOR", 0x140);
    // The time is taken inside the process and around Start alone, so setting up the process does
    // not add to it.
    inProcess([&] { took = elapsedUs([&] { preselector.Start(); }); });
    EXPECT_EQ(preselector.path(), 2);
    EXPECT_EQ(preselector.testMask, 0x2000u);
    // 98 MHz lies 2 MHz into the step from 96 MHz (0x18) to 100 MHz (0x1C).
    EXPECT_EQ(preselector.trackingValue(98), 0x1A);
    EXPECT_EQ(preselector.trackingCount(), 1500) << "one entry per MHz up to the end of band 3";
    EXPECT_EQ(preselector.lastDacValue(), 0x1A);
    EXPECT_EQ(writes(kFilter), (std::vector<Bytes>{{0x22}, {0x22}}));
    // After four zero bytes the tuning value goes out three times, as 0x0B followed by 0x1A. With
    // the two latches of the initialisation that makes the five selections expected below.
    EXPECT_EQ(writes(kDac), (std::vector<Bytes>{{0x00}, {0x00}, {0x00}, {0x00}, {0x0B}, {0x1A}, {0x0B}, {0x1A},
                                                {0x0B}, {0x1A}}));
    EXPECT_EQ(device(kLatch).selections() - latchesBefore, 5u) << "twice in the DAC's initialisation, after each value";
    EXPECT_EQ(writes(kSwitches), (std::vector<Bytes>{{0x03}, {0x03}}));
    EXPECT_GE(took, 199'000u) << "switch A settles";
}

TEST_F(PreselectorTest, PathsFollowTheFrequencyAndTheDacIsWrittenOnlyOnChange) {
    struct Case {
        std::uint64_t frequency;
        std::uint16_t path;
        std::uint8_t code;
        std::uint32_t mask;
    };
    start(nullptr, [&] {
        // A bit that belongs to no filter path. Tune has to replace the path's own bit and leave
        // this one, so the loop expects it beside a different path bit at each frequency.
        preselector.testMask |= 0x100000;
        const std::size_t dacWrites = writes(kDac).size();
        preselector.Tune(98'500'000);
        preselector.Tune(98'500'000);
        EXPECT_EQ(writes(kDac).size(), dacWrites) << "the same value again: no DAC write";
        // Path 2 is absent because Start has already tuned there. The order matters: on paths 1 to
        // 4 a DAC write is expected, which needs a tuning value other than the one written last.
        // Paths 0 and 5 have no tracking filter and must leave the DAC alone.
        for (const Case c : {Case{10'000'000, 0, 0x01, 0x0008}, Case{50'000'000, 1, 0x12, 0x0010},
                             Case{300'000'000, 3, 0x42, 0x0020}, Case{1'000'000'000, 4, 0x82, 0x0040},
                             Case{2'000'000'000, 5, 0x08, 0x0080}}) {
            const std::size_t before = writes(kDac).size();
            preselector.Tune(c.frequency);
            EXPECT_EQ(preselector.path(), c.path) << c.frequency;
            EXPECT_EQ(writes(kFilter).back(), Bytes{c.code}) << c.frequency;
            EXPECT_EQ(preselector.testMask, c.mask | 0x100000) << c.frequency;
            EXPECT_EQ(writes(kDac).size() > before, c.path >= 1 && c.path <= 4) << c.frequency;
        }
    });
}

TEST_F(PreselectorTest, TheAttenuatorSwitchesOutTheFiltersAndTheSegments) {
    start(kLevelTables, [&] {
        preselector.SetAttenuator(1);
        EXPECT_EQ(writes(kFilter).back(), Bytes{0x04});
        EXPECT_EQ(preselector.testMask, 0x4000u);
        // Tuning with the attenuator on leaves the filter byte at 0x04 but the frequency is
        // remembered: once the attenuator is off, path 3 for 500 MHz appears, with 0x42 and mask
        // 0x0020.
        preselector.Tune(500'000'000);
        EXPECT_EQ(writes(kFilter).back(), Bytes{0x04});
        EXPECT_EQ(preselector.NextSwitchFrequency(100'000'000), 3'000'000'000u);
        EXPECT_EQ(preselector.GetNoiseFigure(), 500);
        // Table 7 starts at 0 with steps of 100 MHz, so 250 MHz asks for index 2 of two points and
        // gets the last one, 1. With the offset this makes -99.
        EXPECT_EQ(gainAt(250'000'000), -100 + 1) << "table 7: its offset, and its last point beyond its points";
        preselector.SetAttenuator(0);
    });
    EXPECT_EQ(writes(kFilter).back(), Bytes{0x42});
    EXPECT_EQ(preselector.testMask, 0x0020u);
    EXPECT_EQ(preselector.GetNoiseFigure(), 145);
}

TEST_F(PreselectorTest, SweepSegmentsEndAtTheFilterSwitches) {
    start(kLevelTables);
    struct Case {
        std::uint64_t frequency;
        std::uint64_t next;
    };
    // The cases are out of order on purpose of the lookup: 10 MHz after 30 MHz must still find the
    // first segment. 33.5 and 722 MHz lie inside tracking bands, so segments also end between
    // filter switches. Above the last segment the answer stays at 3 GHz.
    for (const Case c : {Case{0, 20'000'000}, Case{30'000'000, 33'500'000}, Case{10'000'000, 20'000'000},
                         Case{700'000'000, 722'000'000}, Case{2'900'000'000, 3'000'000'000},
                         Case{3'500'000'000, 3'000'000'000}}) {
        EXPECT_EQ(preselector.NextSwitchFrequency(c.frequency), c.next) << c.frequency;
    }
    EXPECT_LE(preselector.segmentCount(), kMaxSegments);
    // The first segment runs from 0 to 20 MHz, hence a middle of 10 MHz.
    EXPECT_EQ(preselector.segment(0).middle, 10'000'000u);
}

TEST_F(PreselectorTest, TheLevelCorrectionComesFromTheTableOfTheFrequencyRange) {
    start(kLevelTables);
    EXPECT_EQ(gainAt(250'000'000), -22) << "table 4, its third point";
    // (50 - 20) / 5 = 6 steps, while table 2 has one point.
    EXPECT_EQ(gainAt(50'000'000), -15) << "beyond table 2's single point, the last point";
    EXPECT_EQ(gainAt(1'900'000'000), -30);
    preselector.SetTemperature(75);
    EXPECT_EQ(gainAt(250'000'000), -22 - 0) << "-20 x 10^-4 per degree: trunc(50 x -20 / 10,000) = 0";
    // An extreme value, needed to make the small coefficient visible: (-500 - 25) x -20 / 10,000 =
    // 1.05, cut to 1, so -22 becomes -21.
    preselector.SetTemperature(-500);
    EXPECT_EQ(gainAt(250'000'000), -22 + 1);
}

TEST_F(PreselectorTest, AtOrBelowTheBandLimitThereIsNoCorrection) {
    std::int32_t out = -9999;
    start(kLevelTables, [&] {
        preselector.SetBandLimit(30'000'000);
        preselector.Tune(20'000'000);
        // GetLevelCorrection works on the tuned frequency, whereas gainAt hands over its own and
        // needs no tuning.
        EXPECT_EQ(preselector.GetLevelCorrection(&out), 0);
        EXPECT_EQ(preselector.GetNoiseFigure(), 145);
        preselector.Tune(500'000);
        EXPECT_EQ(preselector.GetNoiseFigure(), 300);
    });
    EXPECT_EQ(out, 0);
    // Table 2 starts at 20 MHz and would give -15. The band limit of 30 MHz takes precedence, and
    // 40 MHz, above it, gets the table's value again.
    EXPECT_EQ(gainAt(20'000'000), 0);
    EXPECT_EQ(gainAt(40'000'000), -15);
}

// Without level records every table has step 0: the correction is the
// tables' offset (0), not a division by zero.
TEST_F(PreselectorTest, AnUncalibratedModuleHasNoLevelCorrection) {
    start(nullptr);
    std::int32_t out = -9999;
    EXPECT_EQ(preselector.GetLevelCorrection(&out), 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(gainAt(2'500'000'000), 0);
}

TEST_F(PreselectorTest, TheWalkCoversTwoPointsOfListZeroAndAllOfListOne) {
    start(nullptr);
    std::vector<std::uint64_t> walked;
    std::int32_t expected = 0;
    // Frequency 0 marks the end of the walk, so it cannot be a test point. The bound inside the
    // loop stops a walk that never ends.
    for (std::uint64_t f = preselector.FirstTestPoint(&expected); f != 0; f = preselector.NextTestPoint(&expected)) {
        walked.push_back(f);
        ASSERT_LT(walked.size(), 100u);
    }
    // Two points of list 0, at 8 and 16 MHz, and the 46 of list 1 in steps of 64 MHz: 46 x 64 =
    // 2,944 MHz is the last.
    ASSERT_EQ(walked.size(), 48u);
    EXPECT_EQ(walked[0], 8'000'000u);
    EXPECT_EQ(walked[1], 16'000'000u);
    EXPECT_EQ(walked[2], 64'000'000u);
    EXPECT_EQ(walked.back(), 2'944'000'000u);
    EXPECT_EQ(expected, 0) << "the walk's end";
}

TEST_F(PreselectorTest, WithTheAttenuatorTheWalkTakesListTwo) {
    start(nullptr, [&] { preselector.SetAttenuator(1); });
    std::int32_t expected = 0;
    EXPECT_EQ(preselector.FirstTestPoint(&expected), 64'000'000u);
    EXPECT_EQ(expected, 290);
}

TEST_F(PreselectorTest, TheNearestTestPointIsTakenFromThePathsGroup) {
    // Tuning selects path 3, and with it the group searched below. From 300 MHz it is 44 MHz down
    // to 256 but 20 up to 320; from 288 MHz both are 32 away.
    start(kLevelTables, [&] { preselector.Tune(300'000'000); });
    std::uint64_t frequency = 0;
    std::int32_t expected = 0;
    EXPECT_EQ(preselector.GetNearestTestPoint(300'000'000, &frequency, &expected), 0);
    EXPECT_EQ(frequency, 320'000'000u) << "320 MHz is nearer than 256 MHz";
    EXPECT_EQ(expected, 340);
    EXPECT_EQ(preselector.GetNearestTestPoint(288'000'000, &frequency, &expected), 0);
    EXPECT_EQ(frequency, 320'000'000u) << "a tie takes the point above";
    // Multiples of 64 MHz between 650 and 1,500 MHz run from 11 x 64 to 23 x 64, which is 13
    // points.
    EXPECT_EQ(preselector.groups().counts[4], 13u) << "704 to 1,472 MHz";
}

TEST_F(PreselectorTest, FailingPointsInOneRangeNameItsFilter) {
    start(nullptr);
    CTestResults results;
    results.AddResult(0, 50'000'000, 0, 0, 300, 400, 350, 0);
    // The two failing points sit on the first and last hertz of the range from 80 to 200 MHz. Were
    // either counted to a neighbour, the failures would no longer lie in one range. The passing
    // points at 50 and 500 MHz belong to other ranges.
    results.AddResult(0, 80'000'000, 0, 1, 300, 400, 100, 0);
    results.AddResult(0, 199'999'999, 0, 2, 300, 400, 100, 0);
    results.AddResult(0, 500'000'000, 0, 3, 300, 400, 350, 0);
    EXPECT_EQ(preselector.CheckTestResults(&results), 1);
    ASSERT_EQ(results.errorCount, 1);
    EXPECT_EQ(results.errors[0], (receiver::StatusRecord{37, 57, 0}));
}

TEST_F(PreselectorTest, TheSwitchTestPointsPassWhileTheTestGeneratorIsSwitchedIn) {
    start(kSwitchTestPoints, [&] {
        preselector.SetTestSwitchA(1);
        // The switch bits are inverted: 0x03 is both off, A on clears bit 0 and B on clears bit 1.
        EXPECT_EQ(writes(kSwitches).back(), Bytes{0x02});
        EXPECT_EQ(preselector.testMask & 0x1004, 0x0004u);
        EXPECT_EQ(preselector.CheckSwitchTestPoints(), 1);
        preselector.SetTestSwitchB(1);
        EXPECT_EQ(writes(kSwitches).back(), Bytes{0x00});
        // With B on as well, the 0x1000 bit replaces A's 0x0004 instead of joining it, so the
        // points are then judged by their second limits.
        EXPECT_EQ(preselector.testMask & 0x1004, 0x1000u);
        EXPECT_EQ(preselector.CheckSwitchTestPoints(), 1);
        // One changed ADC channel, with the switches left alone, is enough to turn the answer from
        // 1 to 0.
        devices_.adc().setChannel(3, 1000);
        EXPECT_EQ(preselector.CheckSwitchTestPoints(), 0);
        preselector.SetTestSwitchB(0);
        preselector.SetTestSwitchA(0);
        EXPECT_EQ(preselector.testMask & 0x1004, 0u);
        preselector.SetSwitchesCD(2);
        // The value for C and D sits two bits up: 2 << 2 is 0x08, plus 0x03 for A and B, which are
        // off again.
        EXPECT_EQ(writes(kSwitches).back(), Bytes{0x0B});
    });
}

TEST_F(PreselectorTest, WithoutSwitchTestPointsTheCheckFails) {
    start(nullptr);
    // Having nothing to check counts as a failure, not as a pass: 0 is also the answer for a point
    // out of limits.
    EXPECT_EQ(preselector.CheckSwitchTestPoints(), 0);
}

// Records that claim more than the driver's tables hold: the counts are
// not taken without their points, the tuning table stops at 1,600 entries,
// a band number outside 2 to 5 ends the band records, and a group keeps 30
// points.
TEST_F(PreselectorTest, RecordsBeyondTheTablesAreKeptWithinThem) {
    // A hundred points in steps of 30 MHz reach 650 + 99 x 30 = 3,620 MHz, far past the tuning
    // table's end.
    std::string band3 = "record 18018 u16 5 u16 0 u32 650000000 u32 30000000 u16 100";
    for (int i = 0; i < 100; ++i) band3 += " u8 " + std::to_string(i + 20);
    band3 += " end ";
    std::string list = "record 18049 u16 1 i16 0 u32 25 u32 64000000 u32 64000000 u16 60";
    // Only ten values follow the claimed 60, so the list's count must not be taken over.
    for (int i = 0; i < 10; ++i) list += " i16 300";
    list += " end ";
    start(band3 + "record 18018 u16 7 u16 0 u32 0 u32 1000000 u16 1 u8 1 end " + list +
          levelTable(4, 200'000'000, 25'000'000, std::vector<int>(2, -5)) +
          "record 18016 u16 5 i16 0 i16 25 i16 0 u32 650000000 u32 1000000 u16 400 i8 1 end ",
          [&] { preselector.Tune(2'900'000'000); });
    EXPECT_EQ(preselector.trackingCount(), kTrackingEntries);
    // Bands are indexed from 0 but numbered from 2 in the records, so band number 5 is index 3.
    EXPECT_EQ(preselector.band(3).count, 100);
    EXPECT_EQ(preselector.testList(1).count, 46) << "60 points claimed: the defaults stay";
    // Index 4 is table number 5, the record claiming 400 points, and not number 4, whose two
    // points are valid.
    EXPECT_EQ(preselector.levelTable(4).count, 0) << "400 points are more than the table takes";
    EXPECT_EQ(preselector.groups().counts[5], kGroupPoints);
    EXPECT_EQ(preselector.path(), 4) << "band 3 now ends at 3,620 MHz";
    EXPECT_EQ(gainAt(2'900'000'000), 0);
}

}  // namespace
}  // namespace modules::testing
