/*
 * Checks how an element's raw bytes are converted to a double and back, which size and mask belong
 * to a type code, and how a value is held against its limits. Most tests run a table of cases
 * through one loop, with the case's name or code in the failure text. Output variables and
 * elements start with recognisable values, so a case also shows whether a refused call left them
 * alone. The tests need no fixture and share nothing but the constants at the top.
 */
#include "paramdb/descriptors/value_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "kernel/calculation/calculation.h"
#include "tests/paramdb/value_bytes.h"

namespace paramdb {
namespace {

using Element = paramdb::testing::ValueBytes;
using paramdb::testing::bytesOf;
using paramdb::testing::valueOf;

// Fill for an element before a conversion: a byte that still holds 0xA5 afterwards was not
// written. It is also the expected element of the codes that refuse the conversion.
constexpr Element kUntouched{0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
// NaN is unequal to every value, itself included, so the tables use it as input; an expected NaN
// needs std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// For a refused code the expected size and mask are 0, the values the loop presets.
struct SizeAndMask {
    std::uint8_t code;
    std::int16_t sizeResult;
    std::uint16_t size;
    std::int16_t maskResult;
    std::uint32_t mask;
};

// The ten sized codes own one mask bit apiece; the refused ones contribute nothing. Codes 13 and
// 255 show that a number past the last sized code is refused like an unsized one.
TEST(ValueTypes, SizeAndMaskOfEveryCode) {
    const SizeAndMask cases[] = {
        {0, 0, 4, 0, 0x010},      {1, 0, 8, 0, 0x040},      {2, 0, 8, 0, 0x020},
        {3, 0, 2, 0, 0x008},      {4, 0, 1, 0, 0x100},      {5, 0, 1, 0, 0x080},
        {6, 26612, 0, 26610, 0},  {7, 0, 1, 0, 0x002},      {8, 0, 1, 0, 0x001},
        {9, 0, 2, 0, 0x004},      {10, 26612, 0, 26610, 0}, {11, 26612, 0, 26610, 0},
        {12, 0, 4, 0, 0x200},     {13, 26612, 0, 26610, 0}, {255, 26612, 0, 26610, 0},
    };
    std::uint32_t allBits = 0;
    for (const SizeAndMask& c : cases) {
        std::uint16_t size = 0;
        std::uint32_t mask = 0;
        // int{} makes the failure text show the code as a number; a std::uint8_t would be streamed
        // as a character.
        EXPECT_EQ(valuetype_size(&size, c.code), c.sizeResult) << int{c.code};
        EXPECT_EQ(size, c.size) << int{c.code};
        EXPECT_EQ(valuetype_mask(c.code, &mask), c.maskResult) << int{c.code};
        EXPECT_EQ(mask, c.mask) << int{c.code};
        allBits |= mask;
    }
    // The bits run from 0x001 to 0x200 without a gap, so their union is 0x3FF. A new sized code
    // must be added both here and to kMaskAllSized.
    EXPECT_EQ(allBits, kMaskAllSized);
}

struct ToDouble {
    const char* name;
    std::uint8_t code;
    Element element;
    std::int16_t result;
    double value;
};

// Code 0 reads 0x80000000 as signed, code 12 reads its 32 bits as unsigned, and both 16-bit codes
// sign-extend, so 0xFFFF gives -1. A fixed-point value is its whole part plus its fraction divided
// by 2^31: -1 and -1073741824 give -1 - 0.5 = -1.5.
TEST(ValueTypes, ElementToDouble) {
    const ToDouble cases[] = {
        {"int32 top bit only", 0, bytesOf<std::uint32_t>(0x80000000u), 0, -2147483648.0},
        {"uint32 all bits", 12, bytesOf<std::uint32_t>(0xFFFFFFFFu), 0, 4294967295.0},
        {"int16 sign-extended", 3, bytesOf<std::uint16_t>(0x8000), 0, -32768.0},
        {"word16 all bits", 9, bytesOf<std::uint16_t>(0xFFFF), 0, -1.0},
        {"int8 sign-extended", 8, bytesOf<std::uint8_t>(0x80), 0, -128.0},
        {"double copied", 1, bytesOf(-2.75), 0, -2.75},
        {"fixed point", 2, bytesOf(kernel::FixedPoint{-1, -1073741824}), 0, -1.5},
        {"text", 4, bytesOf<std::uint8_t>(1), 26611, 7.0},
        {"byte string", 5, bytesOf<std::uint8_t>(1), 26611, 7.0},
        {"boolean", 7, bytesOf<std::uint8_t>(1), 26611, 7.0},
        {"unsized", 10, bytesOf<std::uint8_t>(1), 26611, 7.0},
        {"unknown", 13, bytesOf<std::uint8_t>(1), 26611, 7.0},
    };
    for (const ToDouble& c : cases) {
        // The refused cases expect this 7.0 back, which proves that the output is not written on
        // an error.
        double value = 7.0;
        EXPECT_EQ(valuetype_toDouble(c.element.data(), &value, c.code), c.result) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

struct FromDouble {
    const char* name;
    std::uint8_t code;
    double value;
    std::int16_t result;
    Element element;
};

// The narrow types do not saturate at their own limits: the value is first cut to 32 bits, then
// the low bits are kept. 70000 is 0x11170, whose low 16 bits 0x1170 are 4464; 300 is 0x12C, whose
// low byte 0x2C is 44; 1.0e12 saturates to 0x7FFFFFFF, whose low 16 bits are -1.
TEST(ValueTypes, DoubleToElementTruncatesAndSaturates) {
    const FromDouble cases[] = {
        {"int32 toward zero", 0, -1.5, 0, bytesOf<std::int32_t>(-1)},
        {"int32 above", 0, 3.0e9, 0, bytesOf<std::int32_t>(2147483647)},
        {"int32 below", 0, -3.0e9, 0, bytesOf<std::int32_t>(-2147483647 - 1)},
        {"int32 NaN", 0, kNaN, 0, bytesOf<std::int32_t>(0)},
        {"int16 keeps low bits", 3, 70000.0, 0, bytesOf<std::int16_t>(4464)},
        {"word16 keeps low bits", 9, 70000.0, 0, bytesOf<std::int16_t>(4464)},
        {"int16 of saturated", 3, 1.0e12, 0, bytesOf<std::int16_t>(-1)},
        {"int16 negative", 3, -2.9, 0, bytesOf<std::int16_t>(-2)},
        {"int8 keeps low bits", 8, 300.0, 0, bytesOf<std::int8_t>(44)},
        {"int8 negative", 8, -1.9, 0, bytesOf<std::int8_t>(-1)},
        {"uint32 toward zero", 12, 4294967295.9, 0, bytesOf<std::uint32_t>(4294967295u)},
        {"uint32 above", 12, 5.0e9, 0, bytesOf<std::uint32_t>(4294967295u)},
        {"uint32 negative", 12, -1.0, 0, bytesOf<std::uint32_t>(0)},
        {"uint32 NaN", 12, kNaN, 0, bytesOf<std::uint32_t>(0)},
        {"double", 1, -0.125, 0, bytesOf(-0.125)},
        {"fixed point", 2, 1.5, 0, bytesOf(kernel::FixedPoint{1, 1073741824})},
        {"fixed point saturated", 2, 2.0e10, 0, bytesOf(kernel::kFixedPointLargest)},
        {"text", 4, 1.0, 26611, kUntouched},
        {"boolean", 7, 1.0, 26611, kUntouched},
        {"unsized", 11, 1.0, 26611, kUntouched},
        {"unknown", 200, 1.0, 26611, kUntouched},
    };
    for (const FromDouble& c : cases) {
        // For a code without a size this ends as 8 or 0. Either way the two comparisons below
        // cover all eight bytes.
        std::uint16_t size = 8;
        valuetype_size(&size, c.code);
        Element element = kUntouched;
        EXPECT_EQ(valuetype_fromDouble(c.value, element.data(), c.code), c.result) << c.name;
        EXPECT_EQ(0, std::memcmp(element.data(), c.element.data(), size)) << c.name;
        // Writing beyond the element's size would damage the next element of an array, so the
        // bytes behind it must keep the fill.
        EXPECT_EQ(0, std::memcmp(element.data() + size, kUntouched.data(), 8 - size)) << c.name;
    }
}

// -40000 does not fit in 16 bits, so reading it back shows that the full 32-bit element was
// written.
TEST(ValueTypes, StoreDoubleIsFromDouble) {
    Element element = kUntouched;
    EXPECT_EQ(valuetype_storeDouble(-40000.0, element.data(), 0), 0);
    EXPECT_EQ(valueOf<std::int32_t>(element), -40000);
    EXPECT_EQ(valuetype_storeDouble(1.0, element.data(), 6), kErrorNoDoubleConversion);
}

// The result code is 0 above the high limit and 1 below the low one. It is also 0 for a value in
// range, so the class has to be read first: 0 in range, 2 clamped, 5 reported.
struct RangeCase {
    const char* name;
    std::uint16_t mode;
    double value;
    double result;
    std::uint16_t resultClass;
    std::uint16_t resultCode;
};

// Both limits belong to the range: 36.0 passes with class 0. A NaN counts as below the low limit
// and is clamped to 0.0.
TEST(ValueTypes, CheckRangeClassifiesAndClamps) {
    const RangeCase cases[] = {
        {"clamp above", kModeClamp, 40.0, 36.0, 2, 0},
        {"clamp below", kModeClamp, -1.0, 0.0, 2, 1},
        {"clamp NaN", kModeClamp, kNaN, 0.0, 2, 1},
        {"high limit itself", kModeClamp, 36.0, 36.0, 0, 0},
        {"low limit itself", 0, 0.0, 0.0, 0, 0},
        {"report above", 0, 40.0, 40.0, 5, 0},
        {"report below", 0, -1.0, -1.0, 5, 1},
        {"other mode bits do not clamp", 0x0006, 40.0, 40.0, 5, 0},
    };
    const ProcessSettings settings{0.0, 36.0, -6, 0, 0};
    for (const RangeCase& c : cases) {
        ProcessSettings s = settings;
        s.mode = c.mode;
        // None of these presets is an expected result, so the outputs must be written even for a
        // value in range.
        double result = 99.0;
        std::uint8_t flag = 9;
        std::uint16_t status[3] = {9, 9, 9};
        EXPECT_EQ(valuetype_checkRange(c.value, &result, &flag, status, &s), 0) << c.name;
        EXPECT_EQ(flag, 0) << c.name;
        EXPECT_EQ(status[0], c.resultClass) << c.name;
        EXPECT_EQ(status[1], c.resultCode) << c.name;
        EXPECT_EQ(status[2], 0) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
}

// Kept apart from the table because its loop compares results with EXPECT_EQ, which no NaN can
// pass.
TEST(ValueTypes, CheckRangeReportsNaNUnchangedWithoutClamp) {
    const ProcessSettings settings{0.0, 36.0, -6, 0, 0};
    double result = 0.0;
    std::uint8_t flag = 0;
    std::uint16_t status[3] = {};
    valuetype_checkRange(kNaN, &result, &flag, status, &settings);
    EXPECT_TRUE(std::isnan(result));
    EXPECT_EQ(status[0], kRangeClassReported);
    EXPECT_EQ(status[1], kRangeCodeBelowLow);
}

}  // namespace
}  // namespace paramdb
