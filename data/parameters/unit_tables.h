#pragma once
// The unit tables the firmware carries: the 60 unit records, the conversion
// table over the 29 conversion kinds, the scale records in double and in
// fixed point, and the default units loaded at initialisation.

#include <array>
#include <cstdint>

#include "paramdb/units/unit_records.h"

namespace romdata {

extern const std::array<paramdb::UnitRecord, paramdb::kUnitCount> kUnitRecords;

// Indexed [source kind][target kind].
using UnitConversionTable =
    std::array<std::array<paramdb::UnitConversionEntry, paramdb::kConversionKindCount>,
               paramdb::kConversionKindCount>;
extern const UnitConversionTable kUnitConversionTable;

extern const std::array<paramdb::UnitScaleRecord, paramdb::kScaleRecordCount> kUnitScaleRecords;
extern const std::array<paramdb::UnitFixedScaleRecord, paramdb::kScaleRecordCount> kUnitFixedScaleRecords;

extern const std::array<std::int16_t, paramdb::kDefaultSlotCount> kDefaultUnits;

}  // namespace romdata
