// The built-in test's results: which points passed, by frequency range and
// by setting, and the short list of errors.

#include <gtest/gtest.h>

#include "modules/base/test_results.h"

namespace modules {
namespace {

// Checks how the result table answers questions about passed and failed points, over the whole
// table or narrowed by frequency and setting, and how its error list is walked. Each test fills a
// table with AddResult and then asks for 1 or 0 answers. The whole-table and in-range questions
// differ on an empty selection: NonePassed gives 1 with no results at all, while NonePassedInRange
// gives 1 only if the range holds a result.
TEST(TestResultsTest, AnEmptyTableHasNothingPassedAndNothingFailed) {
    const CTestResults results;
    EXPECT_EQ(results.AllPassed(), 1);
    EXPECT_EQ(results.NonePassed(), 1);
    EXPECT_EQ(results.NonePassedInRange(0, UINT64_MAX), 0);
    EXPECT_EQ(results.NonePassedForSetting(0, UINT32_MAX), 1);
}

TEST(TestResultsTest, LimitsAreInclusiveAndTheUnlockedFlagCountsOnlyForAllPassed) {
    CTestResults results;
    results.AddResult(0, 100, 1500, 0, 300, 400, 300, 0);
    EXPECT_EQ(results.AllPassed(), 1);
    // 400 equals the upper limit and is still in bounds, so the flag alone turns AllPassed to 0.
    results.AddResult(0, 200, 1500, 1, 300, 400, 400, 1);
    EXPECT_EQ(results.AllPassed(), 0);
    EXPECT_EQ(results.NonePassed(), 0);
    // The first result would by itself keep NonePassed at 0, so the table is emptied to test the
    // flagged result alone.
    results.Clear();
    results.AddResult(0, 200, 1500, 1, 300, 400, 350, 1);
    EXPECT_EQ(results.NonePassed(), 0);
}

TEST(TestResultsTest, RangeAndSettingQueriesLookOnlyAtTheirResults) {
    CTestResults results;
    results.AddResult(0, 100, 9000, 0, 300, 400, 100, 0);
    results.AddResult(0, 200, 150'000, 0, 300, 400, 350, 0);
    // The first two arguments are the high and low halves of the frequency, so 1 and 0 give
    // 4294967296. Comparing the low half alone would place this result at 0.
    results.AddResult(1, 0, 150'000, 1, 300, 400, 100, 0);  // 2^32 Hz
    EXPECT_EQ(results.NonePassedInRange(0, 150), 1) << "only a failed result in the range";
    EXPECT_EQ(results.NonePassedInRange(300, 400), 0) << "none in the range";
    EXPECT_EQ(results.NonePassedInRange(150, UINT64_MAX), 0);
    EXPECT_EQ(results.AllPassedInRange(150, 250), 1);
    EXPECT_EQ(results.AllPassedInRange(150, UINT64_MAX), 0) << "the 64-bit frequency is compared whole";
    EXPECT_EQ(results.NonePassedForSetting(0, 11'500), 1);
    // Both results at setting 150'000 are included, as the upper end counts; the one reading 350
    // passed, which is enough for 0.
    EXPECT_EQ(results.NonePassedForSetting(12'000, 150'000), 0);
    EXPECT_EQ(results.AllPassedForSettingInRange(0, 300, 12'000, 150'000), 1);
    EXPECT_EQ(results.NonePassedForSettingInRange(0, 300, 12'000, 150'000), 0);
}

TEST(TestResultsTest, TheTableAndTheErrorListKeepTheirCapacities) {
    CTestResults results;
    for (int i = 0; i < 501; ++i) results.AddResult(0, 100, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(results.resultCount, CTestResults::kMaxResults);
    for (std::uint8_t i = 1; i <= 11; ++i) results.AddError({37, i, 0});
    EXPECT_EQ(results.errorCount, CTestResults::kMaxErrors);
    EXPECT_EQ(results.FirstError(), (receiver::StatusRecord{37, 1, 0}));
    EXPECT_EQ(results.NextError(), (receiver::StatusRecord{37, 2, 0}));
    // FirstError gave error 1 and the call after it error 2, so these eight calls move through 3
    // to 10. The eleventh error was not kept, and the next call gives an empty record.
    for (int i = 0; i < 8; ++i) results.NextError();
    EXPECT_EQ(results.NextError(), (receiver::StatusRecord{})) << "past the last error";
    EXPECT_EQ(results.FirstError(), (receiver::StatusRecord{37, 1, 0}));
}

}  // namespace
}  // namespace modules
