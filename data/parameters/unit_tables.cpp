// The unit tables. The unit records are listed row by row; the conversion
// table is built from the rules that fill it, one rule per block below, and
// every pair that no rule names stays "no conversion".

#include "data/parameters/unit_tables.h"

namespace romdata {

namespace {

using paramdb::ConversionOperation;
using paramdb::kNoStep;
using paramdb::QuantityClass;
using paramdb::UnitConversionEntry;
using paramdb::UnitRecord;
namespace Kind = paramdb::ConversionKind;
namespace Level = paramdb::LevelStep;

// Holds the data that turns a value from one unit into another. A unit record gives the class and
// kind of a unit, and the kinds of source and target, in that order, select an entry of the
// conversion table. The entry names a scale record, a level routine or both, and its operation
// says which comes first. Scale records exist twice under the same indices, as doubles and in
// fixed point, so one entry serves both number formats. The builders run at compile time, and
// powerOfTen() and decibelOffset() must follow the same index layout as the record builders.
constexpr std::int16_t kNone = -6;
constexpr QuantityClass kRatio = QuantityClass::Ratio;
constexpr QuantityClass kDecibel = QuantityClass::Decibel;
constexpr QuantityClass kTime = QuantityClass::Time;
constexpr QuantityClass kFrequency = QuantityClass::Frequency;
constexpr QuantityClass kAngle = QuantityClass::Angle;
constexpr QuantityClass kVoltage = QuantityClass::VoltageAndLevel;

}  // namespace

// Texts are the screen texts holding the display strings (as loaded: µ is
// the display's character 0xE6).
constexpr std::array<UnitRecord, paramdb::kUnitCount> kUnitRecords{{
//   kind class       slot   text larger smaller        unit  string
    {5,   kRatio,     0,     25,  1,     kNone},    //  0    "%."  per mille
    {6,   kRatio,     0,     24,  2,     0},        //  1    "%%"  per cent
    {7,   kRatio,     kNone, 23,  kNone, 1},        //  2    ""    plain ratio
    {7,   kDecibel,   kNone, 26,  kNone, kNone},    //  3    "dB"
    {0,   kFrequency, kNone, 28,  5,     kNone},    //  4    "AHZ"
    {1,   kFrequency, kNone, 29,  6,     4},        //  5    "FHZ"
    {2,   kFrequency, kNone, 30,  7,     5},        //  6    "PHZ"
    {3,   kFrequency, kNone, 31,  8,     6},        //  7    "NHZ"
    {4,   kFrequency, kNone, 32,  9,     7},        //  8    "µHZ"
    {5,   kFrequency, kNone, 33,  10,    8},        //  9    "MHZ" millihertz
    {7,   kFrequency, kNone, 34,  11,    9},        // 10    "Hz"
    {8,   kFrequency, kNone, 35,  12,    10},       // 11    "KHZ"
    {9,   kFrequency, kNone, 36,  13,    11},       // 12    "MHZ" megahertz
    {10,  kFrequency, kNone, 37,  14,    12},       // 13    "GHZ"
    {11,  kFrequency, kNone, 38,  15,    13},       // 14    "THZ"
    {12,  kFrequency, kNone, 39,  16,    14},       // 15    "PHZ"
    {13,  kFrequency, kNone, 40,  kNone, 15},       // 16    "EHZ"
    {14,  kFrequency, kNone, 35,  kNone, kNone},    // 17    "KHZ" in steps of 2 kHz
    {7,   kAngle,     kNone, 58,  kNone, kNone},    // 18    "DEG"
    {0,   kVoltage,   kNone, 59,  20,    kNone},    // 19    "aV"
    {1,   kVoltage,   kNone, 60,  21,    19},       // 20    "fV"
    {2,   kVoltage,   kNone, 61,  22,    20},       // 21    "pV"
    {3,   kVoltage,   kNone, 62,  23,    21},       // 22    "nV"
    {4,   kVoltage,   kNone, 63,  24,    22},       // 23    "µV"
    {5,   kVoltage,   kNone, 64,  25,    23},       // 24    "mV"
    {7,   kVoltage,   kNone, 65,  26,    24},       // 25    "V"
    {8,   kVoltage,   kNone, 66,  27,    25},       // 26    "kV"
    {9,   kVoltage,   kNone, 67,  28,    26},       // 27    "MV"
    {10,  kVoltage,   kNone, 68,  29,    27},       // 28    "GV"
    {11,  kVoltage,   kNone, 69,  30,    28},       // 29    "TV"
    {12,  kVoltage,   kNone, 70,  31,    29},       // 30    "PV"
    {13,  kVoltage,   kNone, 71,  kNone, 30},       // 31    "EV"
    {14,  kVoltage,   kNone, 72,  33,    kNone},    // 32    "dBaV"
    {15,  kVoltage,   kNone, 73,  34,    32},       // 33    "dBfV"
    {16,  kVoltage,   kNone, 74,  35,    33},       // 34    "dBpV"
    {17,  kVoltage,   kNone, 75,  36,    34},       // 35    "dBnV"
    {18,  kVoltage,   kNone, 76,  37,    35},       // 36    "dBµV/10"
    {19,  kVoltage,   kNone, 77,  38,    36},       // 37    "dBµV"
    {20,  kVoltage,   kNone, 78,  39,    37},       // 38    "dBmV"
    {21,  kVoltage,   kNone, 79,  40,    38},       // 39    "dBV"
    {22,  kVoltage,   kNone, 80,  41,    39},       // 40    "dBkV"
    {23,  kVoltage,   kNone, 81,  42,    40},       // 41    "dBMV"
    {24,  kVoltage,   kNone, 82,  43,    41},       // 42    "dBGV"
    {25,  kVoltage,   kNone, 83,  44,    42},       // 43    "dBTV"
    {26,  kVoltage,   kNone, 84,  45,    43},       // 44    "dBPV"
    {27,  kVoltage,   kNone, 85,  kNone, 44},       // 45    "dBEV"
    {28,  kVoltage,   kNone, 86,  kNone, kNone},    // 46    "dBm"
    {0,   kTime,      3,     87,  kNone, kNone},    // 47    "AS"
    {1,   kTime,      3,     88,  kNone, kNone},    // 48    "FS"
    {2,   kTime,      3,     89,  kNone, kNone},    // 49    "PS"
    {3,   kTime,      3,     90,  51,    kNone},    // 50    "NS"
    {4,   kTime,      3,     91,  52,    50},       // 51    "µS"
    {5,   kTime,      3,     92,  53,    51},       // 52    "MS" milliseconds
    {7,   kTime,      3,     93,  kNone, 52},       // 53    "S"
    {8,   kTime,      3,     94,  kNone, kNone},    // 54    "KS"
    {9,   kTime,      3,     95,  kNone, kNone},    // 55    "MS" megaseconds
    {10,  kTime,      3,     96,  kNone, kNone},    // 56    "GS"
    {11,  kTime,      3,     97,  kNone, kNone},    // 57    "TS"
    {12,  kTime,      3,     98,  kNone, kNone},    // 58    "PS"
    {13,  kTime,      3,     99,  kNone, kNone},    // 59    "ES"
}};

// Slot 0 the plain ratio, 1 dB, 5 Hz, 7 degree, 9 V.
constexpr std::array<std::int16_t, paramdb::kDefaultSlotCount> kDefaultUnits{
    2, 3, kNone, kNone, kNone, 10, kNone, 18, kNone, 25, kNone, kNone, kNone, kNone};

namespace {

// --- Scale records ---

constexpr std::uint8_t kPowerOfTenRecords = 75;
// Record 0 holds 10^-36 and record 36 the factor 1. With 75 records the highest exponent is 38.
constexpr int kLowestExponent = -36;
// Records 75 to 90 hold the offsets -480 to -60 and 60 to 480 dB in rising order, without one for
// 0. The two special factors follow at 91 and 92.
constexpr std::uint8_t kFirstOffsetRecord = 75;
constexpr double kDecibelStep = 60.0;
constexpr std::uint8_t kTimesTwoThousand = 91;
constexpr std::uint8_t kTimesHalfThousandth = 92;

// The order is part of the index layout: powerOfTen() finds an entry by its distance from 10^-36.
constexpr std::array<double, kPowerOfTenRecords> kPowersOfTen{
    1e-36, 1e-35, 1e-34, 1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27,
    1e-26, 1e-25, 1e-24, 1e-23, 1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17,
    1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,
    1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,
    1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,
    1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,
    1e24,  1e25,  1e26,  1e27,  1e28,  1e29,  1e30,  1e31,  1e32,  1e33,
    1e34,  1e35,  1e36,  1e37,  1e38};

// The index of the scale record multiplying by 10^exponent.
constexpr std::uint8_t powerOfTen(int exponent) { return static_cast<std::uint8_t>(exponent - kLowestExponent); }

// The index of the scale record adding a multiple of 60 dB (not 0).
constexpr std::uint8_t decibelOffset(int offset) {
    // The offset must be a multiple of 60 between -480 and 480, as the division drops any
    // remainder.
    const int steps = offset / 60;
    // The two branches close the gap left by the missing 0. -60 gives step -1 and index 75 + 7 =
    // 82, and 60 gives step 1 and index 75 + 8 = 83. An offset of 0 would also yield 82, the
    // record for -60, which is why it is excluded.
    return static_cast<std::uint8_t>(kFirstOffsetRecord + (steps < 0 ? steps + 8 : steps + 7));
}

// The inverse of decibelOffset(): index 82 has j = 7 and gives 60 * (7 - 8) = -60, index 83 has j
// = 8 and gives 60 * (8 - 7) = 60. Both functions have to change together.
constexpr double offsetOfRecord(std::uint8_t index) {
    const int j = index - kFirstOffsetRecord;
    return kDecibelStep * (j < 8 ? j - 8 : j - 7);
}

constexpr std::array<paramdb::UnitScaleRecord, paramdb::kScaleRecordCount> buildScaleRecords() {
    std::array<paramdb::UnitScaleRecord, paramdb::kScaleRecordCount> records{};
    for (std::uint8_t i = 0; i < kPowerOfTenRecords; ++i) {
        records[i] = {kPowersOfTen[i], 0.0};
    }
    // An offset record leaves the value unscaled, so its factor is 1 and not 0.
    for (std::uint8_t i = kFirstOffsetRecord; i < kTimesTwoThousand; ++i) {
        records[i] = {1.0, offsetOfRecord(i)};
    }
    records[kTimesTwoThousand] = {2000.0, 0.0};
    records[kTimesHalfThousandth] = {0.0005, 0.0};
    return records;
}

// In fixed point only the factors 10^-9 to 10^9 are representable; the
// others hold 0. Fractions are rounded down.
constexpr std::int64_t kTwoTo31 = std::int64_t{1} << 31;

// The result has a whole part and a fraction counted in units of 2^-31. Exponents must stay within
// -9 and 9: 10^10 no longer fits the 32-bit whole part, and 2^31 / 10^10 would round down to 0.
constexpr kernel::FixedPoint fixedPowerOfTen(int exponent) {
    std::int64_t power = 1;
    for (int i = 0; i < (exponent < 0 ? -exponent : exponent); ++i) {
        power *= 10;
    }
    if (exponent >= 0) {
        return {static_cast<std::int32_t>(power), 0};
    }
    // For 10^-3 this is 2147483648 / 1000 = 2147483 with the rest dropped. The relative error
    // grows with smaller factors: 10^-9 is held as just 2 units of 2^-31.
    return {0, static_cast<std::int32_t>(kTwoTo31 / power)};
}

constexpr std::array<paramdb::UnitFixedScaleRecord, paramdb::kScaleRecordCount> buildFixedScaleRecords() {
    constexpr int kFixedExponentLimit = 9;
    // Starts with all records zero, and those outside the exponent limit stay that way. A
    // fixed-point conversion through such a record has the factor 0, so it cannot give a usable
    // value.
    std::array<paramdb::UnitFixedScaleRecord, paramdb::kScaleRecordCount> records{};
    for (std::uint8_t i = 0; i < kPowerOfTenRecords; ++i) {
        const int exponent = i + kLowestExponent;
        if (exponent >= -kFixedExponentLimit && exponent <= kFixedExponentLimit) {
            records[i] = {fixedPowerOfTen(exponent), {0, 0}};
        }
    }
    for (std::uint8_t i = kFirstOffsetRecord; i < kTimesTwoThousand; ++i) {
        // The offsets are whole multiples of 60, so the cast from double loses nothing.
        records[i] = {{1, 0}, {static_cast<std::int32_t>(offsetOfRecord(i)), 0}};
    }
    records[kTimesTwoThousand] = {{2000, 0}, {0, 0}};
    // 1/2000 is held as 2147483648 / 2000 = 1073741, rounded down like the powers of ten.
    records[kTimesHalfThousandth] = {{0, static_cast<std::int32_t>(kTwoTo31 / 2000)}, {0, 0}};
    return records;
}

// --- Conversion table ---

constexpr UnitConversionEntry kNoConversion{ConversionOperation::None, kNoStep, kNoStep};

constexpr UnitConversionEntry scale(std::uint8_t record) { return {ConversionOperation::Scale, record, kNoStep}; }
constexpr UnitConversionEntry level(std::uint8_t routine) { return {ConversionOperation::Level, kNoStep, routine}; }
// The arguments follow the order of execution, but the entry always stores the record before the
// routine. The operation alone tells which of the two runs first.
constexpr UnitConversionEntry levelThenScale(std::uint8_t routine, std::uint8_t record) {
    return {ConversionOperation::LevelThenScale, record, routine};
}
constexpr UnitConversionEntry scaleThenLevel(std::uint8_t record, std::uint8_t routine) {
    return {ConversionOperation::ScaleThenLevel, record, routine};
}

// Decimal exponents of the kinds 0 to 13.
constexpr std::array<int, 14> kExponent{-18, -15, -12, -9, -6, -3, -2, 0, 3, 6, 9, 12, 15, 18};

// What to add to a level in dB(µV) to express it relative to the kind's
// reference voltage.
struct DecibelOffset {
    std::uint8_t kind;
    // 0 dB(µV) is 240 dB(aV), since a microvolt is 10^12 attovolts and each power of ten in
    // voltage counts 20 dB. The opposite direction uses the negated number, so both signs need a
    // scale record.
    int fromMicrovolt;
};
// The kind for dB(µV) is absent because its offset would be 0, which decibelOffset() cannot
// express. Tenths of dB(µV) differ by a factor and not by an offset, so they are handled
// separately.
constexpr std::array<DecibelOffset, 12> kDecibelOffsets{{
    {Kind::DecibelAttovolt, 240},   {Kind::DecibelFemtovolt, 180}, {Kind::DecibelPicovolt, 120},
    {Kind::DecibelNanovolt, 60},    {Kind::DecibelMillivolt, -60}, {Kind::DecibelVolt, -120},
    {Kind::DecibelKilovolt, -180},  {Kind::DecibelMegavolt, -240}, {Kind::DecibelGigavolt, -300},
    {Kind::DecibelTeravolt, -360},  {Kind::DecibelPetavolt, -420}, {Kind::DecibelExavolt, -480},
}};

// Relies on the decimal kinds being numbered without gaps from 0 up to Exa. It also ends the loops
// that index kExponent, which has exactly one entry for each of these kinds.
constexpr bool isDecimal(std::uint8_t kind) { return kind <= Kind::Exa; }

// Decimal kinds to and from unity: powers of ten, except that micro and
// milli into unity and unity into kilo and mega use the dividing routines.
constexpr void addUnityPairs(UnitConversionTable& table) {
    for (std::uint8_t kind = Kind::Atto; isDecimal(kind); ++kind) {
        // Unity into itself stays without a conversion.
        if (kind == Kind::Unity) {
            continue;
        }
        // The exponent of the source kind is the factor into unity: kilo has 3, so 5 kHz become 5
        // * 10^3 = 5000 Hz. The opposite direction below negates it.
        table[kind][Kind::Unity] = kind == Kind::Micro   ? level(Level::Micros)
                                   : kind == Kind::Milli ? level(Level::Millis)
                                                         : scale(powerOfTen(kExponent[kind]));
        table[Kind::Unity][kind] = kind == Kind::Kilo   ? level(Level::Millis)
                                   : kind == Kind::Mega ? level(Level::Micros)
                                                        : scale(powerOfTen(-kExponent[kind]));
    }
}

// Direct pairs that do not involve unity. Apart from milli into centi, going to a larger unit uses
// the dividing routines and going to a smaller one a power of ten. Pairs not listed, such as nano
// into micro, have no conversion.
constexpr void addDecimalPairs(UnitConversionTable& table) {
    table[Kind::Micro][Kind::Milli] = level(Level::Millis);
    table[Kind::Milli][Kind::Micro] = scale(powerOfTen(3));
    table[Kind::Milli][Kind::Centi] = scale(powerOfTen(-1));
    table[Kind::Centi][Kind::Milli] = scale(powerOfTen(1));
    table[Kind::Kilo][Kind::Mega] = level(Level::Millis);
    table[Kind::Kilo][Kind::Giga] = level(Level::Micros);
    table[Kind::Mega][Kind::Giga] = level(Level::Millis);
    table[Kind::Mega][Kind::Kilo] = scale(powerOfTen(3));
    table[Kind::Giga][Kind::Kilo] = scale(powerOfTen(6));
    table[Kind::Giga][Kind::Mega] = scale(powerOfTen(3));
}

// The frequency unit 17 counts in steps of 2 kHz. A level in dB(pV) turns
// into volts by moving it to dB(V) and leaving the dB scale.
constexpr void addSpecialPairs(UnitConversionTable& table) {
    // Unit 17 has kind 14, the number that dB(aV) has among the voltages. In this pair with unity
    // the kind stands for the frequency unit: 3 steps give 3 * 2000 = 6000 Hz, and the next line
    // reverses it.
    table[Kind::DecibelAttovolt][Kind::Unity] = scale(kTimesTwoThousand);
    table[Kind::Unity][Kind::DecibelAttovolt] = scale(kTimesHalfThousandth);
    // From dB(pV) to dB(V) takes -240 dB, -120 to reach dB(µV) and another -120 to reach dB(V). A
    // level of 240 dB(pV) thus becomes 0 dB(V), which is 1 V.
    table[Kind::DecibelPicovolt][Kind::Unity] = scaleThenLevel(decibelOffset(-240), Level::FromDecibel);
}

constexpr void addMicrovoltLevelPairs(UnitConversionTable& table) {
    table[Kind::Micro][Kind::DecibelMicrovolt] = level(Level::ToDecibel);
    table[Kind::DecibelMicrovolt][Kind::Micro] = level(Level::FromDecibel);
    // The level routine expects microvolts, so millivolts are multiplied by 1000 first: 1 mV is
    // 1000 µV and gives 60 dB(µV). The way back runs the same steps in reverse order.
    table[Kind::Milli][Kind::DecibelMicrovolt] = scaleThenLevel(powerOfTen(3), Level::ToDecibel);
    table[Kind::DecibelMicrovolt][Kind::Milli] = levelThenScale(Level::FromDecibel, powerOfTen(-3));
    // 375 tenths become 37.5 dB(µV). This is a plain factor, since both units share the same
    // reference voltage.
    table[Kind::DecibelMicrovoltTenths][Kind::DecibelMicrovolt] = scale(powerOfTen(-1));
    table[Kind::DecibelMicrovolt][Kind::DecibelMicrovoltTenths] = scale(powerOfTen(1));
}

constexpr void addDecibelOffsets(UnitConversionTable& table) {
    for (const DecibelOffset& offset : kDecibelOffsets) {
        // For dB(mV) the offset is -60, so 60 dB(µV) become 0 dB(mV), and the line below adds 60
        // again. Two other level units have no direct pair, only the one through dB(µV).
        table[Kind::DecibelMicrovolt][offset.kind] = scale(decibelOffset(offset.fromMicrovolt));
        table[offset.kind][Kind::DecibelMicrovolt] = scale(decibelOffset(-offset.fromMicrovolt));
    }
}

// Voltages reach dBm through µV, levels through dB(µV).
constexpr void addDbmPairs(UnitConversionTable& table) {
    constexpr std::uint8_t dbm = Kind::DecibelMilliwatt;
    for (std::uint8_t kind = Kind::Atto; isDecimal(kind); ++kind) {
        // No voltage unit has this kind, so a pair with dBm would have no use.
        if (kind == Kind::Centi) {
            continue;
        }
        // The exponent that brings the kind to microvolts: millivolts give -3 + 6 = 3, volts 6.
        // The results run from -12 to 24, and they and their negatives lie within the powers of
        // ten available. For microvolts it is 0, and the level routine is used without a scale
        // step.
        const int intoMicrovolt = kExponent[kind] + 6;
        table[kind][dbm] = kind == Kind::Micro ? level(Level::MicrovoltToDbm)
                                               : scaleThenLevel(powerOfTen(intoMicrovolt), Level::MicrovoltToDbm);
        table[dbm][kind] = kind == Kind::Micro ? level(Level::DbmToMicrovolt)
                                               : levelThenScale(Level::DbmToMicrovolt, powerOfTen(-intoMicrovolt));
    }
    for (const DecibelOffset& offset : kDecibelOffsets) {
        // The negated offset first leads back to dB(µV), the unit the level routine works in. A
        // level in dB(mV) gets 60 added and then goes to dBm. The opposite direction applies the
        // offset after the routine.
        table[offset.kind][dbm] = scaleThenLevel(decibelOffset(-offset.fromMicrovolt), Level::DbMicrovoltToDbm);
        table[dbm][offset.kind] = levelThenScale(Level::DbmToDbMicrovolt, decibelOffset(offset.fromMicrovolt));
    }
    table[Kind::DecibelMicrovoltTenths][dbm] = scaleThenLevel(powerOfTen(-1), Level::DbMicrovoltToDbm);
    table[dbm][Kind::DecibelMicrovoltTenths] = levelThenScale(Level::DbmToDbMicrovolt, powerOfTen(1));
    table[Kind::DecibelMicrovolt][dbm] = level(Level::DbMicrovoltToDbm);
    table[dbm][Kind::DecibelMicrovolt] = level(Level::DbmToDbMicrovolt);
}

constexpr UnitConversionTable buildConversionTable() {
    UnitConversionTable table{};
    // Has to come before the add functions, as it overwrites the whole table. The functions
    // themselves write different pairs, so their order among each other does not matter.
    for (auto& row : table) {
        row.fill(kNoConversion);
    }
    addUnityPairs(table);
    addDecimalPairs(table);
    addSpecialPairs(table);
    addMicrovoltLevelPairs(table);
    addDecibelOffsets(table);
    addDbmPairs(table);
    return table;
}

}  // namespace

// Computed by the compiler, so an index outside an array in one of the builders stops the build
// and cannot reach a running program.
constexpr std::array<paramdb::UnitScaleRecord, paramdb::kScaleRecordCount> kUnitScaleRecords = buildScaleRecords();
constexpr std::array<paramdb::UnitFixedScaleRecord, paramdb::kScaleRecordCount> kUnitFixedScaleRecords =
    buildFixedScaleRecords();
// The first index is the kind of the source and the second the kind of the target. The table knows
// kinds only, not classes, so comparing the classes of the two units is a separate matter.
constexpr UnitConversionTable kUnitConversionTable = buildConversionTable();

}  // namespace romdata
