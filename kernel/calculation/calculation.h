#pragma once
// The framework's numeric toolbox. The processor has no floating-point unit,
// so values live in integers, in doubles computed in software, or in
// FixedPoint. The routines are plain functions, not framework methods:
// operands and results pass by address, and a status byte that the caller
// sets to 1 beforehand is cleared to 0 whenever a routine had to saturate,
// limit, correct a malformed operand or refuse an argument. No routine sets
// the status byte back to 1 except the two date routines, which say so.

#include <cstdint>

namespace kernel {

// A signed value = integer + fraction / 2^31. Both words carry the sign of the
// value (-0.25 is {0, -536870912}); the fraction's magnitude stays below 2^31.
// A record whose two words have opposite non-zero signs is malformed.
struct FixedPoint {
    std::int32_t integer;
    std::int32_t fraction;
};

inline constexpr FixedPoint kFixedPointLargest{2147483647, 2147483647};
inline constexpr FixedPoint kFixedPointLargestNegative{-2147483647, -2147483647};

// What the double routines deliver, with the sign of the true result, when
// that result would not be a usable double.
inline constexpr double kDoubleSaturation = 1.7e307;

// Relation codes written by the comparisons.
inline constexpr std::uint8_t kRelationLess = 1;
inline constexpr std::uint8_t kRelationEqual = 2;
inline constexpr std::uint8_t kRelationGreater = 4;

// Answer of calculation_compareFixpoint for a malformed operand.
inline constexpr std::int16_t kErrorMalformedFixpoint = 4910;

// A date of the proleptic Gregorian calendar.
struct CalendarDate {
    std::int16_t day;
    std::int16_t month;
    std::int16_t year;
};

// Day numbers count from 1 = 1 January of year 1 to 31 December 9999.
inline constexpr std::uint32_t kLastDayNumber = 3652059;

// Conversions between double and FixedPoint.
void calculation_doubleToFixpoint(const double* x, FixedPoint* out, std::uint8_t* status);
void calculation_fixpointToDouble(const FixedPoint* in, double* out);

// Round to the nearest integer (halves upward for doubles, away from zero for
// FixedPoint) and limit the result to low..high.
void calculation_roundToInteger(const double* in, std::int32_t* out, std::int32_t low,
                                std::int32_t high, std::uint8_t* status);
void calculation_roundFixpointToInteger(const FixedPoint* in, std::int32_t* out, std::int32_t low,
                                        std::int32_t high, std::uint8_t* status);

// Double arithmetic that never delivers NaN or infinity: overflow saturates at
// kDoubleSaturation, a NaN operand gives 0.0, both with the status cleared.
void calculation_addDouble(const double* a, const double* b, double* out, std::uint8_t* status);
void calculation_subtractDouble(const double* a, const double* b, double* out,
                                std::uint8_t* status);
void calculation_multiplyDouble(const double* a, const double* b, double* out,
                                std::uint8_t* status);
void calculation_divideDouble(const double* a, const double* b, double* out, std::uint8_t* status);

// FixedPoint arithmetic saturating at kFixedPointLargest / kFixedPointLargestNegative.
// A malformed operand is corrected in its own record (its fraction takes the
// sign of its integer part). The result may be written over an operand.
void calculation_addFixpoint(FixedPoint* a, FixedPoint* b, FixedPoint* out, std::uint8_t* status);
void calculation_multiplyFixpoint(FixedPoint* a, FixedPoint* b, FixedPoint* out,
                                  std::uint8_t* status);

// Rounds the fraction of *value in place to 0..4 decimal places; other
// counts clear the status and leave the value as it is.
void calculation_roundFixpoint(FixedPoint* value, std::int32_t decimalPlaces, std::uint8_t* status);

// Writes |*in| to *out (usually the same record); answers 1.
std::int16_t calculation_absoluteFixpoint(FixedPoint* in, FixedPoint* out, std::uint8_t* status);

// Write the relation of a to b and answer 1. A malformed FixedPoint operand
// is reported and answered with kErrorMalformedFixpoint, relation unchanged.
std::int16_t calculation_compareFixpoint(const FixedPoint* a, const FixedPoint* b,
                                         std::uint8_t* relation);
std::int16_t calculation_compareDouble(const double* a, const double* b, std::uint8_t* relation);

// Day number to date: a number outside 1..kLastDayNumber gives 1 January 1
// with the status cleared; otherwise the status is set to 1.
void calculation_dayNumberToDate(const std::uint32_t* dayNumber, CalendarDate* out,
                                 std::uint8_t* status);
// Date to day number: the status is set to 1, then each part of the date that
// is out of range is corrected in place (year: whole date to 1 January 1;
// month: month and day to 1; day: day to 1), clearing the status.
void calculation_dateToDayNumber(CalendarDate* date, std::int32_t* dayNumber, std::uint8_t* status);

}  // namespace kernel
