// Test points: limit selection by operating mode, state reports, blame on
// upstream test points, and loading and sorting them from records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/base/module.h"
#include "platform/board/rack/id_image.h"
#include "platform/ose/ose_host.h"

namespace modules::testing {
namespace {

// Runs test points against a fake module whose readings, computed limits and status are fixed, so
// each expected verdict follows from numbers in the test. A test stores a reading in the module,
// calls Check on a point, then looks at the returned point, the selected entry, the module's
// failed count and the recorded reports. One test links points of two modules to see which of them
// gets the blame. The last tests leave checking aside and look at how a module's list is filled,
// sorted and loaded from records.
class MeasuredModule final : public CModule {
public:
    std::int32_t ReadTestPoint(std::int32_t channel) override { return values[channel]; }
    // Gives 100 to 200 for every channel, so a point with computed limits can be told from one
    // using the numbers in its own entry.
    void GetTestLimits(std::int32_t, std::int32_t* minimum, std::int32_t* maximum) override {
        *minimum = 100;
        *maximum = 200;
    }
    void Start() override {}
    receiver::StatusRecord GetStatus() override { return StatusWithText(43); }
    void ReportTestPoint(std::int32_t state, CTestPoint* testPoint) override {
        reports.push_back({state, testPoint->channel});
    }

    struct Report {
        std::int32_t state;
        std::int32_t channel;
        bool operator==(const Report&) const = default;
    };
    // ReadTestPoint indexes this without a bounds check, so channels in these tests must stay
    // within 0 to 21.
    std::int32_t values[22] = {};
    std::vector<Report> reports;
};

// Limits are added in list order, so a limit's place in the list is the selectedEntry value a test
// expects.
CTestPoint* testPoint(MeasuredModule& module, std::int32_t channel, std::initializer_list<TestLimit> limits) {
    auto* point = new CTestPoint(&module);
    point->channel = channel;
    for (const TestLimit& limit : limits) point->AddLimit(limit.bytes);
    module.AddTestPoint(point);
    return point;
}

TEST(TestPointTest, LimitsAreChosenByModeWithTheDefaultBitNeverMatching) {
    MeasuredModule module;
    CTestPoint* point = testPoint(module, 0, {TestLimit::of(0x801, 10, 20), TestLimit::of(0x004, 0, 5)});
    module.values[0] = 3;
    // 0x804 shares 0x800 with entry 0 and 0x004 with entry 1. The shared 0x800 does not count as a
    // match, so entry 1 is chosen, and 3 lies within its 0 to 5.
    EXPECT_EQ(point->Check(0x804), nullptr);
    EXPECT_EQ(point->selectedEntry, 1);
    // Only 0x800 is shared now, which matches nothing. Entry 0 is taken as the default through its
    // bit 0x001, and 3 is below its minimum of 10, so the point itself comes back as the culprit.
    EXPECT_EQ(point->Check(0x800), point);
    EXPECT_EQ(point->selectedEntry, 0) << "no entry fits: the default entry";
    EXPECT_EQ(point->state, TestState::belowMinimum);
}

TEST(TestPointTest, ComputedLimitsComeFromTheModuleAndNoEntryLeavesThePointUnchecked) {
    MeasuredModule module;
    // The entry's 0x10 does not fit mode 0x20 used below, yet the entry applies because of 0x8000.
    // Its own 0 to 0 is replaced by the module's 100 to 200, which 250 exceeds.
    CTestPoint* computed = testPoint(module, 0, {TestLimit::of(0x8000 | 0x10, 0, 0)});
    module.values[0] = 250;
    EXPECT_EQ(computed->Check(0x20), computed);
    // The computed bounds are stored in the entry itself, replacing the zeros it was built with.
    EXPECT_EQ(computed->limits[0].maximum(), 200);
    CTestPoint* unchecked = testPoint(module, 1, {TestLimit::of(0x10, 0, 0)});
    module.values[1] = 999;
    // 999 is far outside 0 to 0, but 0x10 does not fit mode 0x20 and the entry has no default bit,
    // so no bounds are applied and the point counts as good.
    EXPECT_EQ(unchecked->Check(0x20), nullptr);
    EXPECT_EQ(unchecked->selectedEntry, -1);
}

TEST(TestPointTest, BoundsAreWithinAndEachChangeIsReportedOnce) {
    MeasuredModule module;
    CTestPoint* point = testPoint(module, 4, {TestLimit::of(1, 10, 20)});
    // 10 and 20 are the bounds themselves and pass without a report. The first 21 reports state 2
    // and the second is silent, the first 15 reports 0 and the second is silent, and 9 reports 1:
    // seven checks, three reports.
    for (std::int32_t value : {10, 20, 21, 21, 15, 15, 9}) {
        module.values[4] = value;
        point->Check(0);
    }
    EXPECT_EQ(module.reports, (std::vector<MeasuredModule::Report>{{2, 4}, {0, 4}, {1, 4}}));
}

TEST(TestPointTest, AFailureExplainedUpstreamBlamesTheUpstreamPointAndNotItsOwnModule) {
    MeasuredModule supply;
    MeasuredModule frontend;
    CTestPoint* rail = testPoint(supply, 3, {TestLimit::of(1, 4750, 5250)});
    CTestPoint* tuning = testPoint(frontend, 2, {TestLimit::of(1, 100, 200)});
    tuning->AddDependent(rail);
    frontend.values[2] = 50;
    supply.values[3] = 4000;
    // Both points are out of bounds, 50 under 100 and 4000 under 4750. The upstream rail explains
    // the tuning failure, so Check returns the rail and counts the failure against the supply
    // module only.
    EXPECT_EQ(tuning->Check(0), rail);
    EXPECT_EQ(tuning->culprit, 0);
    EXPECT_EQ(frontend.failed, 0);
    EXPECT_EQ(supply.failed, 1);
    supply.values[3] = 5000;
    // With the rail back at 5000 nothing upstream explains the reading of 50, so the same call now
    // blames the tuning point and its own module.
    EXPECT_EQ(tuning->Check(0), tuning);
    EXPECT_EQ(frontend.failed, 1);
    frontend.values[2] = 150;
    EXPECT_EQ(tuning->Check(0), nullptr);
    EXPECT_EQ(frontend.failed, 0);
    // The override asks for text 43 regardless, so the empty record shows that the status depends
    // on the failed count, which is back at 0.
    EXPECT_EQ(frontend.GetStatus(), receiver::StatusRecord{});
}

TEST(TestPointTest, TablesTakeTenLimitsAndTwentyDependents) {
    MeasuredModule module;
    CTestPoint* point = testPoint(module, 0, {});
    for (int i = 0; i < 12; ++i) point->AddLimit(TestLimit::of(1, 0, static_cast<std::int16_t>(i)).bytes);
    // The point is entered as its own dependent only to fill the table. Check is not called here,
    // so the loop is not followed.
    for (int i = 0; i < 25; ++i) point->AddDependent(point);
    EXPECT_EQ(point->limitCount, 10);
    EXPECT_EQ(point->dependentCount, 20);
}

TEST(SortTestPointsTest, ChannelOrderAndALaterDuplicateReplacesTheEarlierOne) {
    MeasuredModule module;
    testPoint(module, 5, {});
    testPoint(module, 0, {});
    testPoint(module, 3, {});
    module.SortTestPoints();
    ASSERT_EQ(module.testPointCount, 3);
    EXPECT_EQ(module.testPoints[0]->channel, 0);
    EXPECT_EQ(module.testPoints[1]->channel, 3);
    EXPECT_EQ(module.testPoints[2]->channel, 5);
    // Fault mended: the replaced test point no longer stays in the list.
    CTestPoint* later = testPoint(module, 3, {});
    module.SortTestPoints();
    // Four points went in, but the new channel 3 takes the place of the old one, giving 0, 3, 5
    // again with the later point in the middle.
    ASSERT_EQ(module.testPointCount, 3);
    EXPECT_EQ(module.testPoints[1], later);
    EXPECT_EQ(module.testPoints[2]->channel, 5);
}

// Records 18000 from an image; crafted content is cut to what the tables
// and the record hold.
TEST(LoadTestPointsTest, RecordsAreLoadedSortedAndCutToTheTables) {
    ose::host::Kernel kernel({.clock = ose::host::ClockMode::fast});
    std::string text = "identity ";
    // The u16 after the name gives the length of the limits, four for each entry of u32, i16 and
    // i16: 4 means one entry and 48 means twelve.
    text += "record 18000 u16 7 text 12 \"B\" u16 4 u32 1 i16 1 i16 2 end ";
    text += "record 18000 u16 2 text 12 \"A\" u16 48";  // claims 12 entries, holds 11
    for (int i = 0; i < 11; ++i) text += " u32 1 i16 0 i16 " + std::to_string(i);
    // Channel 22 is one past the last channel, 21, so this record adds no point and three of the
    // four remain.
    text += " end record 18000 u16 22 text 12 \"OUT\" u16 4 u32 1 i16 0 i16 0 end ";
    // A length of 400 claims 100 entries while the record holds one, so loading has to stop at the
    // end of the record rather than at the claimed length.
    text += "record 18000 u16 9 text 12 \"SHORT\" u16 400 u32 1 i16 0 i16 1 end ";
    const std::vector<std::uint8_t> image = board::idimage::readImage(text, 8192);
    CIdMemory reader;
    reader.loadImage(image.data(), static_cast<std::int32_t>(image.size()));
    MeasuredModule module;
    module.reader = &reader;
    module.LoadTestPoints();
    ASSERT_EQ(module.testPointCount, 3);
    EXPECT_EQ(module.testPoints[0]->channel, 2);
    EXPECT_STREQ(module.testPoints[0]->name, "A");
    // Twelve entries are claimed and eleven are present, but the table takes ten.
    EXPECT_EQ(module.testPoints[0]->limitCount, 10);
    EXPECT_EQ(module.testPoints[1]->channel, 7);
    EXPECT_EQ(module.testPoints[2]->channel, 9);
    EXPECT_EQ(module.testPoints[2]->limitCount, 1) << "entries end with the record";
}

}  // namespace
}  // namespace modules::testing
