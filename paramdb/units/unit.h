#pragma once
// Unit (framework module 11): the 60 physical units in which the front panel
// shows and accepts values. It keeps every unit's display string, converts
// values between the units of one quantity class by the conversion table
// (decimal scales, dB offsets and the level conversions between dBm, dB(µV)
// and volts), steps to the next larger or smaller unit, finds units by string
// or unit key, compares values given in different units, and keeps a small
// table of default units.
//
// A method's instance is a unit number, -1 for the current unit or -2 for the
// module. Values travel in the representations of their value-type codes.

#include <array>
#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"
#include "paramdb/units/unit_records.h"

namespace paramdb {

inline constexpr std::uint8_t kUnitModule = 11;
inline constexpr std::size_t kUnitStringCharacters = 9;

namespace UnitCode {
inline constexpr kernel::Result notInitialised = 2100;
inline constexpr kernel::Result notInstalled = 2101;
inline constexpr kernel::Result wrongInstance = 2103;
inline constexpr kernel::Result alreadyInstalled = 2105;
inline constexpr kernel::Result textUnreadable = 2110;
inline constexpr kernel::Result installOutOfRange = 2120;
inline constexpr kernel::Result outOfRange = 2123;  // also the end of a walk over all units
inline constexpr kernel::Result noNextUnit = 2131;
inline constexpr kernel::Result nextNotInstalled = 2132;
inline constexpr kernel::Result differentClasses = 2133;
inline constexpr kernel::Result noConversion = 2134;
inline constexpr kernel::Result levelRoutineFailed = 2135;
inline constexpr kernel::Result stepConversionFailed = 2136;
inline constexpr kernel::Result notFound = 2137;
inline constexpr kernel::Result lookupNotInstalled = 2138;
inline constexpr kernel::Result noString = 2139;
inline constexpr kernel::Result wrongArgument = 2151;
inline constexpr kernel::Result lossyComparison = 2157;
inline constexpr kernel::Result slotOutOfRange = 2158;
inline constexpr kernel::Result noDefaultSlot = 2159;
inline constexpr kernel::Result wrongMode = 2160;
inline constexpr kernel::Result noOperation = 2199;
}  // namespace UnitCode

// Argument of unit_convert; the status is 1 unless the result had to be
// limited.
struct UnitConversion {
    std::int16_t targetUnit;
    std::uint8_t inputRepresentation;
    std::uint8_t outputRepresentation;
    const void* input;
    void* output;
    std::uint8_t status;  // out
};

struct UnitRelativeConversion {
    std::int16_t referenceUnit;
    std::int16_t targetUnit;
    std::uint8_t referenceRepresentation;
    std::uint8_t inputRepresentation;
    std::uint8_t outputRepresentation;
    const void* reference;
    const void* input;
    void* output;
    std::uint8_t status;  // out
};

inline constexpr std::uint8_t kStepLarger = 1;

struct UnitStepRequest {
    std::uint8_t direction;  // kStepLarger, otherwise smaller
    std::int16_t nextUnit;   // out
    std::uint8_t representation;
    std::uint8_t convert;  // 1: convert the value into the next unit
    const void* input;
    void* output;
    std::uint8_t status;  // out
};

// Comparison modes beside the plain relation.
inline constexpr std::uint8_t kCompareAtMost = 5;   // below or equal give 5
inline constexpr std::uint8_t kCompareAtLeast = 6;  // above or equal give 6

struct UnitComparison {
    std::uint8_t representationA;
    std::int16_t unitA;
    const void* valueA;
    std::uint8_t representationB;
    std::int16_t unitB;
    const void* valueB;
    std::uint8_t mode;
    std::uint8_t result;  // out: relation (kernel::kRelationLess ...) or mode
};

inline constexpr std::uint8_t kDefaultBySlot = 0;
inline constexpr std::uint8_t kDefaultByUnit = 1;

struct UnitDefaultRequest {
    std::uint8_t mode;  // kDefaultBySlot or kDefaultByUnit
    std::int16_t slotOrUnit;
    std::int16_t unit;  // given to set, written by get
};

struct UnitStringQuery {
    const char* string;
    std::int16_t unit;  // out
};

struct UnitKeyQuery {
    std::uint8_t key;   // a conversion kind
    std::int16_t unit;  // out
};

kernel::Result unit_init(kernel::Instance instance, kernel::Argument argument);
kernel::Result unit_install(kernel::Instance instance, kernel::Argument argument);
kernel::Result unit_remove(kernel::Instance instance, kernel::Argument argument);
kernel::Result unit_loadString(kernel::Instance instance, kernel::Argument argument);
kernel::Result unit_error(kernel::Instance instance, kernel::Argument argument);
// Argument: the address of the target unit (i16). Answers 0 when convertible.
kernel::Result unit_checkConvertability(kernel::Instance instance, kernel::Argument argument);
kernel::Result unit_convert(kernel::Instance instance, kernel::Argument argument);
kernel::Result unit_convertRelative(kernel::Instance instance, kernel::Argument argument);
kernel::Result unit_getNextClose(kernel::Instance instance, kernel::Argument argument);
// Argument: the address of a variable holding the destination's address.
kernel::Result unit_getUnitString(kernel::Instance instance, kernel::Argument argument);
kernel::Result unit_getUnitNo(kernel::Instance instance, kernel::Argument argument);
kernel::Result unit_filterkey(kernel::Instance instance, kernel::Argument argument);
kernel::Result unit_compare(kernel::Instance instance, kernel::Argument argument);
kernel::Result unit_setDefaultUnit(kernel::Instance instance, kernel::Argument argument);
kernel::Result unit_getDefaultUnit(kernel::Instance instance, kernel::Argument argument);

extern const kernel::ModuleDescriptor unitDescriptor;

}  // namespace paramdb
