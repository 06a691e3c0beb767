#pragma once
// The level routines of unit conversions (UnitLib): dBm, dB(µV) and µV at the
// reference impedance, in and out of the dB scale, and the two dividing
// routines that keep fixed-point conversions exact. The impedance is the
// magnitude of screen parameter 266, read on every call.
//
// Each routine answers 1 when done. The impedance routines answer the failure
// of reading the impedance instead, reported under their own label.

#include <array>
#include <cstdint>

#include "kernel/calculation/calculation.h"
#include "kernel/core/framework_call.h"
#include "paramdb/units/unit_records.h"

namespace paramdb {

inline constexpr std::int16_t kReferenceImpedanceParameter = 266;

using DoubleLevelRoutine = kernel::Result (*)(const double* in, double* out, std::uint8_t* status);
using FixedLevelRoutine = kernel::Result (*)(const kernel::FixedPoint* in, kernel::FixedPoint* out,
                                             std::uint8_t* status);

kernel::Result unitlib_uV2dBm(const double* in, double* out, std::uint8_t* status);
kernel::Result unitlib_dBm2uV(const double* in, double* out, std::uint8_t* status);
kernel::Result unitlib_dBuV2dBm(const double* in, double* out, std::uint8_t* status);
kernel::Result unitlib_dBm2dBuV(const double* in, double* out, std::uint8_t* status);
kernel::Result unitlib_fromDecibel(const double* in, double* out, std::uint8_t* status);
// 20 log10 of the magnitude; the logarithm of 0 is the C library's.
kernel::Result rules_toDecibel(const double* in, double* out, std::uint8_t* status);
kernel::Result unitlib_millis(const double* in, double* out, std::uint8_t* status);
kernel::Result unitlib_micros(const double* in, double* out, std::uint8_t* status);
kernel::Result unitlib_millisFixed(const kernel::FixedPoint* in, kernel::FixedPoint* out, std::uint8_t* status);
kernel::Result unitlib_microsFixed(const kernel::FixedPoint* in, kernel::FixedPoint* out, std::uint8_t* status);

// The routines of one level step, by arithmetic and by whether the
// conversion is relative to a reference value; nullptr where there is none.
struct LevelRoutines {
    DoubleLevelRoutine absoluteDouble;
    FixedLevelRoutine absoluteFixed;
    DoubleLevelRoutine relativeDouble;
    FixedLevelRoutine relativeFixed;
};

extern const std::array<LevelRoutines, kLevelRoutineCount> kLevelRoutines;

}  // namespace paramdb
