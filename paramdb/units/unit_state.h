#pragma once
// The RAM state of Unit, shared by its method files: one state per unit with
// its display string and its place in the ring of installed units of its
// quantity class, the current unit and the default-unit table.

#include <array>
#include <cstdint>

#include "kernel/core/framework_call.h"
#include "paramdb/units/unit.h"
#include "paramdb/units/unit_records.h"

namespace paramdb {

inline constexpr const char* kUnitSource = "UNIT";
inline constexpr std::int16_t kUnitInitialised = -1;
inline constexpr std::int16_t kUnitInstalled = -1;

struct UnitState {
    std::int16_t number;
    std::array<char, kUnitStringCharacters + 1> string;
    std::int16_t installed;  // kUnitInstalled or 0
    UnitState* next;         // in the class ring; nullptr when not installed
};

struct UnitModuleState {
    std::int16_t initialised;  // kUnitInitialised after unit_init
    kernel::Instance current;
    std::array<std::int16_t, kDefaultSlotCount> defaultUnits;
    std::array<UnitState, kUnitCount> units;
};

UnitModuleState& unitModuleState();

constexpr bool isUnitNumber(std::int16_t unit) { return unit >= 0 && unit < kUnitCount; }
const UnitRecord& unitRecord(std::int16_t unit);
bool isInstalledUnit(std::int16_t unit);

// The unit an instance names: -1 names the current unit; a unit number
// becomes the current unit.
kernel::Instance takeUnit(kernel::Instance instance);

// kDone when `unit` is a unit number (else 2123) of an installed unit (else
// `notInstalled`).
kernel::Result checkUnit(kernel::Instance unit, kernel::Result notInstalled);

// Calls meant for the module: instance -2 (else 2103) and a record (else
// 2151).
kernel::Result checkModuleRequest(kernel::Instance instance, kernel::Argument argument);

// A reference value for a relative conversion.
struct ConversionReference {
    std::int16_t unit;
    std::uint8_t representation;
    const void* value;
};

// The conversion behind Convert, ConvertRelative, GetNextClose and Compare:
// converts the value of `conversion` from unit `source` (reference: nullptr
// for an absolute conversion), writes the result and the status and answers
// 1, or reports a failure under "Unit - ConvertCalculation" and answers it.
kernel::Result unit_convertCalculation(kernel::Instance source, UnitConversion& conversion,
                                       const ConversionReference* reference);

}  // namespace paramdb
