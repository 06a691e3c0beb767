// Measurement-function names: texts to bits in long, short and mixed
// forms, bits to their short texts, and the counts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "remote/language/function_names.h"

namespace remote {
namespace {

// Each component must be in its short or its full form, so VOLTA fails, and a name that stops
// early, such as VOLT, gives 0. A leading SENS may be left out. One trailing colon is tolerated,
// while a leading or doubled one is not.
TEST(TextToFunction, AcceptsEveryMandatoryComponentInLongOrShortForm) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"volt:ac", 0x1},    {"VOLTAGE:AC", 0x1},   {"SENS:VOLT:AC", 0x1}, {"sense:voltage:ac", 0x1},
        {"VOLT", 0},         {"VOLTA:AC", 0},       {"[SENS]:VOLT:AC", 0}, {"AM", 0x8},
        {"AM:POS", 0x10},    {"am:positive", 0x10}, {"FREQ:OFFS", 0x2},    {"FREQ", 0},
        {"OFFS", 0},         {"AM:", 0x8},          {":AM", 0},            {"AM::POS", 0},
        {"", 0},             {"BAND", 0x400},       {"FREQ:RX", 0},        {"CHAN", 0},
        {"SQU", 0},
    };
    for (const auto& [text, mask] : cases) {
        EXPECT_EQ(TextToFunction(text), mask) << text;
    }
    EXPECT_EQ(TextToFunction(nullptr), 0u);
}

// FREQ:RX, CHAN and SQU give 0 in the test above; only this function knows them.
TEST(TextToFunctionOrFlag, AlsoKnowsTheUdpFlags) {
    EXPECT_EQ(TextToFunctionOrFlag("FREQ:RX"), 0x20000u);
    EXPECT_EQ(TextToFunctionOrFlag("CHAN"), 0x10000u);
    EXPECT_EQ(TextToFunctionOrFlag("SQU"), 0x40000000u);
    EXPECT_EQ(TextToFunctionOrFlag("optional"), 0x80000000u);
    EXPECT_EQ(TextToFunctionOrFlag("FREQ"), 0u);
    EXPECT_EQ(TextToFunctionOrFlag("OFFS"), 0u);
}

TEST(FunctionToText, WritesTheShortFormOfExactlyOneBit) {
    // One buffer serves the whole test, so each expected text also shows that the call replaced
    // the one before.
    char text[kFunctionTextSize] = "x";
    FunctionToText(0x1, text);
    EXPECT_STREQ(text, "VOLT:AC");
    FunctionToText(0x2, text);
    EXPECT_STREQ(text, "FREQ:OFFS");
    FunctionToText(0x80000000, text);
    EXPECT_STREQ(text, "OPT");
    // More than one bit empties the buffer, as does a single bit without a name (0x800 below). A
    // mask of 0 is different: it leaves the buffer as it was.
    FunctionToText(0x3, text);
    EXPECT_STREQ(text, "");
    std::strcpy(text, "kept");
    FunctionToText(0, text);
    EXPECT_STREQ(text, "kept");
    FunctionToText(0x800, text);
    EXPECT_STREQ(text, "");
    FunctionToText(0x1, nullptr);
}

TEST(FunctionToText, GivesATextThatReadsBackAsTheSameBit) {
    // Runs through 32 bits; shifting 0x80000000 once more gives 0, which ends the loop.
    for (std::uint32_t bit = 1; bit != 0; bit <<= 1) {
        char text[kFunctionTextSize];
        FunctionToText(bit, text);
        // Bits without a name give an empty text and have nothing to read back.
        if (text[0] != '\0') {
            EXPECT_EQ(TextToFunctionOrFlag(text), bit) << text;
        }
    }
}

TEST(CountFunctions, CountsTheMeasurementBitsOnly) {
    EXPECT_EQ(CountFunctions(0xFFFFFFFF), 11);
    // 0x10000 is the CHAN flag and is not counted, which leaves the one measurement bit 0x1.
    EXPECT_EQ(CountFunctions(0x00010001), 1);
    EXPECT_EQ(FunctionCount(), 11);
}

}  // namespace
}  // namespace remote
