// Keyword matching and the number texts of the remote-control language.

#include <gtest/gtest.h>

#include <string>

#include "remote/language/scpi_text.h"

namespace remote {
namespace {

struct MatchCase {
    const char* token;
    const char* keyword;
    std::int32_t answer;
};

TEST(MatchKeyword, AcceptsTheLongAndTheShortFormOnly) {
    const MatchCase cases[] = {
        {"SYST", "SYSTem", 0},  {"SYSTEM", "SYSTem", 0}, {"SYS", "SYSTem", 1},   {"SYSTE", "SYSTem", 1},
        {"SYSTEMS", "SYSTem", 1}, {"SENS", "[SENSe]", 0}, {"SENSE", "[SENSe]", 0}, {"SEN", "[SENSe]", 2},
        {"FREQ", "[SENSe]", 2}, {"MTRACE", "MTRACE", 0}, {"MTR", "MTRACE", 1},   {"A0", "A0", 0},
        {"FAST", "FASTlevcw", 0}, {"FASTLEVCW", "FASTlevcw", 0}, {"FASTL", "FASTlevcw", 1},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(MatchKeyword(c.token, c.keyword, std::string(c.token).size()), c.answer) << c.token << " " << c.keyword;
    }
}

TEST(ShortFormLength, CountsTheLeadingCapitals) {
    EXPECT_EQ(ShortFormLength("FASTlevcw"), 4);
    EXPECT_EQ(ShortFormLength("MTRACE"), 6);
    EXPECT_EQ(ShortFormLength("volt"), 0);
    EXPECT_EQ(ShortFormLength("V1"), 1);
}

TEST(CaseBlindComparison, NeedsEqualLengthOrTheGivenPrefix) {
    EXPECT_EQ(EqualNoCase("Volt", "VOLT"), 0);
    EXPECT_EQ(EqualNoCase("VOL", "VOLT"), 1);
    EXPECT_EQ(CompareNoCase("voltage", "VOLT", 4), 0);
    EXPECT_EQ(CompareNoCase("ab", "AB", 5), 0);
    EXPECT_EQ(CompareNoCase("ab", "ABC", 5), 1);
}

TEST(ShiftDecimalPoint, ScalesByPowersOfTenTruncatingTowardZero) {
    struct Case {
        const char* text;
        std::int32_t n;
        const char* scaled;
    };
    const Case cases[] = {{"12.345", 2, "1234"}, {"12.345", -1, "1"}, {"5", -3, "0"},     {"-5", -3, "0"},
                          {"-12", -1, "-1"},     {"1.5", 3, "1500"}, {"7", 0, "7"},       {".5", 1, "5"},
                          {"-1.25", 1, "-12"},   {"3", 37, "30000000000000000000000000000000000000"}};
    for (const Case& c : cases) {
        char out[128];
        ASSERT_EQ(ShiftDecimalPoint(out, sizeof out, c.text, c.n), 0) << c.text;
        EXPECT_STREQ(out, c.scaled) << c.text << " " << c.n;
    }
    char out[128] = "unchanged";
    EXPECT_EQ(ShiftDecimalPoint(out, sizeof out, "1", 38), 1);
    EXPECT_STREQ(out, "unchanged");
    char small[4];
    EXPECT_EQ(ShiftDecimalPoint(small, sizeof small, "1", 5), 1);
}

TEST(TextToInt32, StopsBelowItsLargestMagnitude) {
    std::int32_t value = 0;
    EXPECT_EQ(TextToInt32("2147483629", value), 0);
    EXPECT_EQ(value, 2147483629);
    EXPECT_EQ(TextToInt32("-2147483629", value), 0);
    EXPECT_EQ(value, -2147483629);
    EXPECT_EQ(TextToInt32("2147483630", value), kConversionFailed);
    EXPECT_EQ(TextToInt32("+12", value), 0);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(TextToInt32("", value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(TextToInt32("1x", value), kConversionFailed);
}

TEST(TextToInt64, RecognisesTheSpecialValuesAsScaled) {
    char scaled[64];
    std::int64_t value = 0;
    ASSERT_EQ(ShiftDecimalPoint(scaled, sizeof scaled, "9.9", 37), 0);
    EXPECT_EQ(TextToInt64(scaled, value), kConversionInfinity);
    ASSERT_EQ(ShiftDecimalPoint(scaled, sizeof scaled, "-9.9", 37), 0);
    EXPECT_EQ(TextToInt64(scaled, value), kConversionMinusInfinity);
    ASSERT_EQ(ShiftDecimalPoint(scaled, sizeof scaled, "9.91", 37), 0);
    EXPECT_EQ(TextToInt64(scaled, value), kConversionNotANumber);
    ASSERT_EQ(ShiftDecimalPoint(scaled, sizeof scaled, "9.92", 37), 0);
    EXPECT_EQ(TextToInt64(scaled, value), kConversionFailed);
    EXPECT_EQ(TextToInt64("281474976710655", value), 0);
    EXPECT_EQ(value, 281474976710655);
    EXPECT_EQ(TextToInt64("281474976710656", value), kConversionFailed);
    EXPECT_EQ(TextToInt64("-4294967297", value), 0);
    EXPECT_EQ(value, -4294967297);
}

TEST(NumberTexts, WriteDecimalsAndFlags) {
    char text[16];
    UnsignedToText(0, text);
    EXPECT_STREQ(text, "0");
    UnsignedToText(4294967295u, text);
    EXPECT_STREQ(text, "4294967295");
    BoolToText(7, text);
    EXPECT_STREQ(text, "1");
    BoolToText(0, text);
    EXPECT_STREQ(text, "0");
}

}  // namespace
}  // namespace remote
