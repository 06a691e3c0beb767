// Numview - ConvertPrintString: typed strings read back into values with
// their units.

#include <cmath>
#include <string>
#include <vector>

#include "tests/input/views/numview_fixture.h"

namespace input::testing {
namespace number_reading_test {

using namespace kernel;
namespace Code = NumviewCode;

constexpr Instance kKilohertzView = 16;  // format 0, unit 11 shown
constexpr Instance kHiddenUnitView = 19;  // unit 37, hidden
constexpr std::int16_t kKilohertz = 11;

using ReadTest = NumviewTest;

// A typed string may mix digits with view codes and includes, which are taken out before the value
// is formed.
TEST_F(ReadTest, DoublesReadWithExponentsSignsViewCodesAndIncludes) {
    struct Case {
        const char* typed;
        Result result;
        double value;
    };
    // The limit for doubles lies between 1.7e307 and 1.8e307, well below what the type itself can
    // hold. In the other direction 1e-400 is too small for a double and becomes 0 without a
    // failure.
    const std::vector<Case> cases{
        {"-12.5e-1", kHandedBack, -1.25},
        {"  7", kHandedBack, 7},
        {"%[V2]12", kHandedBack, 12},
        {"1%{T5}5", kHandedBack, 1.5},        // text 5 is the point
        {"1 234.5", kHandedBack, 1234.5},     // the group separator is passed over
        {"1.7e307", kHandedBack, 1.7e307},
        {"1.8e307", Code::doubleTooLarge, 0},
        {"1e-400", kHandedBack, 0},
        {"12%", Code::typedSyntax, 0},
        {"12%[V2", Code::typedSyntax, 0},
    };
    for (const Case& c : cases) {
        // The variable hides the method of the same name within its own initialiser, hence
        // `this->`.
        const Read read = this->read(kKilohertzView, c.typed, NumberType::real);
        EXPECT_EQ(read.result, c.result) << c.typed;
        // The exponent is applied one power of ten at a time.
        if (c.result == kHandedBack) {
            // The tolerance scales with the value, so the row that expects 0 has to match exactly.
            EXPECT_NEAR(read.item.value.real, c.value, std::abs(c.value) * 1e-14) << c.typed;
        }
    }
}

// Covers how the text behind the number is treated: matched against units when one is expected,
// refused when none is, and not needed when the view hides its unit.
TEST_F(ReadTest, TheUnitTextIsLookedUpInTheExpectedUnitsClass) {
    const Read typed = read(kKilohertzView, "-12.5e-1KHZ", NumberType::real, kKilohertz);
    EXPECT_EQ(typed.result, kHandedBack);
    EXPECT_DOUBLE_EQ(typed.item.value.real, -1.25);
    // "-12.5e-1" has 8 characters, so the position is the index at which the unit text begins.
    EXPECT_EQ(typed.position, 8);
    EXPECT_EQ(typed.item.status, 0);
    std::array<char, 16> unit{};
    char* destination = unit.data();
    // The unit is checked by its string and not by its number.
    ASSERT_EQ(paramdb::unit_getUnitString(typed.item.unit, argumentOf(&destination)), kHandedBack);
    EXPECT_STREQ(unit.data(), "KHZ");

    // The number ends after "12.", since it can hold one point. The second point, at index 3,
    // therefore starts the unit text.
    const Read twoPoints = read(kKilohertzView, "12..5", NumberType::real);
    EXPECT_EQ(twoPoints.result, Code::unitNotExpected) << "\".5\" is a unit text where none is expected";
    EXPECT_EQ(twoPoints.position, 3);
    const Read unknown = read(kKilohertzView, "12..5", NumberType::real, kKilohertz);
    EXPECT_EQ(unknown.result, Code::unitTextUnknown);
    EXPECT_DOUBLE_EQ(unknown.item.value.real, 12) << "the value is complete";
    EXPECT_EQ(read(kKilohertzView, "12", NumberType::real, kKilohertz).result, Code::unitTextUnknown)
        << "no unit typed: the field supplies its own";

    // The expected unit is kilohertz, yet the view's own unit 37 comes back, and the missing unit
    // text is no failure here.
    const Read hidden = read(kHiddenUnitView, "5.0", NumberType::fixedPoint, kKilohertz);
    EXPECT_EQ(hidden.result, kHandedBack);
    EXPECT_EQ(hidden.item.unit, 37) << "a view that hides its unit gives its own";
}

// 2147483647 is the largest 32-bit signed value, and one more is refused for integers and for the
// whole part of fixed point. The exponent is applied before digits are dropped: "-12.9e1" gives
// -129 and not -120.
TEST_F(ReadTest, IntegersAndFixedPointReadToTheirLimits) {
    EXPECT_EQ(read(kKilohertzView, "2147483648", NumberType::integer).result, Code::integerTooLarge);
    const Read largest = read(kKilohertzView, "2147483647", NumberType::integer);
    EXPECT_EQ(largest.result, kHandedBack);
    EXPECT_EQ(largest.item.value.integer, 2147483647);
    EXPECT_EQ(read(kKilohertzView, "-12.9e1", NumberType::integer).item.value.integer, -129);
    EXPECT_EQ(read(kKilohertzView, "1234e-2", NumberType::integer).item.value.integer, 12);
    EXPECT_EQ(read(kKilohertzView, "2147483648", NumberType::fixedPoint).result, Code::fixedPointTooLarge);

    struct Case {
        const char* typed;
        FixedPoint value;
    };
    // The fraction counts in steps of 2 to the power of -31, so .5 is 1073741824, and 0.001 is
    // 2147483.648, cut to 2147483. The fraction carries the sign too; for -0.25 the whole part is
    // 0 and could not show it.
    const std::vector<Case> cases{
        {"12.5", {12, 1073741824}},
        {"-0.25", {0, -536870912}},
        {"0.001", {0, 2147483}},
        // The exponent moves the digit behind the point before the fraction
        // is worked out, so its bits are kept.
        {"1e-3", {0, 2147483}},
        {"25e-1", {2, 1073741824}},
    };
    for (const Case& c : cases) {
        const Read read = this->read(kKilohertzView, c.typed, NumberType::fixedPoint);
        EXPECT_EQ(read.result, kHandedBack) << c.typed;
        EXPECT_EQ(read.item.value.fixed.integer, c.value.integer) << c.typed;
        EXPECT_EQ(read.item.value.fixed.fraction, c.value.fraction) << c.typed;
    }
}

// Lengths are held in 8 bits, so 255 characters is the most a typed string can have.
TEST_F(ReadTest, AStringOfTheLongestLengthIsReadWithinItsBounds) {
    // One digit and 254 zeros make exactly 255 characters, the value 1e254: far too large for an
    // integer or fixed point, but fine as a double.
    const std::string digits = "1" + std::string(254, '0');
    EXPECT_EQ(read(kKilohertzView, digits, NumberType::integer).result, Code::integerTooLarge);
    EXPECT_EQ(read(kKilohertzView, digits, NumberType::fixedPoint).result, Code::fixedPointTooLarge);
    EXPECT_DOUBLE_EQ(read(kKilohertzView, digits, NumberType::real).item.value.real, 1e254);
    const std::string longUnit = "5" + std::string(253, '%');
    const Read unit = read(kKilohertzView, longUnit, NumberType::real, kKilohertz);
    EXPECT_EQ(unit.result, Code::typedSyntax) << "a \"%\" at the end";
    EXPECT_EQ(read(kKilohertzView, "5" + std::string(254, 'x'), NumberType::real).result, Code::unitNotExpected);
    // The exponent alone has 253 digits, so it must end in the range failure and not wrap round to
    // a small number.
    EXPECT_EQ(read(kKilohertzView, "1e" + std::string(253, '9'), NumberType::real).result, Code::doubleTooLarge);
    // 4 is not a value kind that a string can be converted to.
    EXPECT_EQ(read(kKilohertzView, "1", 4).result, Code::badValueKind);
    EXPECT_EQ(read(90, "1", NumberType::real).result, Code::viewRange);
}

}  // namespace number_reading_test
}  // namespace input::testing
