// Conversions between units: every kind of table entry, the level
// conversions at known points, number representations, relative
// conversions, stepping with conversion and comparisons.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/paramdb/unit_fixture.h"
#include "tests/paramdb/value_bytes.h"

namespace paramdb::testing {
namespace {

namespace Rep = Representation;

// What one call left behind: the answer of the method, the raw bytes of the converted number, and
// the status that tells whether the number fitted.
struct Outcome {
    Result result;
    ValueBytes output;
    std::uint8_t status;
};

Outcome convert(std::int16_t from, std::int16_t to, std::uint8_t inputRepresentation, const ValueBytes& input,
                std::uint8_t outputRepresentation) {
    // Both status fields start at 0xEE, a value no test expects, so a conversion that forgets to
    // set its status cannot pass for 0 or 1.
    Outcome outcome{0, {}, 0xEE};
    UnitConversion conversion{to, inputRepresentation, outputRepresentation, input.data(), outcome.output.data(),
                              0xEE};
    outcome.result = unit_convert(from, kernel::argumentOf(&conversion));
    outcome.status = conversion.status;
    return outcome;
}

// Double on both sides keeps rounding and limits of the integer representations out of the result,
// which leaves the table entry itself to be tested.
Outcome convertDouble(std::int16_t from, std::int16_t to, double value) {
    return convert(from, to, Rep::Double, bytesOf(value), Rep::Double);
}

using UnitConversionTest = UnitFixture;

struct DoubleCase {
    const char* name;
    std::int16_t from;
    std::int16_t to;
    double input;
    double expected;
    // Largest allowed distance from the expected value. Zero demands the exact double, as for MHz
    // to Hz, where 2.5 * 1000000 = 2500000; rows that divide or take logarithms allow for
    // rounding.
    double tolerance;
};

// Units: 0 per mille, 1 per cent, 2 ratio, 8 µHz, 9 mHz, 10 Hz, 11 kHz,
// 12 MHz, 13 GHz, 17 steps of 2 kHz, 23 µV, 24 mV, 25 V, 32 dBaV, 34 dBpV,
// 36 dBµV/10, 37 dBµV, 38 dBmV, 39 dBV, 45 dBEV, 46 dBm, 50 ns, 51 µs,
// 52 ms, 53 s.
TEST_F(UnitConversionTest, ConvertsEveryKindOfEntry) {
    // Voltage levels are 20 * log10 of the ratio: 10 µV give 20 dBµV, and 1 µV = 1e12 aV makes
    // dBaV 240 higher. Power levels depend on the impedance, which the fixture sets to 50: 0 dBm
    // is 10 * log10(50) + 90 = 106.99 dBµV, or sqrt(0.001 * 50) = 0.223607 V. From there 1 V,
    // being 120 dBµV, comes to 120 - 106.99 = 13.01 dBm.
    const DoubleCase cases[] = {
        {"Hz to MHz divides by a million", 10, 12, 1500000.0, 1.5, 1e-12},
        {"MHz to Hz scales up", 12, 10, 2.5, 2500000.0, 0.0},
        {"kHz to MHz divides", 11, 12, 1000.0, 1.0, 1e-12},
        {"kHz to GHz divides", 11, 13, 2000000.0, 2.0, 1e-12},
        {"GHz to kHz scales", 13, 11, 1.5, 1500000.0, 0.0},
        {"mHz to Hz divides", 9, 10, 1500.0, 1.5, 1e-12},
        {"Hz to µHz scales", 10, 8, 2.0, 2000000.0, 0.0},
        {"µs to ms divides", 51, 52, 2500.0, 2.5, 1e-12},
        {"ms to µs scales", 52, 51, 2.5, 2500.0, 0.0},
        {"s to ns scales", 53, 50, 1.0, 1e9, 0.0},
        {"per mille to per cent", 0, 1, 50.0, 5.0, 1e-12},
        {"per cent to per mille", 1, 0, 5.0, 50.0, 1e-12},
        {"per cent to ratio", 1, 2, 50.0, 0.5, 1e-12},
        {"ratio to per cent", 2, 1, 0.5, 50.0, 1e-12},
        {"steps of 2 kHz to Hz", 17, 10, 1.5, 3000.0, 1e-9},
        {"Hz to steps of 2 kHz", 10, 17, 3000.0, 1.5, 1e-12},
        {"µV to dBµV", 23, 37, 10.0, 20.0, 1e-12},
        {"dBµV to µV", 37, 23, 40.0, 100.0, 1e-9},
        {"mV to dBµV", 24, 37, 1.0, 60.0, 1e-12},
        {"0 dBµV to mV", 37, 24, 0.0, 0.001, 1e-15},
        {"60 dBµV to mV", 37, 24, 60.0, 1.0, 1e-12},
        {"dBµV to dBµV/10", 37, 36, 20.0, 200.0, 1e-12},
        {"dBµV/10 to dBµV", 36, 37, 200.0, 20.0, 1e-12},
        {"dBµV to dBaV adds 240", 37, 32, 0.0, 240.0, 0.0},
        {"dBEV to dBµV adds 480", 45, 37, 0.0, 480.0, 0.0},
        {"dBpV to V", 34, 25, 240.0, 1.0, 1e-12},
        {"0 dBm to dBµV", 46, 37, 0.0, 106.99, 0.005},
        {"106.99 dBµV to dBm", 37, 46, 106.99, 0.0, 0.005},
        {"1 µV to dBm", 23, 46, 1.0, -106.99, 0.005},
        {"dBm to µV", 46, 23, -106.99, 1.0, 0.001},
        {"1 V to dBm", 25, 46, 1.0, 13.01, 0.005},
        {"0 dBm to mV", 46, 24, 0.0, 223.607, 0.001},
        {"0 dBm to dB re 1 V", 46, 39, 0.0, -13.01, 0.005},
        {"0 dBmV to dBm", 38, 46, 0.0, -46.99, 0.005},
        {"dBµV/10 to dBm", 36, 46, 1069.9, 0.0, 0.005},
        {"dBm to dBµV/10", 46, 36, 0.0, 1069.9, 0.05},
    };
    for (const DoubleCase& c : cases) {
        const Outcome outcome = convertDouble(c.from, c.to, c.input);
        EXPECT_EQ(outcome.result, kernel::kHandedBack) << c.name;
        EXPECT_NEAR(valueOf<double>(outcome.output), c.expected, c.tolerance) << c.name;
        EXPECT_EQ(outcome.status, 1) << c.name;
    }
    // A conversion that succeeds must leave no report in the error store.
    EXPECT_TRUE(storedCodes().empty());
}

TEST_F(UnitConversionTest, RefusesUnitsThatDoNotConvert) {
    struct Refusal {
        const char* name;
        std::int16_t from;
        std::int16_t to;
        Result code;
    };
    // Units of different classes and units of one class without a table entry get different codes.
    // The entry may exist in one direction of use and not another: dBµV to mV converts in the
    // table above, dBµV to V does not.
    const Refusal cases[] = {
        {"Hz to V", 10, 25, UnitCode::differentClasses},
        {"Hz to dB", 10, 3, UnitCode::differentClasses},
        {"source beyond the units", 60, 10, UnitCode::outOfRange},
        {"target beyond the units", 10, 60, UnitCode::outOfRange},
        {"aHz to mHz has no entry", 4, 9, UnitCode::noConversion},
        {"dBµV to V has no entry", 37, 25, UnitCode::noConversion},
    };
    for (const Refusal& c : cases) {
        // Starts each row with an empty error store; otherwise the labels of earlier rows would
        // add up and the comparison below would fail from the second row on.
        ASSERT_EQ(kernel::returns_init(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone);
        EXPECT_EQ(convertDouble(c.from, c.to, 1.0).result, c.code) << c.name;
        // The inner calculation reports first and Convert adds its own entry, so the labels stand
        // from the inside out.
        EXPECT_EQ(storedLabels(), (std::vector<std::string>{"Unit - ConvertCalculation", "Unit - Convert"})) << c.name;
    }
}

TEST_F(UnitConversionTest, StoresIntoEveryRepresentationByNearestWithLimits) {
    struct Store {
        const char* name;
        std::uint8_t representation;
        double input;
        ValueBytes expected;
        std::uint8_t status;
    };
    // Halves go up, not away from zero: -1.5 becomes floor(-1.5 + 0.5) = -1. The signed lower
    // limits are symmetric to the upper ones, -32767 and -127. A fixed-point fraction counts in
    // steps of 2^-31, so -0.25 is -536870912.
    const Store cases[] = {
        {"int32 rounds halves up", Rep::Int32, -1.5, bytesOf<std::int32_t>(-1), 1},
        {"int32 limits", Rep::Int32, 3e9, bytesOf<std::int32_t>(2147483647), 0},
        {"int16 limits", Rep::Int16, 40000.6, bytesOf<std::int16_t>(32767), 0},
        {"int16 limits below", Rep::Word16, -40000.0, bytesOf<std::int16_t>(-32767), 0},
        {"unsigned byte rounds", Rep::UInt8, 3.4, bytesOf<std::uint8_t>(3), 1},
        {"unsigned byte limits", Rep::Byte, -1.0, bytesOf<std::uint8_t>(0), 0},
        {"signed byte limits", Rep::Int8, -200.0, bytesOf<std::int8_t>(-127), 0},
        {"unsigned 16-bit limits", Rep::UInt16, 70000.0, bytesOf<std::uint16_t>(65535), 0},
        {"unsigned 32-bit reaches 2^32 - 1", Rep::UInt32, 4000000000.4, bytesOf<std::uint32_t>(4000000000u), 1},
        {"unsigned 32-bit limits", Rep::UInt32, 5e9, bytesOf<std::uint32_t>(4294967295u), 0},
        {"float limits", Rep::Float, 1e39, bytesOf(3.4e38f), 0},
        {"fixed point", Rep::FixedPoint, -0.25, bytesOf(kernel::FixedPoint{0, -536870912}), 1},
    };
    for (const Store& c : cases) {
        // Converting Hz to Hz applies no factor, which leaves the storing of the number as the one
        // thing under test.
        const Outcome outcome = convert(10, 10, Rep::Double, bytesOf(c.input), c.representation);
        EXPECT_EQ(outcome.result, kernel::kHandedBack) << c.name;
        EXPECT_EQ(outcome.output, c.expected) << c.name;
        // A limited number still counts as handed back, so status 0 is the one sign that the value
        // was cut to the range.
        EXPECT_EQ(outcome.status, c.status) << c.name;
    }
}

TEST_F(UnitConversionTest, SameUnitOnlyChangesTheRepresentation) {
    const Outcome outcome = convert(18, 18, Rep::Int16, bytesOf<std::int16_t>(-7), Rep::Double);
    EXPECT_EQ(outcome.result, kernel::kHandedBack);
    EXPECT_EQ(valueOf<double>(outcome.output), -7.0);
}

TEST_F(UnitConversionTest, IntegersConvertExactlyAndRoundToTheNearest) {
    EXPECT_EQ(valueOf<std::int32_t>(convert(12, 10, Rep::Int32, bytesOf<std::int32_t>(7), Rep::Int32).output),
              7000000);
    // 1500 Hz are 1.5 kHz, and the half goes up to 2.
    EXPECT_EQ(valueOf<std::int32_t>(convert(10, 11, Rep::Int32, bytesOf<std::int32_t>(1500), Rep::Int32).output), 2);
    // 3000 MHz are 3000000000 Hz, which is above the signed limit 2147483647 but fits 32 unsigned
    // bits. A detour through a signed integer would cut it short.
    EXPECT_EQ(valueOf<std::uint32_t>(
                  convert(12, 10, Rep::UInt32, bytesOf<std::uint32_t>(3000), Rep::UInt32).output),
              3000000000u);
    EXPECT_EQ(valueOf<std::int16_t>(convert(37, 36, Rep::Int16, bytesOf<std::int16_t>(-12), Rep::Int16).output),
              -120);
}

TEST_F(UnitConversionTest, TextsHaveNoNumberToConvert) {
    EXPECT_EQ(convert(10, 11, Rep::Text, bytesOf<std::int32_t>(0), Rep::Int32).result, UnitCode::noConversion);
    // The byte string is refused as output even though both units are the same, so the
    // representation is checked without regard to the units.
    EXPECT_EQ(convert(10, 10, Rep::Int32, bytesOf<std::int32_t>(0), Rep::ByteString).result, UnitCode::noConversion);
}

TEST_F(UnitConversionTest, LevelRoutinesReadTheImpedanceOnEveryCall) {
    // With 75 the level is 10 * log10(75) + 90 = 108.75 instead of 106.99. A routine that
    // remembered the first impedance would fail at the second value.
    FakeParameters::values[kReferenceImpedance] = 75.0;
    EXPECT_NEAR(valueOf<double>(convertDouble(46, 37, 0.0).output), 10.0 * std::log10(75.0) + 90.0, 1e-9);
    // The sign of the impedance is ignored: -50 gives the same 106.99 as 50.
    FakeParameters::values[kReferenceImpedance] = -50.0;
    EXPECT_NEAR(valueOf<double>(convertDouble(46, 37, 0.0).output), 106.99, 0.005);
}

TEST_F(UnitConversionTest, UnreadableImpedanceFailsTheLevelRoutine) {
    FakeParameters::failures[kReferenceImpedance] = 1158;
    EXPECT_EQ(convertDouble(46, 37, 0.0).result, UnitCode::levelRoutineFailed);
    // The level routine stores the code of the failed read, 1158, and both callers above it store
    // 2135. The caller of unit_convert sees just levelRoutineFailed; the cause is found in the
    // error store.
    EXPECT_EQ(storedCodes(), (std::vector<Result>{1158, 2135, 2135}));
    EXPECT_EQ(storedLabels(),
              (std::vector<std::string>{"UnitLib - dBm2dBuV", "Unit - ConvertCalculation", "Unit - Convert"}));
}

TEST_F(UnitConversionTest, ConvertChecksItsCall) {
    // The buffers may be null because every call in this test is refused before a value is read or
    // written.
    UnitConversion conversion{10, Rep::Double, Rep::Double, nullptr, nullptr, 0};
    EXPECT_EQ(unit_convert(10, kernel::kNoArgument), UnitCode::wrongArgument);
    EXPECT_EQ(unit_convert(kernel::kWholeModule, kernel::argumentOf(&conversion)), UnitCode::wrongInstance);
    // An init with a wrong argument fails and also takes the module out of the initialised state
    // that SetUp brought it into, as the next call shows.
    ASSERT_EQ(unit_init(kernel::kWholeModule, 0), UnitCode::wrongArgument);
    EXPECT_EQ(unit_convert(10, kernel::argumentOf(&conversion)), UnitCode::notInitialised);
}

TEST_F(UnitConversionTest, CurrentUnitIsTheLastOneNamed) {
    double megahertz = 0.0;
    const double hertz = 2000000.0;
    UnitConversion conversion{12, Rep::Double, Rep::Double, &hertz, &megahertz, 0};
    ASSERT_EQ(unit_convert(10, kernel::argumentOf(&conversion)), kernel::kHandedBack);
    // Cleared so that the 2.0 checked below has to come from the second call, which finds unit 10
    // through kCurrentInstance.
    megahertz = 0.0;
    ASSERT_EQ(unit_convert(kernel::kCurrentInstance, kernel::argumentOf(&conversion)), kernel::kHandedBack);
    EXPECT_EQ(megahertz, 2.0);
}

// --- Relative conversions ---

struct RelativeOutcome {
    Result result;
    ValueBytes output;
};

RelativeOutcome convertRelative(std::int16_t from, std::int16_t to, std::int16_t referenceUnit,
                                std::uint8_t representation, const ValueBytes& input,
                                std::uint8_t outputRepresentation) {
    // The reference is the int32 value 10 in the given unit for all callers. It does not enter the
    // expected numbers: the results are the converted differences alone.
    const ValueBytes reference = bytesOf<std::int32_t>(10);
    RelativeOutcome outcome{0, {}};
    UnitRelativeConversion conversion{referenceUnit, to, Rep::Int32, representation, outputRepresentation,
                                      reference.data(), input.data(), outcome.output.data(), 0};
    outcome.result = unit_convertRelative(from, kernel::argumentOf(&conversion));
    return outcome;
}

TEST_F(UnitConversionTest, RelativeConversionsRunInFixedPointWithTheDividingRoutines) {
    // -1500 µs are -1.5 ms. In fixed point both parts carry the sign: the integer is -1 and the
    // fraction -0.5 * 2^31 = -1073741824.
    const RelativeOutcome divided =
        convertRelative(51, 52, 52, Rep::Int32, bytesOf<std::int32_t>(-1500), Rep::FixedPoint);
    EXPECT_EQ(divided.result, kernel::kHandedBack);
    EXPECT_EQ(valueOf<kernel::FixedPoint>(divided.output), (kernel::FixedPoint{-1, -1073741824}));
    // The opposite direction: 1 + 1073741824 / 2^31 = 1.5 kHz, which scales to 1500 Hz.
    const RelativeOutcome scaled =
        convertRelative(11, 10, 10, Rep::FixedPoint, bytesOf(kernel::FixedPoint{1, 1073741824}), Rep::Int32);
    EXPECT_EQ(valueOf<std::int32_t>(scaled.output), 1500);
    // The reference is in GHz, neither the source nor the target unit, and 3000000 Hz still come
    // out as exactly 3 MHz.
    const RelativeOutcome viaThirdUnit =
        convertRelative(10, 12, 13, Rep::Int32, bytesOf<std::int32_t>(3000000), Rep::FixedPoint);
    EXPECT_EQ(viaThirdUnit.result, kernel::kHandedBack);
    EXPECT_EQ(valueOf<kernel::FixedPoint>(viaThirdUnit.output), (kernel::FixedPoint{3, 0}));
}

TEST_F(UnitConversionTest, RelativeConversionsRefuseLevelStepsAndForeignReferences) {
    // The same pair, dBm to dBµV, converts in unit_convert; as a relative conversion it has no
    // entry.
    EXPECT_EQ(convertRelative(46, 37, 37, Rep::Int32, bytesOf<std::int32_t>(0), Rep::Int32).result,
              UnitCode::noConversion);
    EXPECT_EQ(convertRelative(10, 11, 25, Rep::Int32, bytesOf<std::int32_t>(0), Rep::Int32).result,
              UnitCode::differentClasses);
    EXPECT_EQ(convertRelative(10, 11, 60, Rep::Int32, bytesOf<std::int32_t>(0), Rep::Int32).result,
              UnitCode::outOfRange);
}

// --- Stepping and comparing ---

TEST_F(UnitConversionTest, StepsToTheNextUnitWithTheValue) {
    double kilohertz = 0.0;
    const double hertz = 1500.0;
    // The 1 asks for the value to be converted along with the step: 1500 Hz become 1.5 in the next
    // larger unit, kHz.
    UnitStepRequest step{kStepLarger, 0, Rep::Double, 1, &hertz, &kilohertz, 0};
    EXPECT_EQ(unit_getNextClose(10, kernel::argumentOf(&step)), kernel::kHandedBack);
    EXPECT_EQ(step.nextUnit, 11);
    EXPECT_DOUBLE_EQ(kilohertz, 1.5);
    EXPECT_EQ(step.status, 1);
}

TEST_F(UnitConversionTest, StepsFollowTheNeighboursOfTheUnit) {
    // With 0 in place of the 1 no value is converted, so both buffers may be null and the call
    // just looks up the neighbour.
    UnitStepRequest step{kStepLarger, 0, Rep::Double, 0, nullptr, nullptr, 0};
    EXPECT_EQ(unit_getNextClose(12, kernel::argumentOf(&step)), kernel::kHandedBack);
    EXPECT_EQ(step.nextUnit, 13);
    EXPECT_EQ(unit_getNextClose(16, kernel::argumentOf(&step)), UnitCode::noNextUnit);
    step.direction = 0;
    EXPECT_EQ(unit_getNextClose(10, kernel::argumentOf(&step)), kernel::kHandedBack);
    EXPECT_EQ(step.nextUnit, 9);
    // A removed unit remains the neighbour of unit 12. The step is refused, yet nextUnit is
    // written: it held 9 from the step before and holds 13 afterwards.
    ASSERT_EQ(unit_remove(13, kernel::kNoArgument), kernel::kDone);
    step.direction = kStepLarger;
    EXPECT_EQ(unit_getNextClose(12, kernel::argumentOf(&step)), UnitCode::nextNotInstalled);
    EXPECT_EQ(step.nextUnit, 13);
}

TEST_F(UnitConversionTest, FailedStepConversionIsItsOwnFailure) {
    std::int16_t out = 0;
    const std::int16_t in = 1;
    // Text has no number to convert, so the conversion inside the step fails. The caller gets
    // stepConversionFailed and not the noConversion that unit_convert answers for the same cause.
    UnitStepRequest step{kStepLarger, 0, Rep::Text, 1, &in, &out, 0};
    EXPECT_EQ(unit_getNextClose(10, kernel::argumentOf(&step)), UnitCode::stepConversionFailed);
}

// Compares two values of one representation, each in its own unit. The units travel in the record,
// so the call goes to the whole module. The answer of the call is passed on through result if the
// caller wants it; the relation is what comes back.
std::uint8_t compared(std::uint8_t representation, std::int16_t unitA, const ValueBytes& a, std::int16_t unitB,
                      const ValueBytes& b, std::uint8_t mode = 0, Result* result = nullptr) {
    UnitComparison comparison{representation, unitA, a.data(), representation, unitB, b.data(), mode, 0};
    const Result answer = unit_compare(kernel::kWholeModule, kernel::argumentOf(&comparison));
    if (result != nullptr) {
        *result = answer;
    }
    return comparison.result;
}

TEST_F(UnitConversionTest, ComparesValuesGivenInDifferentUnits) {
    const ValueBytes oneKilohertz = bytesOf(1.0);
    const ValueBytes almost = bytesOf(999.0);
    EXPECT_EQ(compared(Rep::Double, 11, oneKilohertz, 10, almost), kernel::kRelationGreater);
    // With a mode given, the mode itself comes back when its condition holds, as here for 1 kHz
    // against 999 Hz. When it does not hold, the actual relation comes back, as in the line after.
    EXPECT_EQ(compared(Rep::Double, 11, oneKilohertz, 10, almost, kCompareAtLeast), kCompareAtLeast);
    EXPECT_EQ(compared(Rep::Double, 11, oneKilohertz, 10, almost, kCompareAtMost), kernel::kRelationGreater);
    EXPECT_EQ(compared(Rep::Int32, 10, bytesOf<std::int32_t>(1000), 11, bytesOf<std::int32_t>(1)),
              kernel::kRelationEqual);
    EXPECT_EQ(compared(Rep::Int32, 10, bytesOf<std::int32_t>(1000), 11, bytesOf<std::int32_t>(1), kCompareAtMost),
              kCompareAtMost);
    // 999 Hz rounded to whole kHz would be 1 and count as equal, so the integers must not be
    // compared after rounding to the larger unit.
    EXPECT_EQ(compared(Rep::Int32, 10, bytesOf<std::int32_t>(999), 11, bytesOf<std::int32_t>(1)),
              kernel::kRelationLess);
}

TEST_F(UnitConversionTest, ComparesInTheUnitThatHoldsBothValuesWhole) {
    // 3 GHz does not fit fixed point in Hz, so both are compared in GHz.
    EXPECT_EQ(compared(Rep::Int32, 13, bytesOf<std::int32_t>(3), 10, bytesOf<std::int32_t>(5)),
              kernel::kRelationGreater);
    // The same pair the other way round, so the choice of unit cannot depend on which side is
    // larger. In GHz the 5 Hz are 5e-9, about 10.7 steps of 2^-31, and so do not vanish.
    EXPECT_EQ(compared(Rep::Int32, 10, bytesOf<std::int32_t>(5), 13, bytesOf<std::int32_t>(3)),
              kernel::kRelationLess);
    Result result = 0;
    compared(Rep::Int32, 10, bytesOf<std::int32_t>(5), 25, bytesOf<std::int32_t>(3), 0, &result);
    EXPECT_EQ(result, UnitCode::differentClasses);
    // The instance is judged ahead of the missing argument.
    EXPECT_EQ(unit_compare(10, kernel::kNoArgument), UnitCode::wrongInstance);
}

// Gives the codes unit_convert would give, without converting a value: a unit matches itself,
// units 4 and 9 share a class but have no entry, and Hz and V differ in class. Success is kDone,
// as nothing is handed back.
TEST_F(UnitConversionTest, ChecksConvertability) {
    std::int16_t target = 12;
    EXPECT_EQ(unit_checkConvertability(10, kernel::argumentOf(&target)), kernel::kDone);
    target = 10;
    EXPECT_EQ(unit_checkConvertability(10, kernel::argumentOf(&target)), kernel::kDone);
    target = 9;
    EXPECT_EQ(unit_checkConvertability(4, kernel::argumentOf(&target)), UnitCode::noConversion);
    target = 25;
    EXPECT_EQ(unit_checkConvertability(10, kernel::argumentOf(&target)), UnitCode::differentClasses);
}

}  // namespace
}  // namespace paramdb::testing
