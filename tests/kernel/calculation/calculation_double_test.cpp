/*
 * Checks the double-precision calculations, whose results stay finite and whose status tells
 * whether a value had to be replaced. Tables of operands and expected results run through one loop
 * each: rounding into an integer range, the four arithmetic operations and the comparison with a
 * tolerance. The arithmetic tables share expectArithmetic, which compares bits, so signs of zero
 * count. Results too large become the saturation value with status 0, while results too small
 * become zero with status 1.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <vector>

#include "kernel/calculation/calculation.h"

namespace kernel {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
constexpr double kSat = 1.7e307;

// Saturated results are compared bit for bit with this value, so even a change in its last bit
// would matter.
TEST(CalculationDouble, SaturationValueHasTheBitsOfTheValueRanges) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(kDoubleSaturation), 0x7FB8357426C5C92Bu);
}

// --- rounding to a limited integer ----------------------------------------------

struct RoundCase {
    double in;
    std::int32_t low;
    std::int32_t high;
    std::int32_t expected;
    std::uint8_t status;
};

// Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2, while -2.51 gives -3. The
// status falls to 0 when a limit had to step in, but 264.4 rounds to 264 and is still within the
// range. NaN gives 0 with status 0.
TEST(CalculationDouble, RoundToIntegerRoundsHalvesUpwardAndLimits) {
    const std::vector<RoundCase> cases = {
        {-3.7, 0, 264, 0, 0},
        {300.2, 0, 264, 264, 0},
        {264.4, 0, 264, 264, 1},
        {2.5, -10, 10, 3, 1},
        {-2.5, -10, 10, -2, 1},
        {-2.51, -10, 10, -3, 1},
        {0.49999999999999994, -10, 10, 0, 1},  // not carried up by adding 0.5
        {1e20, -2147483647, 2147483647, 2147483647, 0},
        {-1e20, -2147483647, 2147483647, -2147483647, 0},
        {kInf, -5, 5, 5, 0},
        {-kInf, -5, 5, -5, 0},
        {kNaN, -5, 5, 0, 0},
        {5.2, 10, 20, 10, 0},  // a range without 0 still holds
        {-5.2, -20, -10, -10, 0},
    };
    for (const auto& c : cases) {
        // A start value that no row expects shows up if the output is left unwritten.
        std::int32_t out = 12345;
        std::uint8_t status = 1;
        calculation_roundToInteger(&c.in, &out, c.low, c.high, &status);
        EXPECT_EQ(out, c.expected) << c.in;
        EXPECT_EQ(status, c.status) << c.in;
    }
}

// --- arithmetic --------------------------------------------------------------------

using Operation = void (*)(const double*, const double*, double*, std::uint8_t*);

struct ArithmeticCase {
    const char* name;
    Operation operation;
    double a;
    double b;
    double expected;
    std::uint8_t status;
};

// Results are compared bit for bit, so 0.0 and -0.0 differ.
void expectArithmetic(const std::vector<ArithmeticCase>& cases) {
    for (const auto& c : cases) {
        // Neither 42 nor a leftover from the row before can pass for a result, since no row
        // expects 42 and the variable is new each time.
        double out = 42.0;
        std::uint8_t status = 1;
        c.operation(&c.a, &c.b, &out, &status);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(out), std::bit_cast<std::uint64_t>(c.expected))
            << c.name << "(" << c.a << ", " << c.b << ") gave " << out;
        EXPECT_EQ(status, c.status) << c.name << "(" << c.a << ", " << c.b << ")";
    }
}

constexpr Operation add = calculation_addDouble;
constexpr Operation subtract = calculation_subtractDouble;
constexpr Operation multiply = calculation_multiplyDouble;
constexpr Operation divide = calculation_divideDouble;

// NaN is handled before infinity: NaN times infinity gives 0, not the saturation value.
TEST(CalculationDouble, NaNOperandGivesZero) {
    expectArithmetic({
        {"add", add, kNaN, 1.0, 0.0, 0},
        {"subtract", subtract, 1.0, kNaN, 0.0, 0},
        {"multiply", multiply, kNaN, kInf, 0.0, 0},
        {"divide", divide, 1.0, kNaN, 0.0, 0},
    });
}

// Infinities that cancel give 0, the others saturate with the sign of the result. In a product or
// quotient a zero operand counts as positive, so infinity times 0 gives kSat where IEEE arithmetic
// gives NaN. A finite value divided by infinity is 0, yet with status 0.
TEST(CalculationDouble, InfiniteOperandsSaturateOrCancel) {
    expectArithmetic({
        {"add", add, kInf, -kInf, 0.0, 0},
        {"add", add, -kInf, 5.0, -kSat, 0},
        {"add", add, 5.0, kInf, kSat, 0},
        {"add", add, kInf, kInf, kSat, 0},
        {"subtract", subtract, kInf, kInf, 0.0, 0},
        {"subtract", subtract, -kInf, -kInf, 0.0, 0},
        {"subtract", subtract, -kInf, kInf, -kSat, 0},
        {"subtract", subtract, 5.0, kInf, -kSat, 0},
        {"subtract", subtract, 5.0, -kInf, kSat, 0},
        {"multiply", multiply, kInf, 0.0, kSat, 0},
        {"multiply", multiply, kInf, -2.0, -kSat, 0},
        {"multiply", multiply, -kInf, -2.0, kSat, 0},
        {"multiply", multiply, -kInf, 0.0, -kSat, 0},
        {"multiply", multiply, 3.0, -kInf, -kSat, 0},
        {"multiply", multiply, -3.0, kInf, -kSat, 0},
        {"multiply", multiply, -0.0, kInf, kSat, 0},  // -0.0 counts as 0 or more
        {"divide", divide, kInf, 2.0, kSat, 0},
        {"divide", divide, -kInf, -2.0, kSat, 0},
        {"divide", divide, -kInf, 0.0, -kSat, 0},
        {"divide", divide, kInf, -kInf, -kSat, 0},
        {"divide", divide, 5.0, kInf, 0.0, 0},
    });
}

// A zero that comes from a zero operand keeps its IEEE sign, as in 0.0 * -5.0 = -0.0. The last two
// rows show that a sum with a zero or with operands of opposite sign is handed back unchanged even
// above kSat.
TEST(CalculationDouble, FiniteOperandsGiveTheIeeeResult) {
    expectArithmetic({
        {"add", add, 0.1, 0.2, 0.30000000000000004, 1},
        {"subtract", subtract, 0.3, 0.1, 0.19999999999999998, 1},
        {"multiply", multiply, 0.1, 3.0, 0.30000000000000004, 1},
        {"divide", divide, 1.0, 3.0, 1.0 / 3.0, 1},
        {"divide", divide, 0.0, -5.0, -0.0, 1},
        {"multiply", multiply, 0.0, -5.0, -0.0, 1},
        {"add", add, 1e100, 1e100, 2e100, 1},
        {"subtract", subtract, 1e100, -1e100, 2e100, 1},
        {"multiply", multiply, 0x1p170, 0x1p170, 0x1p340, 1},
        {"multiply", multiply, -0x1p-170, 0x1p-170, -0x1p-340, 1},
        {"divide", divide, 0x1p340, 0x1p-340, 0x1p680, 1},
        {"divide", divide, 0x1p-340, 0x1p340, 0x1p-680, 1},
        {"add", add, 1.75e307, 0.0, 1.75e307, 1},
        {"add", add, 1.75e307, -1.0, 1.75e307, 1},
    });
}

// Reaching the limit already counts as overflow: 1.7e307 * 1.0 gives kSat with status 0. Results
// that cancel, such as 1e307 - 1e307, stay valid.
TEST(CalculationDouble, OverflowSaturatesWithTheSignOfTheResult) {
    expectArithmetic({
        {"add", add, 1e307, 1e307, kSat, 0},
        {"add", add, -1e307, -1e307, -kSat, 0},
        {"add", add, 1e307, -1e307, 0.0, 1},
        {"add", add, 1.0e307, 0.7e307, kSat, 0},
        {"subtract", subtract, 1e307, -1e307, kSat, 0},
        {"subtract", subtract, -1e307, 1e307, -kSat, 0},
        {"subtract", subtract, 1e307, 1e307, 0.0, 1},
        {"multiply", multiply, 1e300, 1e10, kSat, 0},
        {"multiply", multiply, -1e300, 1e10, -kSat, 0},
        {"multiply", multiply, 1.7e307, 1.0, kSat, 0},
        {"multiply", multiply, DBL_MAX, -DBL_MAX, -kSat, 0},
        {"divide", divide, 1e300, 1e-10, kSat, 0},
        {"divide", divide, -1e300, 1e-10, -kSat, 0},
    });
}

// Half of DBL_MIN would be a subnormal number in IEEE arithmetic but becomes 0 here. The zero is
// positive even when the exact product is negative, unlike the -0.0 of a zero operand.
TEST(CalculationDouble, UnderflowGivesZeroAndKeepsTheStatus) {
    expectArithmetic({
        {"multiply", multiply, 1e-200, 1e-200, 0.0, 1},
        {"multiply", multiply, -1e-200, 1e-200, 0.0, 1},
        {"multiply", multiply, DBL_MIN, 0.5, 0.0, 1},
        {"divide", divide, 1e-300, 1e10, 0.0, 1},
    });
}

// The dividend alone decides the sign: 1.0 / -0.0 gives +kSat, where IEEE arithmetic gives
// negative infinity. 0.0 / 0.0 counts as positive as well.
TEST(CalculationDouble, DivisionByZeroSaturates) {
    expectArithmetic({
        {"divide", divide, 1.0, 0.0, kSat, 0},
        {"divide", divide, -1.0, 0.0, -kSat, 0},
        {"divide", divide, -1.0, -0.0, -kSat, 0},  // -0.0 does not count as negative
        {"divide", divide, 1.0, -0.0, kSat, 0},
        {"divide", divide, 0.0, 0.0, kSat, 0},
        {"divide", divide, 1e-100, 0.0, kSat, 0},
    });
}

// --- comparison --------------------------------------------------------------------

struct CompareCase {
    double a;
    double b;
    std::uint8_t relation;
};

// The tolerance is 2.84e-14 times a power of two taken from a. For 1e6, which lies below 2^20,
// that is about 2.98e-8, so a difference of 2e-8 is equal and one of 4e-8 is not. Swapping the
// operands can change the answer: 0.0 equals 2e-14, but 2e-14 is greater than 0.0.
TEST(CalculationDouble, CompareDoubleTreatsCloseValuesAsEqual) {
    // Equal values at the edges need care: a scaled tolerance can vanish for a subnormal, and the
    // difference of two equal infinities is NaN, so neither can rest on an ordinary subtraction
    // and a strict limit.
    const double subnormal = std::numeric_limits<double>::denorm_min() * 3;
    const std::vector<CompareCase> cases = {
        {1.0, 1.0 + 1e-15, kRelationEqual},
        {1.0, 1.0001, kRelationLess},
        {2.0, 1.0, kRelationGreater},
        {0.0, 2e-14, kRelationEqual},  // tolerance 2.84e-14 * 2^0 around zero
        {0.0, 3e-14, kRelationLess},
        {2e-14, 0.0, kRelationGreater},  // the tolerance follows a alone
        {1e6, 1e6 + 2e-8, kRelationEqual},
        {1e6, 1e6 + 4e-8, kRelationLess},
        {1.7e308, 1e308, kRelationGreater},
        {1.7e308, 0.0, kRelationGreater},
        {subnormal, subnormal, kRelationEqual},
        {kInf, kInf, kRelationEqual},
        {-kInf, 1.0, kRelationLess},
        {kInf, 1.0, kRelationGreater},
    };
    for (const auto& c : cases) {
        std::uint8_t relation = 0;
        // The return value is 1 in each row, infinities included; the relation comes back through
        // the pointer.
        EXPECT_EQ(calculation_compareDouble(&c.a, &c.b, &relation), 1);
        EXPECT_EQ(relation, c.relation) << c.a << " vs " << c.b;
    }
}

}  // namespace
}  // namespace kernel
