#pragma once
// The ROM records of the units: one record per unit, the table that says for
// every pair of conversion kinds whether and how a value converts, and the
// scale records that the table's scale steps name.

#include <cstdint>

#include "kernel/calculation/calculation.h"

namespace paramdb {

inline constexpr std::int16_t kUnitCount = 60;
inline constexpr std::uint8_t kConversionKindCount = 29;

// Quantity classes: only units of one class convert into each other.
enum class QuantityClass : std::int16_t {
    Ratio = 0,
    Decibel = 1,
    Time = 2,
    Frequency = 3,
    Angle = 4,
    VoltageAndLevel = 5,
};

// Conversion kinds 0 to 13 are decimal multiples of the base unit, 14 to 27
// levels in dB relative to a voltage, 28 dBm.
namespace ConversionKind {
enum : std::uint8_t {
    Atto = 0,
    Femto = 1,
    Pico = 2,
    Nano = 3,
    Micro = 4,
    Milli = 5,
    Centi = 6,
    Unity = 7,
    Kilo = 8,
    Mega = 9,
    Giga = 10,
    Tera = 11,
    Peta = 12,
    Exa = 13,
    DecibelAttovolt = 14,  // also the frequency unit 17, whose value times 2000 is hertz
    DecibelFemtovolt = 15,
    DecibelPicovolt = 16,
    DecibelNanovolt = 17,
    DecibelMicrovoltTenths = 18,
    DecibelMicrovolt = 19,
    DecibelMillivolt = 20,
    DecibelVolt = 21,
    DecibelKilovolt = 22,
    DecibelMegavolt = 23,
    DecibelGigavolt = 24,
    DecibelTeravolt = 25,
    DecibelPetavolt = 26,
    DecibelExavolt = 27,
    DecibelMilliwatt = 28,
};
}

struct UnitRecord {
    std::uint8_t conversionKind;
    QuantityClass quantityClass;
    std::int16_t defaultSlot;  // kernel::kNone: none
    std::int16_t textNumber;   // the display string's screen text; kNoUnitNumber: none
    std::int16_t nextLarger;   // kernel::kNone: none
    std::int16_t nextSmaller;  // kernel::kNone: none
};

// What one entry of the conversion table does.
enum class ConversionOperation : std::uint8_t {
    None = 0,
    Scale = 1,
    Level = 2,
    LevelThenScale = 3,
    ScaleThenLevel = 7,
};

inline constexpr std::uint8_t kNoStep = 255;

// The level routines that an entry's level step names.
namespace LevelStep {
enum : std::uint8_t {
    MicrovoltToDbm = 0,
    DbmToMicrovolt = 1,
    DbMicrovoltToDbm = 2,
    DbmToDbMicrovolt = 3,
    ToDecibel = 4,    // 20 log10 of the magnitude
    FromDecibel = 5,  // 10^(x/20)
    Millis = 6,       // x / 1000
    Micros = 7,       // x / 1000000
};
}

struct UnitConversionEntry {
    ConversionOperation operation;
    std::uint8_t scaleIndex;  // kNoStep when the entry has no scale step
    std::uint8_t levelIndex;  // kNoStep when it has no level step
};

// Scale means x times factor plus offset.
struct UnitScaleRecord {
    double factor;
    double offset;
};

struct UnitFixedScaleRecord {
    kernel::FixedPoint factor;
    kernel::FixedPoint offset;
};

// Scale records 0 to 74 are the powers of ten 10^-36 to 10^38, 75 to 90 the
// dB offsets -480 to -60 and 60 to 480; 91 and 92 are the factors 2000 and
// 0.0005 between the frequency unit 17 and hertz.
inline constexpr std::uint8_t kScaleRecordCount = 93;
inline constexpr std::uint8_t kLevelRoutineCount = 8;
inline constexpr std::uint8_t kDefaultSlotCount = 14;

}  // namespace paramdb
