/*
 * Checks the kernel's fixed point arithmetic, where a number is a signed integer part plus a
 * signed fraction counted in units of 2^-31. Tables of operands, expected results and status
 * values drive conversion, addition, multiplication, rounding, absolute value and comparison.
 * Multiplication is also checked against a 128-bit reference on random operands, and conversion
 * and decimal rounding on many generated values. Two rules run through the tables: both parts of a
 * number carry the same sign, and a result whose integer part would reach 2^31 saturates and sets
 * the status to 0. The comparison tests use the kernel fixture, since a rejected operand ends up
 * in the error store.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "kernel/calculation/calculation.h"
#include "kernel/core/error_store.h"
#include "tests/kernel/framework_fixture.h"

namespace kernel {
namespace {

// With 2^31 units to the whole, 1 << 30 is 0.5 and 1 << 29 is 0.25. A negative number negates both
// parts, so -1.75 is {-1, -(kHalf + kQuarter)}.
constexpr std::int32_t kHalf = 1 << 30;
constexpr std::int32_t kQuarter = 1 << 29;
// The largest fraction is 2^31 - 1 units; one unit more would be a whole and belongs in the
// integer part.
constexpr std::int32_t kFractionMax = 2147483647;
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// The tests write EXPECT_TRUE(a == b) and stream describe(), because the templates behind
// EXPECT_EQ find operators by argument-dependent lookup, which does not look into this unnamed
// namespace.
bool operator==(const FixedPoint& a, const FixedPoint& b) {
    return a.integer == b.integer && a.fraction == b.fraction;
}

std::string describe(const FixedPoint& v) {
    return "{" + std::to_string(v.integer) + ", " + std::to_string(v.fraction) + "}";
}

// --- double to fixed point ---------------------------------------------------

struct ToFixedCase {
    double x;
    FixedPoint expected;
    // The status that must be left after a call that began with 1: it stays 1 for a regular result
    // and becomes 0 when the result was saturated, limited, refused or computed from a corrected
    // operand.
    std::uint8_t status;
};

// An exact half unit moves toward plus infinity: +0.5 units gives 1, -0.5 gives 0 and -1.5 gives
// -1. The exact case near 2^21 uses the last bit a double has there. The value 2^31 - 2^-22 is the
// largest double below the limit; its fraction is 2^31 - 2^9 units, which is kFractionMax - 511.
// From 2^31 on, in either direction, the result saturates, and a NaN becomes zero with status 0.
TEST(CalculationFixedPoint, DoubleToFixpointRoundsToUnitsOf2PowMinus31HalvesUpward) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<ToFixedCase> cases = {
        {-0.25, {0, -536870912}, 1},
        {1.5, {1, kHalf}, 1},
        {-1.75, {-1, -(kHalf + kQuarter)}, 1},
        {10.25, {10, kQuarter}, 1},
        {std::ldexp(1.0, -32), {0, 1}, 1},                    // half a unit goes up
        {-std::ldexp(1.0, -32), {0, 0}, 1},                   // ... also when negative
        {-std::ldexp(3.0, -32), {0, -1}, 1},                  // -1.5 units
        {std::ldexp(3.0, -32), {0, 2}, 1},                    // +1.5 units
        {std::ldexp(3.0, -33), {0, 1}, 1},                    // +0.75 units
        {2097152.0 + std::ldexp(1.0, -31), {2097152, 1}, 1},  // exact, no double rounding
        {2147483647.5, {2147483647, kHalf}, 1},
        {-2147483647.5, {-2147483647, -kHalf}, 1},
        {2147483648.0 - std::ldexp(1.0, -22), {2147483647, kFractionMax - 511}, 1},
        {2147483648.0, kFixedPointLargest, 0},
        {-2147483648.0, kFixedPointLargestNegative, 0},
        {3e9, kFixedPointLargest, 0},
        {1e300, kFixedPointLargest, 0},
        {1.7e307, kFixedPointLargest, 0},
        {-1.7e307, kFixedPointLargestNegative, 0},
        {inf, kFixedPointLargest, 0},
        {-inf, kFixedPointLargestNegative, 0},
        {nan, {0, 0}, 0},
    };
    for (const auto& c : cases) {
        // No case expects {7, 7}, so a call that fails to write its result cannot pass unnoticed.
        FixedPoint out{7, 7};
        std::uint8_t status = 1;
        calculation_doubleToFixpoint(&c.x, &out, &status);
        EXPECT_TRUE(out == c.expected) << c.x << " gave " << describe(out);
        EXPECT_EQ(status, c.status) << c.x;
    }
}

TEST(CalculationFixedPoint, FixedPointAndDoubleRoundTripExactly) {
    std::mt19937_64 random(1);
    // Whole numbers up to 2^53 in magnitude convert to double without loss. Scaled by 2^-31 to
    // 2^-23 they stay multiples of one unit and reach at most 2^30, so every x has an exact fixed
    // point form inside the range and must come back unchanged.
    std::uniform_int_distribution<std::int64_t> units(-(std::int64_t{1} << 53),
                                                      std::int64_t{1} << 53);
    for (int i = 0; i < 20000; ++i) {
        const double x = std::ldexp(static_cast<double>(units(random)), -31 + i % 9);
        FixedPoint fixed{};
        std::uint8_t status = 1;
        calculation_doubleToFixpoint(&x, &fixed, &status);
        double back = 0;
        calculation_fixpointToDouble(&fixed, &back);
        ASSERT_EQ(back, x);
        ASSERT_EQ(status, 1);
        // Zero may stand beside either sign, but a positive part next to a negative one would
        // break the form that the other routines expect.
        ASSERT_TRUE((fixed.integer >= 0 && fixed.fraction >= 0) ||
                    (fixed.integer <= 0 && fixed.fraction <= 0));
    }
}

// The signed fraction is simply added to the integer part: -3 - 2^29 / 2^31 = -3.25. With an
// integer part of 0, the fraction alone carries the sign.
TEST(CalculationFixedPoint, FixpointToDoubleAddsTheScaledFraction) {
    const FixedPoint quarter{0, -536870912};
    const FixedPoint mixed{-3, -kQuarter};
    double out = 0;
    calculation_fixpointToDouble(&quarter, &out);
    EXPECT_EQ(out, -0.25);
    calculation_fixpointToDouble(&mixed, &out);
    EXPECT_EQ(out, -3.25);
}

// --- fixed point to integer ------------------------------------------------

struct ToIntegerCase {
    FixedPoint in;
    // Both limits are inclusive and are applied after rounding: 263.5 becomes 264 and is accepted
    // with high = 264, while 264.5 becomes 265, is cut back to 264 and clears the status.
    std::int32_t low;
    std::int32_t high;
    std::int32_t expected;
    std::uint8_t status;
};

// Halves go away from zero here, so -2.5 gives -3, unlike the conversion from double, where halves
// go upward. The last two cases round to 2^31 and to -2^31 - 1, neither of which fits 32 bits, so
// the limit must be applied without the intermediate value wrapping round.
TEST(CalculationFixedPoint, RoundFixpointToIntegerRoundsHalvesAwayFromZeroWithinLimits) {
    const std::vector<ToIntegerCase> cases = {
        {{2, kHalf}, -100, 100, 3, 1},
        {{2, kHalf - 1}, -100, 100, 2, 1},
        {{-2, -kHalf}, -100, 100, -3, 1},
        {{-2, -(kHalf - 1)}, -100, 100, -2, 1},
        {{0, -kHalf}, -100, 100, -1, 1},
        {{263, kHalf}, 0, 264, 264, 1},
        {{264, 0}, 0, 264, 264, 1},
        {{264, kHalf}, 0, 264, 264, 0},
        {{265, 0}, 0, 264, 264, 0},
        {{0, -kHalf}, 0, 264, 0, 0},
        {{-1, 0}, 0, 264, 0, 0},
        {{2147483647, kHalf}, -2147483647, 2147483647, 2147483647, 0},
        {{kInt32Min, -kHalf}, kInt32Min, 2147483647, kInt32Min, 0},
    };
    for (const auto& c : cases) {
        std::int32_t out = 12345;
        std::uint8_t status = 1;
        calculation_roundFixpointToInteger(&c.in, &out, c.low, c.high, &status);
        EXPECT_EQ(out, c.expected) << describe(c.in);
        EXPECT_EQ(status, c.status) << describe(c.in);
    }
}

// --- addition ----------------------------------------------------------------

struct BinaryCase {
    FixedPoint a;
    FixedPoint b;
    FixedPoint expected;
    std::uint8_t status;
};

// Runs one routine over a table. Addition and multiplication share the signature, which takes the
// operands through pointers to non-const, as the routines may correct malformed operands in place.
void expectBinary(void (*operation)(FixedPoint*, FixedPoint*, FixedPoint*, std::uint8_t*),
                  const std::vector<BinaryCase>& cases) {
    for (const auto& c : cases) {
        // Working copies keep the table entry as written, so that a failure message shows the
        // operands that were passed in and not corrected ones.
        FixedPoint a = c.a;
        FixedPoint b = c.b;
        FixedPoint out{7, 7};
        std::uint8_t status = 1;
        operation(&a, &b, &out, &status);
        EXPECT_TRUE(out == c.expected)
            << describe(c.a) << " with " << describe(c.b) << " gave " << describe(out);
        EXPECT_EQ(status, c.status) << describe(c.a) << " with " << describe(c.b);
    }
}

// When the operands differ in sign, the parts can come out with opposite signs and have to be
// brought together again: -3.25 + 2.5 gives integer -1 and fraction +0.25 at first, which must end
// as {0, -0.75}. The last case carries into 2147483647, the highest integer part still allowed,
// and keeps status 1.
TEST(CalculationFixedPoint, AddFixpointGivesTheExactSum) {
    expectBinary(calculation_addFixpoint,
                 {
                     {{10, kQuarter}, {-8, -kHalf}, {1, kHalf + kQuarter}, 1},  // 10.25 - 8.5
                     {{0, kQuarter}, {-3, -kHalf}, {-3, -kQuarter}, 1},         // 0.25 - 3.5
                     {{1, kHalf + kQuarter}, {2, kHalf}, {4, kQuarter}, 1},     // carry
                     {{-1, -(kHalf + kQuarter)}, {-2, -kHalf}, {-4, -kQuarter}, 1},
                     {{3, kQuarter}, {-3, -kHalf}, {0, -kQuarter}, 1},  // equal integers
                     {{5, 0}, {-7, 0}, {-2, 0}, 1},
                     {{-3, -kQuarter}, {2, kHalf}, {0, -(kHalf + kQuarter)}, 1},  // borrow to 0
                     {{0, kHalf}, {0, -kHalf}, {0, 0}, 1},
                     {{7, 123}, {-7, -123}, {0, 0}, 1},
                     {kFixedPointLargest, kFixedPointLargestNegative, {0, 0}, 1},
                     {{2147483646, kHalf}, {0, kHalf}, {2147483647, 0}, 1},
                 });
}

// The range is symmetric. A sum of exactly -2^31 would fit the 32-bit integer part, yet
// -2147483647 - 1 still gives kFixedPointLargestNegative. A carry from the fractions counts as
// well: 2147483647.5 + 0.5 saturates.
TEST(CalculationFixedPoint, AddFixpointSaturatesWhenTheIntegerPartReaches2Pow31) {
    expectBinary(calculation_addFixpoint,
                 {
                     {{2147483647, 0}, {1, 0}, kFixedPointLargest, 0},
                     {{-2147483647, 0}, {-1, 0}, kFixedPointLargestNegative, 0},
                     {{2147483647, kHalf}, {0, kHalf}, kFixedPointLargest, 0},
                     {{-2147483647, -kHalf}, {0, -kHalf}, kFixedPointLargestNegative, 0},
                     {{kInt32Min, -5}, {-1, 0}, kFixedPointLargestNegative, 0},
                 });
}

// A fraction whose sign disagrees with a nonzero integer part takes over that part's sign, and a
// fraction of a whole one is cut to kFractionMax. The routine then computes with the corrected
// values, so the result is usable although the status is 0: 1.25 - (1 - 2^-31) = 0.25 plus one
// unit.
TEST(CalculationFixedPoint, MalformedOperandsAreCorrectedInTheirOwnRecords) {
    FixedPoint a{1, -kQuarter};  // 1.25 written with the wrong fraction sign
    FixedPoint b{0, kInt32Min};  // a fraction of a whole one
    FixedPoint out{};
    std::uint8_t status = 1;
    calculation_addFixpoint(&a, &b, &out, &status);
    EXPECT_TRUE(a == (FixedPoint{1, kQuarter}));
    EXPECT_TRUE(b == (FixedPoint{0, -kFractionMax}));
    EXPECT_TRUE(out == (FixedPoint{0, kQuarter + 1}));
    EXPECT_EQ(status, 0);

    // Both faults at once: the sign is wrong, and negating the smallest 32-bit value does not fit
    // 32 bits, so the corrected fraction has to be kFractionMax.
    FixedPoint c{1, kInt32Min};
    FixedPoint one{1, 0};
    // The addition has left 0 here; without the reset the check after the multiplication would
    // prove nothing.
    status = 1;
    calculation_multiplyFixpoint(&c, &one, &out, &status);
    EXPECT_TRUE(c == (FixedPoint{1, kFractionMax}));
    EXPECT_EQ(status, 0);
}

// The result record may be one operand or both of them, so a routine must have read all it needs
// before it writes the first part of the result.
TEST(CalculationFixedPoint, ResultMayReplaceAnOperand) {
    FixedPoint value{2, kHalf};
    FixedPoint step{-1, -kQuarter};
    std::uint8_t status = 1;
    calculation_addFixpoint(&value, &step, &value, &status);
    EXPECT_TRUE(value == (FixedPoint{1, kQuarter}));
    // 1.25 squared is 1.5625, that is 1 + 0.5 + 0.0625, and 0.0625 is 2^27 units.
    calculation_multiplyFixpoint(&value, &value, &value, &status);  // 1.25^2
    EXPECT_TRUE(value == (FixedPoint{1, kHalf + (1 << 27)}));
    EXPECT_EQ(status, 1);
}

// --- multiplication ------------------------------------------------------------

TEST(CalculationFixedPoint, MultiplyFixpointRoundsTheExactProductHalvesUpward) {
    // Rounding acts on the magnitude and the sign follows: half a unit becomes 1 and minus half a
    // unit becomes -1, where the conversion from double gives 0. In the carry case the product is
    // (2^62 - 1) / 2^31 units, which is just short of 2^31 and rounds up to a whole.
    expectBinary(calculation_multiplyFixpoint,
                 {
                     {{1, kHalf}, {-2, 0}, {-3, 0}, 1},
                     {{-7, 0}, {-3, 0}, {21, 0}, 1},
                     {{0, 0}, {-5, -3}, {0, 0}, 1},
                     {{0, kHalf}, {0, kHalf}, {0, kQuarter}, 1},
                     {{1, kHalf}, {1, kHalf}, {2, kQuarter}, 1},
                     {{0, 1}, {0, kHalf}, {0, 1}, 1},    // half a unit goes up
                     {{0, -1}, {0, kHalf}, {0, -1}, 1},  // ... away from zero
                     {{0, 3}, {0, kHalf}, {0, 2}, 1},
                     {{0, 1}, {0, kHalf - 1}, {0, 0}, 1},
                     {{0, 1}, {0, 1}, {0, 0}, 1},
                     {{0, kFractionMax}, {1, 1}, {1, 0}, 1},  // rounding carries into the integer
                     {{3, 123456789}, {-7, -987654321}, {-22, -1736456144}, 1},
                     {{1, kHalf}, {1431655765, 0}, {2147483647, kHalf}, 1},
                 });
}

TEST(CalculationFixedPoint, MultiplyFixpointSaturatesWhenTheIntegerPartReaches2Pow31) {
    // The limit applies to the full product, fractions included: 1.5 times 1431655765 is
    // 2147483647.5 and still fits, while 1.5 times 1431655765.5 is 2147483648.25 and saturates.
    // Two negative operands saturate to the positive end.
    expectBinary(
        calculation_multiplyFixpoint,
        {
            {{65536, 0}, {32768, 0}, kFixedPointLargest, 0},
            {{-65536, 0}, {32768, 0}, kFixedPointLargestNegative, 0},
            {{1, kHalf}, {1431655765, kHalf}, kFixedPointLargest, 0},
            {{2147483647, kFractionMax}, {1, 1}, kFixedPointLargest, 0},
            {kFixedPointLargestNegative, kFixedPointLargestNegative, kFixedPointLargest, 0},
        });
}

// The product written as one 124-bit number and rounded once: an independent
// reference for the 32-bit pieces the routine works with.
__extension__ typedef unsigned __int128 Wide;

// Gives the expected product, or nothing where the routine has to saturate. It expects well-formed
// operands, since it reads the sign from either part.
std::optional<FixedPoint> referenceProduct(const FixedPoint& a, const FixedPoint& b) {
    const auto magnitude = [](const FixedPoint& v) {
        // The whole number in units of 2^-31. Even an integer part of 2^31 in magnitude gives only
        // about 2^62, so the sum and its negation fit 64 bits.
        const std::int64_t units = std::int64_t{v.integer} * (std::int64_t{1} << 31) + v.fraction;
        return static_cast<Wide>(units < 0 ? -units : units);
    };
    // The product counts units of 2^-62; adding half of 2^31 before dropping 31 bits rounds halves
    // up in magnitude. For {0, 1} times {0, kHalf} this is (2^30 + 2^30) >> 31 = 1.
    const Wide rounded = (magnitude(a) * magnitude(b) + (Wide{1} << 30)) >> 31;
    // 2^62 units are an integer part of 2^31. Testing after the rounding also catches a product
    // that only the rounding lifts to the limit.
    if (rounded >= (Wide{1} << 62)) {
        return std::nullopt;
    }
    // The fraction has to be asked too, because a number between -1 and 0 has an integer part of 0
    // and shows its sign only there.
    const bool negative = ((a.integer < 0 || a.fraction < 0) != (b.integer < 0 || b.fraction < 0));
    const auto integer = static_cast<std::int32_t>(rounded >> 31);
    const auto fraction = static_cast<std::int32_t>(rounded & 0x7FFFFFFF);
    return negative ? FixedPoint{-integer, -fraction} : FixedPoint{integer, fraction};
}

FixedPoint randomFixedPoint(std::mt19937& random) {
    // Drawing the width of the integer part first makes small and large magnitudes equally common.
    // With a width of 10 the shift is 22 and the integer lies between 0 and 1023. Full 31-bit
    // integers throughout would make nearly every product saturate and leave the exact branch
    // almost untested.
    const int integerBits = static_cast<int>(random() % 32);
    const auto integer = static_cast<std::int32_t>(random() >> (32 - integerBits));
    const auto fraction = static_cast<std::int32_t>(random() >> 1);
    // Both parts are negated together, so the operands are well formed and the routine has nothing
    // to correct.
    return random() % 2 == 0 ? FixedPoint{integer, fraction} : FixedPoint{-integer, -fraction};
}

TEST(CalculationFixedPoint, MultiplyFixpointMatchesAWideReferenceOnRandomOperands) {
    // The standard fixes the output of mt19937, and no library distribution is involved, so a
    // failing pair of operands can be reproduced on another platform.
    std::mt19937 random(7);
    for (int i = 0; i < 50000; ++i) {
        FixedPoint a = randomFixedPoint(random);
        FixedPoint b = randomFixedPoint(random);
        const std::optional<FixedPoint> expected = referenceProduct(a, b);
        FixedPoint out{};
        std::uint8_t status = 1;
        calculation_multiplyFixpoint(&a, &b, &out, &status);
        if (expected) {
            ASSERT_TRUE(out == *expected) << describe(a) << " x " << describe(b);
            ASSERT_EQ(status, 1);
        } else {
            ASSERT_EQ(status, 0) << describe(a) << " x " << describe(b);
            // Both saturated values pass: their parts are equal, either 2147483647 twice or
            // -2147483647 twice.
            ASSERT_EQ(out.integer, out.fraction);
            ASSERT_EQ(std::abs(out.integer), 2147483647);
        }
    }
}

// --- rounding to decimal places -----------------------------------------------

struct DecimalCase {
    FixedPoint value;
    std::int32_t places;
    FixedPoint expected;
    std::uint8_t status;
};

// The expected fractions are what the integer steps produce and not the nearest units: 0.3 would
// be about 644245094 units, but the steps give 644245088. Zero to four places are accepted; with 5
// or -1 the value stays untouched and the status becomes 0. A change to the steps in the routine
// shows up here even if the decimal it yields is still right.
TEST(CalculationFixedPoint, RoundFixpointFollowsTheFixedDecimalSteps) {
    const std::vector<DecimalCase> cases = {
        {{0, 2061584302}, 1, {1, 0}, 1},     // 0.96 carries into the integer
        {{-4, -2061584302}, 1, {-5, 0}, 1},  // ... toward the sign
        {{0, -2061584302}, 1, {-1, 0}, 1},
        {{5, 536870912}, 1, {5, 644245088}, 1},  // 0.25 -> 0.3
        {{0, 214748365}, 1, {0, 214748352}, 1},  // 0.1 -> 0.1 as the steps leave it
        {{0, 107374182}, 1, {0, 0}, 1},          // just below 0.05
        {{2, kHalf}, 0, {3, 0}, 1},
        {{2, kHalf - 1}, 0, {2, 0}, 1},
        {{-2, -kHalf}, 0, {-3, 0}, 1},
        {{0, 268435456}, 2, {0, 279172864}, 1},    // 0.125 -> 0.13
        {{0, 715756300}, 2, {0, 708669568}, 1},    // 0.3333 -> 0.33
        {{0, 1073742}, 3, {0, 2147483}, 1},        // 0.0005 -> 0.001
        {{0, -2146624655}, 3, {-1, 0}, 1},         // -0.9996 -> -1
        {{0, 265106856}, 4, {0, 264994816}, 1},    // 0.12345 (stored a little below) -> 0.1234
        {{0, 2147374126}, 4, {0, 2147254272}, 1},  // 0.999949 -> 0.9999
        {{1, -536870912}, 1, {1, 644245088}, 0},   // malformed 1.25 corrected first
        {{2147483647, kFractionMax}, 0, kFixedPointLargest, 0},
        {{-2147483647, -kFractionMax}, 2, kFixedPointLargestNegative, 0},
        {{3, 12345}, 5, {3, 12345}, 0},
        {{3, -12345}, -1, {3, -12345}, 0},  // refused before any correction
    };
    for (const auto& c : cases) {
        FixedPoint value = c.value;
        std::uint8_t status = 1;
        calculation_roundFixpoint(&value, c.places, &status);
        EXPECT_TRUE(value == c.expected)
            << describe(c.value) << " to " << c.places << " gave " << describe(value);
        EXPECT_EQ(status, c.status) << describe(c.value) << " to " << c.places;
    }
}

// Rounding an already rounded value must not move it: the steps turn each
// decimal back into a fraction slightly below it, which must round to itself.
TEST(CalculationFixedPoint, RoundFixpointIsStableOnItsOwnResults) {
    for (std::int32_t places = 0; places <= 4; ++places) {
        // The bound is lowered by one stride so that the last increment cannot overflow the 32-bit
        // f.
        for (std::int32_t f = 0; f < kFractionMax - 99991; f += 99991) {
            FixedPoint once{0, f};
            std::uint8_t status = 1;
            calculation_roundFixpoint(&once, places, &status);
            // A copy is rounded again, so that once remains available for the comparison and for
            // the error below. Status is not reset in between, so one check after both calls is
            // enough.
            FixedPoint twice = once;
            calculation_roundFixpoint(&twice, places, &status);
            ASSERT_TRUE(twice == once) << f << " to " << places;
            ASSERT_EQ(status, 1);
            // Half a decimal step, plus what the shifts of the 4-place steps lose.
            const double error =
                std::fabs(f - (once.integer * 2147483648.0 + once.fraction)) / 2147483648.0;
            // The integer part belongs in the error because a fraction near one carries: 0.96 to
            // one place is {1, 0}. For four places the bound is 0.00005 + 0.00002 = 0.00007.
            ASSERT_LE(error, 0.5 * std::pow(10.0, -places) + 2e-5) << f << " to " << places;
        }
    }
}

// --- absolute value and comparison -----------------------------------------------

TEST(CalculationFixedPoint, AbsoluteFixpointWorksOnOneRecordOrTwo) {
    struct Case {
        FixedPoint in;
        // What the input record must hold after a call with a separate result: a malformed input
        // is corrected there, but it does not lose its sign. A magnitude of 2^31 is well formed
        // and stays as it is, although its absolute value saturates.
        FixedPoint corrected;
        FixedPoint expected;
        std::uint8_t status;
    };
    const std::vector<Case> cases = {
        {{-3, -5}, {-3, -5}, {3, 5}, 1},
        {{0, -5}, {0, -5}, {0, 5}, 1},
        {{3, 5}, {3, 5}, {3, 5}, 1},
        {{-3, 5}, {-3, -5}, {3, 5}, 0},
        {{kInt32Min, 0}, {kInt32Min, 0}, kFixedPointLargest, 0},
    };
    for (const auto& c : cases) {
        // With one record for input and result, the absolute value is what remains, and the
        // corrected input cannot be seen. The second call below uses two records to check both.
        FixedPoint same = c.in;
        std::uint8_t status = 1;
        EXPECT_EQ(calculation_absoluteFixpoint(&same, &same, &status), 1);
        EXPECT_TRUE(same == c.expected) << describe(c.in);
        EXPECT_EQ(status, c.status) << describe(c.in);

        FixedPoint in = c.in;
        FixedPoint out{99, 99};
        status = 1;
        calculation_absoluteFixpoint(&in, &out, &status);
        EXPECT_TRUE(in == c.corrected) << describe(c.in);
        EXPECT_TRUE(out == c.expected) << describe(c.in);
    }
}

class CalculationCompare : public testing::FrameworkTest {};

// Comparing integer parts first and signed fractions second gives the right order only because
// both parts share a sign. That is why {-1, -5} is greater than {-1, -6}, and why {0, -5} is less
// than {0, 5} though their integer parts are equal.
TEST_F(CalculationCompare, ComparesIntegerPartsThenFractions) {
    struct Case {
        FixedPoint a;
        FixedPoint b;
        std::uint8_t relation;
    };
    const std::vector<Case> cases = {
        {{1, 5}, {1, 5}, kRelationEqual},
        {{1, 5}, {1, 6}, kRelationLess},
        {{2, 0}, {1, kFractionMax}, kRelationGreater},
        {{0, -5}, {0, 5}, kRelationLess},
        {{-1, 0}, {0, -5}, kRelationLess},
        {{-1, -5}, {-1, -6}, kRelationGreater},
        {kFixedPointLargestNegative, kFixedPointLargest, kRelationLess},
    };
    for (const auto& c : cases) {
        std::uint8_t relation = 0;
        EXPECT_EQ(calculation_compareFixpoint(&c.a, &c.b, &relation), 1);
        EXPECT_EQ(relation, c.relation) << describe(c.a) << " vs " << describe(c.b);
    }
    EXPECT_TRUE(storedCodes().empty());
}

// Comparison does not correct its operands, in contrast to the arithmetic routines; it refuses
// them. Otherwise {1, -5}, five units below one, would count as greater than {0, kFractionMax},
// one unit below one, by its integer part alone.
TEST_F(CalculationCompare, MalformedOperandIsReportedAndLeavesTheRelation) {
    const FixedPoint malformed{1, -5};
    const FixedPoint fine{0, 0};
    std::uint8_t relation = 77;
    EXPECT_EQ(calculation_compareFixpoint(&malformed, &fine, &relation), 4910);
    EXPECT_EQ(calculation_compareFixpoint(&fine, &malformed, &relation), 4910);
    // The caller's relation keeps its old value, so it must not be used without looking at the
    // returned code.
    EXPECT_EQ(relation, 77);
    // ASSERT and not EXPECT, because the lines below read the first entry and mean something only
    // if it was stored.
    ASSERT_EQ(storedCodes(), (std::vector<Result>{4910, 4910}));
    const ErrorStoreEntry& entry = errorStore().entries[0];
    EXPECT_STREQ(entry.source.data(), "CALCULAT");
    // The stored name is cut to 25 characters, so the final "nt" is missing.
    EXPECT_STREQ(entry.label.data(), "calculation_compareFixpoi");
    EXPECT_EQ(entry.instance, 255);
    EXPECT_EQ(entry.extra, -1);
}

}  // namespace
}  // namespace kernel
