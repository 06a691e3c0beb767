// The test-point listing: records filled from the module registry's test
// points, limits taken from the selected entry, and the collection's room
// of 22 records kept however many test points a module reports.

#include "receiver/device_only/test_point_list.h"

#include <gtest/gtest.h>

#include <cstring>

namespace receiver {
namespace {

// Module type 6 has `channels` test points; every third has a selected
// limit entry of -250..1200 (little-endian, after its mode mask).
std::int32_t channels = 0;
constexpr std::uint8_t kLimitEntry[8] = {0x01, 0x00, 0x00, 0x00, 0x06, 0xFF, 0xB0, 0x04};

bool findTestPoint(std::uint32_t type, std::int32_t channel, TestPointView& found) {
    if (type != 6 || channel >= channels) return false;
    found = TestPointView{{}, 100 + channel, channel % 3, channel % 3 == 0 ? kLimitEntry : nullptr};
    std::memcpy(found.name.data(), "SUPPLY+12V-AB", kTestPointNameBytes);
    return true;
}

class TestPointListTest : public ::testing::Test {
protected:
    void SetUp() override { SetTestPointFinder(findTestPoint); }
    void TearDown() override { SetTestPointFinder(nullptr); }
};

TEST_F(TestPointListTest, ListsTheModulesTestPointsUpToTheFirstMissingChannel) {
    channels = 4;
    TestPointInfo list{};
    CollectTestPoints(list, 6);
    ASSERT_EQ(list.count, 4);
    EXPECT_STREQ(list.records[1].name.data(), "SUPPLY+12V-");
    EXPECT_EQ(list.records[1].value, 101);
    EXPECT_EQ(list.records[1].state, 1);
    EXPECT_EQ(list.records[1].hasLimits, 0);
    EXPECT_EQ(list.records[3].hasLimits, 1);
    EXPECT_EQ(list.records[3].lower, -250);
    EXPECT_EQ(list.records[3].upper, 1200);

    CollectTestPoints(list, 7);
    EXPECT_EQ(list.count, 0) << "no module of that type";
}

TEST_F(TestPointListTest, AModuleWithMoreTestPointsThanRoomIsListedWithItsFirstTwentyTwo) {
    channels = 40;
    TestPointInfo list{};
    CollectTestPoints(list, 6);
    EXPECT_EQ(list.count, kTestPointRecords);
    EXPECT_EQ(list.records[21].value, 121);
}

TEST(TestPointListWithoutRegistryTest, ListsNothing) {
    TestPointInfo list{};
    list.count = 9;
    CollectTestPoints(list, 6);
    EXPECT_EQ(list.count, 0);
}

}  // namespace
}  // namespace receiver
