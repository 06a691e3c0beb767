// Level routines of unit conversions.

#include "paramdb/units/unit_level_routines.h"

#include <cmath>
#include <cstdlib>

#include "paramdb/units/unit_neighbour_modules.h"
#include "paramdb/units/unit_representation.h"

namespace paramdb {

namespace {

using kernel::FixedPoint;
using kernel::Result;

// 1 µV across 1 ohm is 10^-12 W, -90 dBm.
constexpr double kMicrovoltDbm = 90.0;
// Fixed-point fractions count in steps of 2^-31, so multiplying a whole remainder by this turns it
// into fraction steps. The 64-bit type is needed: a remainder of 999999 becomes about 2.1 * 10^15.
constexpr std::int64_t kFractionScale = std::int64_t{1} << 31;
constexpr std::int64_t kThousand = 1000;
constexpr std::int64_t kMillion = 1000000;

struct Impedance {
    Result result;
    double ohms;
};

// Any result that is not a failure becomes kHandedBack, so callers test one value before they use
// the ohms. The status byte is only read here, to go into the report.
Impedance readImpedance(const kernel::OperationName& name, const double* in, const std::uint8_t* status) {
    double value = 0.0;
    kernel::ParameterReadAccess access{Representation::Double, kernel::kNone, 0, sizeof value, 0, 0, 0, &value};
    const Result result = parameterGetValue(kReferenceImpedanceParameter, access);
    if (kernel::isFailure(result)) {
        return {kernel::report(result, name, *status, kernel::argumentOf(in)), 0.0};
    }
    return {kernel::kHandedBack, std::fabs(value)};
}

// The integer part is divided with its remainder carried into the fraction;
// the sign is put back at the end.
FixedPoint dividedFixed(const FixedPoint& in, std::int64_t divisor) {
    // Values between -1 and 0 have integer part 0 and carry their sign in the fraction alone, so
    // both parts are tested.
    const bool negative = in.integer < 0 || in.fraction < 0;
    // The 64-bit magnitude also exists for -2147483648, which has none in 32 bits.
    const std::int64_t integer = std::llabs(in.integer);
    const std::int64_t fraction = std::llabs(in.fraction);
    const std::int64_t quotient = integer / divisor;
    // 1500.5 / 1000: quotient 1, remainder 500, carried 500 * 2^31 + 2^30, which divided by 1000
    // gives 1074815565 steps, or 0.5005. The last step is cut towards zero.
    const std::int64_t carried = (integer % divisor) * kFractionScale + fraction;
    const auto sign = static_cast<std::int64_t>(negative ? -1 : 1);
    return {static_cast<std::int32_t>(sign * quotient), static_cast<std::int32_t>(sign * (carried / divisor))};
}

}  // namespace

// Power is voltage squared over resistance, so the sign of the input drops out and 0 gives minus
// infinity. 1000 µV at 50 ohms: 10 log10(20000) - 90 = -46.99 dBm.
Result unitlib_uV2dBm(const double* in, double* out, std::uint8_t* status) {
    const Impedance impedance = readImpedance({"UV2DBM", "UnitLib - uV2dBm"}, in, status);
    // After a failed read *out keeps its old value.
    if (impedance.result == kernel::kHandedBack) {
        *out = 10.0 * std::log10(*in * *in / impedance.ohms) - kMicrovoltDbm;
    }
    return impedance.result;
}

// Inverse of unitlib_uV2dBm for positive voltages: (-46.99 + 90) / 20 gives 141.4, times the root
// of 50 is 1000 µV.
Result unitlib_dBm2uV(const double* in, double* out, std::uint8_t* status) {
    const Impedance impedance = readImpedance({"DBM2UV", "UnitLib - dBm2uV"}, in, status);
    if (impedance.result == kernel::kHandedBack) {
        *out = std::pow(10.0, (*in + kMicrovoltDbm) / 20.0) * std::sqrt(impedance.ohms);
    }
    return impedance.result;
}

// The input is already logarithmic, so the impedance is subtracted as decibels: 60 - 16.99 - 90 =
// -46.99 dBm at 50 ohms.
Result unitlib_dBuV2dBm(const double* in, double* out, std::uint8_t* status) {
    const Impedance impedance = readImpedance({"DBV2DBM", "UnitLib - dBuV2dBm"}, in, status);
    if (impedance.result == kernel::kHandedBack) {
        *out = *in - 10.0 * std::log10(impedance.ohms) - kMicrovoltDbm;
    }
    return impedance.result;
}

// Adds back the same two terms: -46.99 + 16.99 + 90 = 60 dB(µV).
Result unitlib_dBm2dBuV(const double* in, double* out, std::uint8_t* status) {
    const Impedance impedance = readImpedance({"DBM2DBV", "UnitLib - dBm2dBuV"}, in, status);
    if (impedance.result == kernel::kHandedBack) {
        *out = *in + 10.0 * std::log10(impedance.ohms) + kMicrovoltDbm;
    }
    return impedance.result;
}

// The result is positive for every finite input, so a sign that rules_toDecibel dropped does not
// return: -10 becomes 20 dB, then 10.
Result unitlib_fromDecibel(const double* in, double* out, std::uint8_t*) {
    *out = std::pow(10.0, *in / 20.0);
    return kernel::kHandedBack;
}

Result rules_toDecibel(const double* in, double* out, std::uint8_t*) {
    *out = 20.0 * std::log10(std::fabs(*in));
    return kernel::kHandedBack;
}

Result unitlib_millis(const double* in, double* out, std::uint8_t*) {
    *out = *in / static_cast<double>(kThousand);
    return kernel::kHandedBack;
}

Result unitlib_micros(const double* in, double* out, std::uint8_t*) {
    *out = *in / static_cast<double>(kMillion);
    return kernel::kHandedBack;
}

// The quotient is built completely before *out is assigned, so in and out may be the same object.
Result unitlib_millisFixed(const FixedPoint* in, FixedPoint* out, std::uint8_t*) {
    *out = dividedFixed(*in, kThousand);
    return kernel::kHandedBack;
}

Result unitlib_microsFixed(const FixedPoint* in, FixedPoint* out, std::uint8_t*) {
    *out = dividedFixed(*in, kMillion);
    return kernel::kHandedBack;
}

// The dividing routines read no reference value, so they serve relative
// conversions as well.
const std::array<LevelRoutines, kLevelRoutineCount> kLevelRoutines{{
    {unitlib_uV2dBm, nullptr, nullptr, nullptr},
    {unitlib_dBm2uV, nullptr, nullptr, nullptr},
    {unitlib_dBuV2dBm, nullptr, nullptr, nullptr},
    {unitlib_dBm2dBuV, nullptr, nullptr, nullptr},
    {rules_toDecibel, nullptr, nullptr, nullptr},
    {unitlib_fromDecibel, nullptr, nullptr, nullptr},
    {unitlib_millis, unitlib_millisFixed, unitlib_millis, unitlib_millisFixed},
    {unitlib_micros, unitlib_microsFixed, unitlib_micros, unitlib_microsFixed},
}};

}  // namespace paramdb
