// A trace buffer written into a response: each measurement function's
// text with its markers, scan steps and panorama values, the empty trace,
// and the PACKed block in both byte orders.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/remote/session/session_fixture.h"

namespace remote::testing {
namespace {

// One measurement record of a single field: its function bit, its width in bytes, the raw integer
// and the text expected for it. The width must be 2 or 4, since the fixture stores 2 as 16 bits
// and anything else as 32.
struct FieldCase {
    std::uint32_t bit;
    std::uint8_t width;
    std::int32_t value;
    const char* text;
};

// A value of AM, PM or a panorama between -0.1 and -0.9 keeps its sign.
const FieldCase kFieldCases[] = {
    {0x001, 2, 123, "12.3"},          {0x001, 2, -123, "-12.3"},     {0x001, 2, -5, "-0.5"},
    {0x001, 2, 2000, "9.9E37"},       {0x002, 4, 1200, "1200"},       {0x002, 4, 9999999, "-9.9E37"},
    {0x002, 4, 10000000, "9.9E37"},   {0x004, 2, -45, "-4.5"},        {0x004, 2, 32766, "-9.9E37"},
    {0x004, 2, 32767, "9.9E37"},      {0x008, 2, 305, "30.5"},        {0x008, 2, -5, "-0.5"},
    {0x010, 2, 32767, "9.9E37"},      {0x020, 2, 32766, "-9.9E37"},   {0x040, 4, 2147483646, "-9.9E37"},
    {0x080, 4, 2147483647, "9.9E37"}, {0x100, 4, -3500, "-3500"},     {0x200, 2, 314, "3.14"},
    {0x200, 2, 5, "0.05"},            {0x200, 2, -5, "-0.05"},        {0x200, 2, 32767, "9.9E37"},
    {0x400, 4, 15000, "15000"},       {0x400, 4, 2147483646, "-9.9E37"},
};

// Each case runs on a newly built fixture, so no record or mask carries over from the case before.
class FieldText : public SessionTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldText, ReadsAsItsFunctionSays) {
    const FieldCase& field = GetParam();
    addMeasurementRecords(field.bit, {{field.value}}, {field.width});
    EXPECT_EQ(traceAnswer(kTraceMtrace, true), field.text);
}

INSTANTIATE_TEST_SUITE_P(EachFunction, FieldText, ::testing::ValuesIn(kFieldCases));

TEST_F(SessionTest, WritesMeasurementRecordsFieldByFieldInOneList) {
    // Each inner list is one record, its fields in ascending order of the mask's bits: here 2 + 4
    // = 6 bytes.
    addMeasurementRecords(0x003, {{-5, 1200}, {2000, 10000000}}, {2, 4});
    EXPECT_EQ(traceAnswer(kTraceMtrace, true), "-0.5,1200,9.9E37,9.9E37");
    const std::vector<std::int32_t> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    addMeasurementRecords(0x7FF, {all, all}, {2, 4, 2, 2, 2, 2, 4, 4, 4, 2, 4});
    const std::string answer = traceAnswer(kTraceMtrace, true);
    // Two records of eleven fields give 22 values in one flat list, hence 21 commas.
    EXPECT_EQ(std::count(answer.begin(), answer.end(), ','), 21);
    EXPECT_TRUE(answer.starts_with("0.1,2,0.3,0.4,0.5,0.6,7,8,9,0.10,11,0.1,")) << answer;
}

// Channel 65535 of a scan step reads as the 16-bit signed channel -1.
TEST_F(SessionTest, WritesScanStepsAndPanoramaValues) {
    // A step with frequency 0 reads as 9.9E37 in both fields, its channel 12 included.
    addScanSteps({{12, 0}, {12, 100000000}, {65535, 5}});
    EXPECT_EQ(traceAnswer(kTraceItrace, true), "9.9E37,9.9E37,12,100000000,-1,5");
    addPanorama({-453, 0, 7, -5});
    EXPECT_EQ(traceAnswer(kTraceIfpan, true), "-45.3,0.0,0.7,-0.5");
}

TEST_F(SessionTest, AnswersAnEmptyTraceAsNotANumberOrAnEmptyBlockAgainAndAgain) {
    for (std::uint32_t trace = 0; trace < kTraceCount; ++trace) {
        EXPECT_EQ(traceAnswer(trace, true), "9.91E37");
        // As a definite block, #110 has one length digit, the length 1 and the single data
        // character 0.
        EXPECT_EQ(traceAnswer(trace, false), "#110");
    }
    addPanorama({7});
    EXPECT_EQ(traceAnswer(kTraceIfpan, true), "0.7");
    // The query before took the value out, so the trace is empty again.
    EXPECT_EQ(traceAnswer(kTraceIfpan, true), "9.91E37");
    session.BeginResponse();
    session.SendTrace(3, 1, 0);
    session.EndResponse();
    // Trace 3 adds no text, yet a message is still ended; otherwise the last one would be the
    // 9.91E37 from above.
    EXPECT_EQ(session.messages.back(), "");
}

TEST_F(SessionTest, WritesAPackedTraceAsADefiniteBlockInEitherByteOrder) {
    addMeasurementRecords(0x1, std::vector<std::vector<std::int32_t>>(2048, {0x0102}), {2});
    const std::string normal = traceAnswer(kTraceMtrace, false);
    // 2048 records of 2 bytes make 4096 data bytes, after a header of #, the digit count 4 and the
    // four digits.
    ASSERT_EQ(normal.size(), 6u + 4096u);
    EXPECT_EQ(normal.substr(0, 6), "#44096");
    EXPECT_EQ(normal.substr(6, 4), std::string("\x01\x02\x01\x02", 4));
    EXPECT_EQ(session.TraceBuffer(kTraceMtrace).Fill(), 0u);

    addMeasurementRecords(0x3, {{0x0102, 0x03040506}}, {2, 4});
    addScanSteps({{0x0102, 0x03040506}});
    addPanorama({0x0102});
    // Swapping reverses the bytes within each field, not across the record: 0102 becomes 02 01 and
    // 03040506 becomes 06 05 04 03, with the fields still in their order.
    EXPECT_EQ(traceAnswer(kTraceMtrace, false, true), std::string("#16\x02\x01\x06\x05\x04\x03", 9));
    EXPECT_EQ(traceAnswer(kTraceItrace, false, true), std::string("#16\x02\x01\x06\x05\x04\x03", 9));
    EXPECT_EQ(traceAnswer(kTraceIfpan, false, true), std::string("#12\x02\x01", 5));
}

}  // namespace
}  // namespace remote::testing
