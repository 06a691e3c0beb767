// Block headers, whole-unit rounding, user labels and the illumination
// codes with their texts.

#include "remote/responses/response_formatting.h"

#include <gtest/gtest.h>

#include <string>

#include "remote/responses/illumination_setting.h"

namespace remote {
namespace {

// Checks the response helpers against tables of inputs and expected texts or codes, including
// values just past their limits.
struct HeaderCase {
    std::uint32_t length;
    const char* header;
    std::size_t answer;
};

TEST(BlockHeader, CountsTheDigitsOfTheLengthUpToNineOfThem) {
    const HeaderCase cases[] = {
        {0, "#10", 3}, {4, "#14", 3}, {256, "#3256", 5}, {999999999, "#9999999999", 11}, {1000000000, "", 0},
    };
    for (const HeaderCase& c : cases) {
        char buffer[kBlockHeaderSize] = "";
        EXPECT_EQ(WriteBlockHeader(buffer, c.length), c.answer) << c.length;
        if (c.answer > 0) {
            EXPECT_STREQ(buffer, c.header);
        }
        EXPECT_STREQ(WriteBlockHeaderCopy(buffer, c.length), c.header);
    }
}

TEST(RoundDivide10, RoundsHalvesUpForPositiveValuesOnly) {
    // The results match adding 5 and then dividing with truncation toward zero: 15 becomes 20 / 10
    // = 2, while -15 becomes -10 / 10 = -1.
    const std::pair<std::int32_t, std::int16_t> cases[] = {{15, 2}, {14, 1}, {-15, -1}, {104, 10}, {105, 11},
                                                           {-105, -10}, {0, 0}, {-4, 0}};
    for (const auto& [value, rounded] : cases) EXPECT_EQ(RoundDivide10(value), rounded) << value;
}

TEST(IlluminationSetting, TurnsThousandthsAndSecondsIntoCodesAndBackIntoTexts) {
    IlluminationSetting setting;
    EXPECT_EQ(setting.IsLevelUnset(), -1);
    setting.SetLevelThousandths(500);
    EXPECT_EQ(setting.GetLevel(), 3);
    EXPECT_STREQ(setting.LevelText(), "0.50");
    // A level above 1000 thousandths is ignored, so code 3 from the call before remains.
    setting.SetLevelThousandths(1001);
    EXPECT_EQ(setting.GetLevel(), 3);
    const char* levelTexts[] = {"0.0", "0.16", "0.33", "0.50", "0.66", "0.83", "1.0"};
    for (std::int16_t code = 0; code <= 6; ++code) {
        setting.SetLevel(code);
        EXPECT_STREQ(setting.LevelText(), levelTexts[code]);
    }
    // Times between two steps go up to the next one: 31 seconds becomes 60, code 2. Above 1200 the
    // earlier code stays.
    setting.SetOffTimeSeconds(31);
    EXPECT_EQ(setting.GetOffTime(), 2);
    EXPECT_STREQ(setting.OffTimeText(), "60");
    setting.SetOffTimeSeconds(1201);
    EXPECT_EQ(setting.GetOffTime(), 2);
    setting.SetOffTimeSeconds(-1);
    EXPECT_STREQ(setting.OffTimeText(), "9.9E37");
    // Each limit belongs to its own step: 180 still gives code 4, and 181 moves on to 5.
    const std::pair<std::int32_t, std::int16_t> offTimes[] = {{0, 1},   {30, 1},  {60, 2},   {61, 3},   {180, 4},
                                                              {181, 5}, {300, 5}, {600, 6}, {1200, 7}};
    for (const auto& [seconds, code] : offTimes) {
        setting.SetOffTimeSeconds(seconds);
        EXPECT_EQ(setting.GetOffTime(), code) << seconds;
    }
    EXPECT_EQ(setting.IsOffTimeUnset(), 0);
}

}  // namespace
}  // namespace remote
