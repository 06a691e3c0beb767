// Numview - PrintNumber and ConvertNumber: values printed through the
// shipped views and through view records a test makes.

#include <cmath>
#include <limits>
#include <vector>

#include "tests/input/views/numview_fixture.h"

namespace input::testing {
namespace numview_print_test {

using namespace kernel;
namespace Code = NumviewCode;

// The same unit numbers serve as the unit of a value and as the unit of a view record, so a test
// can give a value in one unit and have it shown in another.
constexpr std::int16_t kHertz = 10;
constexpr std::int16_t kKilohertz = 11;
constexpr std::int16_t kMegahertz = 12;
constexpr std::int16_t kDecibel = 3;
constexpr std::int16_t kDbMicrovolt = 37;

using PrintTest = NumviewTest;

// The expected texts are whole output strings, view code and unit text included. The number in the
// code is not the instance printed through: instance 8 begins with %[V1] and instance 16 with
// %[V2].
TEST_F(PrintTest, ShippedViewsPrintValuesWithTheirTextsUnitsFillAndGrouping) {
    struct Case {
        const char* name;
        Instance view;
        NumberValueItem value;
        Result result;
        const char* printed;
    };
    // The fraction of a fixed-point value counts in steps of 2^-31, so 1073741824 (2^30) is one
    // half and 12 plus that prints as 12.5. Halves round away from zero: 12.25 gives 12.3 and
    // -12.25 gives -12.3. The string row is cut by its length member, 3, which leaves abc of
    // abcdef.
    const std::vector<Case> cases{
        {"three digits without unit text", 8, integer(999, kDbMicrovolt), 1, "%[V1]999"},
        {"a fourth digit cannot be shown", 8, integer(1000, kDbMicrovolt), Code::cannotShow, ""},
        {"half up to one fraction digit", 16, real(12.25, kKilohertz), 1, "%[V2]12.3%[V,Hpr2]KHZ"},
        {"negative half up", 16, real(-12.25, kKilohertz), 1, "%[V2]-12.3%[V,Hpr2]KHZ"},
        {"below the last digit, rounded up", 16, real(0.05, kKilohertz), 1, "%[V2]0.1%[V,Hpr2]KHZ"},
        {"below the last digit, rounded away", 16, real(0.04, kKilohertz), 1, "%[V2]0%[V,Hpr2]KHZ"},
        {"fixed point", 17, fixed(12, 1073741824, kKilohertz), 1, "%[V2]12.5%[V,Hpr2]KHZ"},
        {"leading zeros of format 1", 62, integer(7), 1, "%[V2]007"},
        {"leading blanks of format 0", 53, real(7, kDecibel), 1, "%[V2]  7"},
        {"trailing fill", 19, fixed(5, 0, kDbMicrovolt), 1, "%[V2]5.0"},
        {"grouped on both sides", 32, real(1234.5, kMegahertz), 1, "%[V16]1 234.500 MHZ"},
        {"a string view", 0, NumberValueItem{NumberType::string, kNone, 0, 3, {.string = "abcdef"}}, 1, "%[V0]abc"},
    };
    for (const Case& c : cases) {
        const Printed printed = print(c.view, single(c.value));
        EXPECT_EQ(printed.result, c.result) << c.name;
        // The text is compared for a refused value as well: the row that cannot be shown must
        // leave an empty text, not a part of the digits.
        EXPECT_EQ(printed.text, c.printed) << c.name;
    }
}

// Expected texts worked out by Python's decimal module from the exact value
// (generate_rounding_cases.py).
struct RoundingCase {
    // Chooses the kind of both the view and the value. In integer rows the fraction reaches the
    // value in no way and appears in failure messages alone.
    bool fixedPoint;
    std::int64_t whole;
    std::int32_t fraction;
    std::uint8_t total;
    std::uint8_t integerDigits;
    std::uint8_t fractionDigits;
    std::uint8_t mode;
    const char* expected;  // nullptr: 4353
};
constexpr RoundingCase kRoundingCases[] = {
#include "tests/input/views/rounding_cases.inc"
};

TEST_F(PrintTest, RoundingModesAgreeWithDecimalArithmeticOnIntegersAndFixedPoint) {
    for (const RoundingCase& c : kRoundingCases) {
        const auto kind = c.fixedPoint ? NumberType::fixedPoint : NumberType::integer;
        const NumericViewRecord view = plainView(kind, c.total, c.integerDigits, c.fractionDigits, c.mode);
        // Both helpers get the whole part narrowed to 32 bits, so a row has to stay within that
        // range, or the number printed would no longer be the one its expected text was worked out
        // from.
        const NumberValueItem value =
            c.fixedPoint ? fixed(static_cast<std::int32_t>(c.whole), c.fraction) : integer(static_cast<std::int32_t>(c.whole));
        const Printed printed = printWith(view, single(value));
        // A std::string must not be built from a null pointer, so a row that expects a refusal is
        // turned into the empty text first.
        const std::string expected = c.expected == nullptr ? "" : c.expected;
        // The digit counts and the mode are 8-bit integers, which a stream would write as
        // characters; int{} makes them readable numbers in the message.
        EXPECT_EQ(printed.result, c.expected == nullptr ? Result{Code::cannotShow} : Result{kHandedBack})
            << c.whole << "+" << c.fraction << " " << int{c.total} << "/" << int{c.integerDigits} << "/"
            << int{c.fractionDigits} << " mode " << int{c.mode};
        EXPECT_EQ(printed.text, expected) << c.whole << "+" << c.fraction << " " << int{c.total} << "/"
                                          << int{c.integerDigits} << "/" << int{c.fractionDigits} << " mode "
                                          << int{c.mode};
    }
}

// The scientific record gathers its flags step by step, so each expectation builds on those before
// it. 123456 is 1.23456 times 10^5; four digits with one before the point round it to 1.235e5. The
// fill then widens the exponent to its three digits, and the plus flag adds the sign.
TEST_F(PrintTest, ExponentDigitsSignsAndFillAndACarryIntoANewDigit) {
    NumericViewRecord scientific = plainView(NumberType::integer, 4, 4, 3);
    scientific.exponentDigits = 3;
    scientific.flags = NumericViewFlag::oneIntegerDigit;
    EXPECT_EQ(printWith(scientific, single(integer(123456))).text, "1.235e5");
    scientific.flags |= NumericViewFlag::exponentFill;
    EXPECT_EQ(printWith(scientific, single(integer(123456))).text, "1.235e005");
    scientific.flags |= NumericViewFlag::exponentPlus;
    EXPECT_EQ(printWith(scientific, single(integer(123456))).text, "1.235e+005");
    EXPECT_EQ(printWith(scientific, single(real(-0.00012346))).text, "-1.235e-004")
        << "the kind of the value decides, not the view's";

    // 999.96875 has an exact binary form and rounds to 1000.0 at one decimal, so the carry needs a
    // fourth integer digit. The zero after the point is dropped unless fractionFill asks for it.
    NumericViewRecord oneDecimal = plainView(NumberType::real, 5, 4, 1);
    EXPECT_EQ(printWith(oneDecimal, single(real(999.96875))).text, "1000");
    oneDecimal.flags = NumericViewFlag::fractionFill;
    EXPECT_EQ(printWith(oneDecimal, single(real(999.96875))).text, "1000.0");
    // With three integer digits the value itself would fit but its rounded form does not, so the
    // fit has to be judged after rounding.
    oneDecimal.integerDigits = 3;
    oneDecimal.totalDigits = 4;
    EXPECT_EQ(printWith(oneDecimal, single(real(999.96875))).result, Code::cannotShow);

    // 45678.9 has the decimal exponent 4. The step lowers it to 3, the next multiple of three,
    // which moves a second digit in front of the point: 45.6789 becomes 45.679e3.
    NumericViewRecord stepped = plainView(NumberType::real, 6, 3, 3);
    stepped.exponentDigits = 2;
    stepped.exponentStep = 3;
    EXPECT_EQ(printWith(stepped, single(real(45678.9))).text, "45.679e3") << "exponents in steps of three";
}

TEST_F(PrintTest, SpecialStatusesAndNonFiniteValuesPrintTheirTextsInstead) {
    struct Case {
        const char* name;
        NumberValueItem value;
        Result result;
        const char* printed;
    };
    NumberValueItem notUsed = real(1, kKilohertz);
    notUsed.status = 0x80 | 0x08 | 0x02;  // bits 6-7 = 2 win over the others
    NumberValueItem fadedOut = real(1, kKilohertz);
    fadedOut.status = 0xC0;
    NumberValueItem upperSpecial = real(1, kKilohertz);
    upperSpecial.status = 0x08;
    const std::vector<Case> cases{
        {"not used", notUsed, 1, "%[V2]%{T11}"},
        {"faded out", fadedOut, 1, "%[V2]%{T12}"},
        {"upper special value", upperSpecial, 1, "%[V2]%{T13}"},
        {"NaN: the empty text", real(std::nan(""), kKilohertz), 1, "%[V2]%{T17}"},
        {"infinity: Overflow", real(-std::numeric_limits<double>::infinity(), kKilohertz), 1, "%[V2]%{T20}"},
    };
    for (const Case& c : cases) {
        // Each row goes through instance 16, so its view code still comes first, but the included
        // text takes the place of both the digits and the unit text.
        const Printed printed = print(16, single(c.value));
        EXPECT_EQ(printed.result, c.result) << c.name;
        EXPECT_EQ(printed.text, c.printed) << c.name;
        EXPECT_EQ(printed.textResult, 1) << c.name;
    }
    // The text number is textBase plus the value: 500 + 40 selects text 540. The sums for 400 and
    // -501 are 900 and -1; these select no text, yet the call still succeeds with an empty output.
    NumericViewRecord view = plainView(NumberType::integer, 3, 3, 0);
    view.flags = NumericViewFlag::textByValue;
    view.textBase = 500;
    EXPECT_EQ(printWith(view, single(integer(40))).text, "%{T540}") << "a value that selects a text";
    for (const std::int32_t beyond : {400, -501}) {
        const Printed printed = printWith(view, single(integer(beyond)));
        EXPECT_EQ(printed.result, kHandedBack) << beyond;
        EXPECT_EQ(printed.text, "") << "a value past the texts selects none: " << beyond;
    }
}

// The text has 22 characters. A capacity of 22 is refused because the terminator needs a place
// too, and 23 is the smallest that works.
TEST_F(PrintTest, TheOutputMustHoldTheTextAndItsTerminatorAndPositionsMarkEachPart) {
    const NumberValue value = single(real(-12.25, kKilohertz));
    const std::string whole = "%[V2]-12.3%[V,Hpr2]KHZ";
    EXPECT_EQ(print(16, value, nullptr, nullptr, static_cast<std::uint8_t>(whole.size())).result, Code::bufferFull);
    const Printed fits = print(16, value, nullptr, nullptr, static_cast<std::uint8_t>(whole.size() + 1));
    EXPECT_EQ(fits.result, kHandedBack);
    EXPECT_EQ(fits.text, whole);

    std::array<char, 40> output{};
    // Filling the buffer with a visible character makes the zero found at request.length one that
    // the call has written, not one left from the initialisation.
    output.fill('#');
    NumberPositions positions{};
    PrintNumberRequest request{0, &value, nullptr, nullptr, output.data(), 0, 40, &positions};
    ASSERT_EQ(numview_printNumber(16, argumentOf(&request)), kHandedBack);
    EXPECT_EQ(output[request.length], 0) << "terminated";
    // Pairs of position index and offset in the text: the view code starts at 0, the sign at 5,
    // the integer digits at 6, the point at 8, the fraction at 9, the code before the unit at 10
    // and the unit text at 19.
    const std::vector<std::pair<std::size_t, std::uint8_t>> expected{
        {0, 0}, {2, 5}, {4, 6}, {6, 8}, {8, 9}, {15, 10}, {16, 19}};
    for (std::size_t position = 0; position < kPrintPositions; ++position) {
        // Positions without a pair must hold kNoPosition, so a mark set for a part that was not
        // printed fails as well.
        std::uint8_t wanted = kNoPosition;
        for (const auto& [at, offset] : expected) {
            if (at == position) wanted = offset;
        }
        EXPECT_EQ(positions[position], wanted) << "position " << position;
    }
}

// The view has room for three integer digits. 1500 Hz needs four and moves up to 1.5 kHz, 150 Hz
// fits and stays, and 0.0025 MHz moves down to 2.5 kHz, where its digits can be seen.
TEST_F(PrintTest, AutomaticUnitChoiceStepsToTheUnitInWhichTheValueFits) {
    NumericViewRecord view = plainView(NumberType::integer, 4, 3, 1);
    view.flags = NumericViewFlag::automaticUnit;
    view.unit = kHertz;
    EXPECT_EQ(printWith(view, single(integer(1500, kHertz))).text, "1.5KHZ");
    EXPECT_EQ(printWith(view, single(integer(150, kHertz))).text, "150Hz");
    EXPECT_EQ(printWith(view, single(real(0.0025, kMegahertz))).text, "2.5KHZ");

    // A shipped view keeps the units of its last conversion.
    const NumberValue value = single(real(0.0025, kMegahertz));
    view.unit = kMegahertz;
    const NumericViewTexts texts = noTexts();
    EXPECT_EQ(print(kWholeModule, value, &view, texts.data()).text, "2.5KHZ");
    EXPECT_EQ(print(32, value).text, "%[V16]0.003 MHZ");
    std::array<std::int16_t, 2> units{};
    // Both units read back are megahertz, from the print through instance 32 just before. The
    // kilohertz chosen for the test's own record leaves no trace here, so the two prints must stay
    // in this order.
    ASSERT_EQ(numviewDescriptor.slots[kGetInfoSlot](32, argumentOf(&units)), kHandedBack);
    EXPECT_EQ(units, (std::array<std::int16_t, 2>{kMegahertz, kMegahertz}));
}

TEST_F(PrintTest, ASecondValueFixesTheLastDigitShown) {
    NumericViewRecord view = plainView(NumberType::real, 7, 4, 3);
    view.unit = kKilohertz;
    view.flags = NumericViewFlag::unitHidden;
    view.threshold = 5;
    const auto withStep = [](double value, double step) {
        return NumberValue{real(value, kKilohertz), 1, real(step, kKilohertz)};
    };
    EXPECT_EQ(printWith(view, withStep(12.34, 0.1)).text, "12.3") << "a step of 0.1 shows tenths";
    EXPECT_EQ(printWith(view, withStep(12.34, 0.5)).text, "12") << "a step at the threshold digit shows one less";
    EXPECT_EQ(printWith(view, withStep(12, 0.01)).text, "12.00") << "digits down to the step, zeros included";
    EXPECT_EQ(printWith(view, withStep(12.34, 100)).result, Code::integerDigitsCut);
    // 10 Hz is 0.01 kHz and so allows hundredths. Taken without conversion, a step of 10 would ask
    // for whole tens.
    const Printed stepInHertz = printWith(view, NumberValue{real(12.34, kKilohertz), 1, real(10, kHertz)});
    EXPECT_EQ(stepInHertz.text, "12.34") << "the step is converted into the value's unit";
}

TEST_F(PrintTest, MisfitValuesAndRequestsAreRefused) {
    EXPECT_EQ(print(16, single(real(1))).result, Code::valueWithoutUnit);
    EXPECT_EQ(print(61, single(integer(1, kHertz))).result, Code::valueWithUnit);
    EXPECT_EQ(print(16, single(NumberValueItem{13, kKilohertz, 0, 0, {}})).result, Code::badValueType);
    // The whole part is positive and the fraction negative; the two parts of a fixed-point value
    // may not disagree in sign like this.
    EXPECT_EQ(print(17, single(fixed(1, -5, kKilohertz))).result, Code::malformedFixedPoint);
    EXPECT_EQ(print(90, single(integer(1))).result, Code::instanceRefused);
    EXPECT_EQ(print(kWholeModule, single(integer(1))).result, Code::noRequest) << "no view and no record";
    // Three integer digits cannot fit into two digits in total, so the record is refused before
    // the value matters.
    NumericViewRecord broken = plainView(NumberType::integer, 2, 3, 0);
    EXPECT_EQ(printWith(broken, single(integer(1))).result, Code::badIntegerDigits);
}

}  // namespace numview_print_test
}  // namespace input::testing
