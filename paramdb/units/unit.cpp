// Unit: initialisation, installing and removing units with their class
// rings and display strings, lookups by string and unit key, and the
// default-unit table.

#include "paramdb/units/unit.h"

#include <array>
#include <cstring>

#include "data/parameters/unit_tables.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "paramdb/units/unit_state.h"

namespace paramdb {

namespace {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

// Holds for each unit a display string, an installed flag and a link that joins the installed
// units of one quantity class into a closed ring. unit_init has to succeed before units can be
// installed or removed. Installing loads the string and links the unit, and the lookups by string
// or key then walk the ring of the unit they are given. takeUnit remembers the last unit named, so
// that a later call can mean it by the current instance. The default-unit table stands apart from
// the rings and is indexed by slot.
UnitModuleState state{0, kernel::kWholeModule, {}, {}};

constexpr Result kOk = kernel::kDone;

UnitState& stateOf(std::int16_t unit) { return state.units[static_cast<std::size_t>(unit)]; }

// --- Class rings ---

// The installed unit of the lowest number in the class, or nullptr.
UnitState* lowestInstalledOfClass(QuantityClass quantityClass) {
    for (std::int16_t unit = 0; unit < kUnitCount; ++unit) {
        if (isInstalledUnit(unit) && unitRecord(unit).quantityClass == quantityClass) {
            return &stateOf(unit);
        }
    }
    return nullptr;
}

// The new unit goes in right behind the lowest installed one, so ring order is not number order:
// adding 7 to 3, 5 gives 3, 7, 5. The first unit of a class points to itself. The unit must not be
// flagged installed yet, or the scan could choose it as its own anchor.
void linkIntoRing(UnitState& unit, QuantityClass quantityClass) {
    UnitState* anchor = lowestInstalledOfClass(quantityClass);
    if (anchor == nullptr) {
        unit.next = &unit;
    } else {
        unit.next = anchor->next;
        anchor->next = &unit;
    }
}

// The links run one way, so the predecessor is found by going round the ring; the unit must be in
// one, or the walk does not come back to it. A unit alone in its ring is its own predecessor,
// which is why its link is cleared only after the splice.
void unlinkFromRing(UnitState& unit) {
    UnitState* before = unit.next;
    while (before->next != &unit) {
        before = before->next;
    }
    before->next = unit.next;
    unit.next = nullptr;
    unit.installed = 0;
}

// Walks the class ring of `start` once round, from `start` itself; answers
// the first unit that `matches`, or nullptr.
template <typename Match>
const UnitState* findInRing(std::int16_t start, Match matches) {
    // The start must be installed, as only then does its chain of links lead back to it. With
    // several matches the first in ring order wins, beginning with the start itself.
    const UnitState* unit = &stateOf(start);
    do {
        if (matches(*unit)) {
            return unit;
        }
        unit = unit->next;
    } while (unit != &stateOf(start));
    return nullptr;
}

// --- Display strings ---

// A string is replaced only by a text read to its end.
Result loadUnitString(std::int16_t unit) {
    // Reading into a local buffer keeps the old string when the read fails. A unit without a text
    // number skips the read and stores the zeroed buffer.
    std::array<char, kUnitStringCharacters + 1> string{};
    const std::int16_t text = unitRecord(unit).textNumber;
    if (text != kernel::kNone && !readScreenText(text, string)) {
        return UnitCode::textUnreadable;
    }
    stateOf(unit).string = string;
    return kOk;
}

// The string is loaded before the unit joins its ring, so that a unit whose
// text cannot be read stays out of the ring as it stays not installed.
Result installUnit(std::int16_t unit) {
    if (const Result failure = loadUnitString(unit); failure != kOk) {
        return failure;
    }
    UnitState& unitState = stateOf(unit);
    unitState.number = unit;
    linkIntoRing(unitState, unitRecord(unit).quantityClass);
    // Set only after linking: a flagged unit with the lowest number of its class would be its own
    // anchor and close a ring of one, apart from the others.
    unitState.installed = kUnitInstalled;
    return kOk;
}

// --- Common checks ---

Result checkModuleCall(Argument argument) {
    if (state.initialised != kUnitInitialised) {
        return UnitCode::notInitialised;
    }
    return argument != kernel::kNoArgument ? UnitCode::wrongArgument : kOk;
}

// Runs `operation` on every unit for instance -2, which ends with 2123 after
// unit 59, or on the one unit named, which must be installed.
template <typename Operation>
Result forInstalledUnits(Instance unit, Operation operation) {
    if (unit == kernel::kWholeModule) {
        // Goes by number and not along the ring, so an operation may unlink the unit it is given.
        // The first failure ends the run, and the units before it stay changed.
        for (std::int16_t each = 0; each < kUnitCount; ++each) {
            if (isInstalledUnit(each)) {
                if (const Result failure = operation(each); failure != kOk) {
                    return failure;
                }
            }
        }
        return UnitCode::outOfRange;
    }
    if (const Result failure = checkUnit(unit, UnitCode::notInstalled); failure != kOk) {
        return failure;
    }
    return operation(unit);
}

bool isDefaultSlot(std::int16_t slot) { return slot >= 0 && slot < kDefaultSlotCount; }

// The default slot of a unit that is valid, installed and has one.
Result defaultSlotOfUnit(std::int16_t unit, std::int16_t* slot) {
    // The slot comes from the unit's record and is not compared with kDefaultSlotCount here, so a
    // record must hold a slot of the table or kNone.
    if (const Result failure = checkUnit(unit, UnitCode::lookupNotInstalled); failure != kOk) {
        return failure;
    }
    *slot = unitRecord(unit).defaultSlot;
    return *slot == kernel::kNone ? UnitCode::noDefaultSlot : kOk;
}

// The slot a default request names, by slot or by unit.
Result slotOfRequest(const UnitDefaultRequest& request, std::int16_t* slot) {
    switch (request.mode) {
    case kDefaultBySlot:
        *slot = request.slotOrUnit;
        return isDefaultSlot(*slot) ? kOk : UnitCode::slotOutOfRange;
    case kDefaultByUnit:
        return defaultSlotOfUnit(request.slotOrUnit, slot);
    default:
        return UnitCode::wrongMode;
    }
}

// By unit the given unit is checked first, by slot the slot is.
Result setDefault(const UnitDefaultRequest& request) {
    // The order decides which failure is answered when both halves of the request are wrong: by
    // slot, a slot of -1 with an uninstalled unit gives slotOutOfRange. An unknown mode counts as
    // not by unit and ends in slotOfRequest with wrongMode.
    const bool byUnit = request.mode == kDefaultByUnit;
    std::int16_t slot = 0;
    Result failure = byUnit ? checkUnit(request.unit, UnitCode::lookupNotInstalled) : kOk;
    if (failure == kOk) {
        failure = slotOfRequest(request, &slot);
    }
    if (failure == kOk && !byUnit) {
        failure = checkUnit(request.unit, UnitCode::lookupNotInstalled);
    }
    if (failure != kOk) {
        return failure;
    }
    state.defaultUnits[static_cast<std::size_t>(slot)] = request.unit;
    return kernel::kHandedBack;
}

Result getDefault(UnitDefaultRequest& request) {
    std::int16_t slot = 0;
    if (const Result failure = slotOfRequest(request, &slot); failure != kOk) {
        return failure;
    }
    // May name a unit that is not installed, since unit_init fills the table before any unit is. A
    // caller that needs an installed one has to check.
    request.unit = state.defaultUnits[static_cast<std::size_t>(slot)];
    return kernel::kHandedBack;
}

// Lookups name a valid, installed unit of the class and a record.
Result checkLookup(Instance unit, Argument argument) {
    if (argument == kernel::kNoArgument) {
        return UnitCode::wrongArgument;
    }
    return checkUnit(unit, UnitCode::lookupNotInstalled);
}

}  // namespace

UnitModuleState& unitModuleState() { return state; }

// Does no range check; the number must be valid, as the cast turns a negative one into a huge
// index.
const UnitRecord& unitRecord(std::int16_t unit) { return romdata::kUnitRecords[static_cast<std::size_t>(unit)]; }

// The range test stands first because stateOf indexes the array unchecked.
bool isInstalledUnit(std::int16_t unit) { return isUnitNumber(unit) && stateOf(unit).installed == kUnitInstalled; }

// A number from 0 up is remembered before the caller has checked it, so a refused call can still
// change the current unit. Negative instances pass through unremembered. After unit_init the
// current instance means the whole module until a unit is named.
Instance takeUnit(Instance instance) {
    if (instance == kernel::kCurrentInstance) {
        return state.current;
    }
    if (instance >= 0) {
        state.current = instance;
    }
    return instance;
}

// The reverse of checkModuleCall: here a record is required, and the initialised flag is not
// consulted.
Result checkModuleRequest(Instance instance, Argument argument) {
    if (instance != kernel::kWholeModule) {
        return UnitCode::wrongInstance;
    }
    return argument == kernel::kNoArgument ? UnitCode::wrongArgument : kOk;
}

// The caller picks the code for a unit not installed, since install-side calls and lookups answer
// different ones; the range failure is the same for both.
Result checkUnit(Instance unit, Result notInstalled) {
    if (!isUnitNumber(unit)) {
        return UnitCode::outOfRange;
    }
    return isInstalledUnit(unit) ? kOk : notInstalled;
}

Result unit_init(Instance instance, Argument argument) {
    const kernel::OperationName name{kUnitSource, "Unit - Init"};
    // Cleared before the checks, so a refused call also leaves the module uninitialised, and
    // install, remove and string loading fail until a later call succeeds.
    state.initialised = 0;
    if (instance != kernel::kWholeModule) {
        return kernel::report(UnitCode::wrongInstance, name, instance, argument);
    }
    if (argument != kernel::kNoArgument) {
        return kernel::report(UnitCode::wrongArgument, name, instance, argument);
    }
    for (std::int16_t unit = 0; unit < kUnitCount; ++unit) {
        // Drops the rings at once by clearing each link together with its installed flag.
        stateOf(unit) = UnitState{unit, {}, 0, nullptr};
    }
    state.defaultUnits = romdata::kDefaultUnits;
    state.current = kernel::kWholeModule;
    state.initialised = kUnitInitialised;
    return kOk;
}

Result unit_install(Instance instance, Argument argument) {
    const kernel::OperationName name{kUnitSource, "Unit - Install"};
    if (const Result failure = checkModuleCall(argument); failure != kOk) {
        return kernel::report(failure, name, instance, argument);
    }
    const Instance unit = takeUnit(instance);
    if (unit == kernel::kWholeModule) {
        for (std::int16_t each = 0; each < kUnitCount; ++each) {
            // Installed units are passed over, so a run that stopped at unit 20 can be repeated: 0
            // to 19 stay as they are and work resumes at 20.
            if (!isInstalledUnit(each)) {
                if (const Result failure = installUnit(each); failure != kOk) {
                    return kernel::report(failure, name, instance, argument);
                }
            }
        }
        return kOk;
    }
    if (!isUnitNumber(unit)) {
        return kernel::report(UnitCode::installOutOfRange, name, instance, argument);
    }
    // Linking a member again would break its ring. With 3 and 5 linked, adding 5 once more makes 5
    // point to itself, and a walk from 3 without a match would never end.
    if (isInstalledUnit(unit)) {
        return kernel::report(UnitCode::alreadyInstalled, name, instance, argument);
    }
    return kernel::report(installUnit(unit), name, instance, argument);
}

Result unit_remove(Instance instance, Argument argument) {
    const kernel::OperationName name{kUnitSource, "Unit - Remove"};
    if (const Result failure = checkModuleCall(argument); failure != kOk) {
        return kernel::report(failure, name, instance, argument);
    }
    const Result result = forInstalledUnits(takeUnit(instance), [](std::int16_t unit) {
        unlinkFromRing(stateOf(unit));
        return kOk;
    });
    return kernel::report(result, name, instance, argument);
}

Result unit_loadString(Instance instance, Argument argument) {
    const kernel::OperationName name{kUnitSource, "Unit - LoadString"};
    if (const Result failure = checkModuleCall(argument); failure != kOk) {
        return kernel::report(failure, name, instance, argument);
    }
    // Only the strings change; the ring links stay. A unit whose text cannot be read keeps its
    // former string.
    return kernel::report(forInstalledUnits(takeUnit(instance), loadUnitString), name, instance, argument);
}

Result unit_error(Instance instance, Argument argument) {
    return kernel::report(UnitCode::noOperation, {kUnitSource, "Unit - Error"}, instance, argument);
}

Result unit_getUnitString(Instance instance, Argument argument) {
    const kernel::OperationName name{kUnitSource, "Unit - GetUnitString"};
    // Tested before takeUnit, so a call without a buffer leaves the current unit alone.
    if (argument == kernel::kNoArgument) {
        return kernel::report(UnitCode::wrongArgument, name, instance, argument);
    }
    const Instance unit = takeUnit(instance);
    if (const Result failure = checkUnit(unit, UnitCode::notInstalled); failure != kOk) {
        return kernel::report(failure, name, instance, argument);
    }
    if (unitRecord(unit).textNumber == kernel::kNone) {
        return kernel::report(UnitCode::noString, name, instance, argument);
    }
    const std::array<char, kUnitStringCharacters + 1>& string = stateOf(unit).string;
    // Copies the closing zero too; the caller's buffer must hold kUnitStringCharacters + 1
    // characters, as no length is passed.
    std::memcpy(kernel::recordAt<char*>(argument), string.data(), std::strlen(string.data()) + 1);
    return kernel::kHandedBack;
}

Result unit_getUnitNo(Instance instance, Argument argument) {
    const kernel::OperationName name{kUnitSource, "Unit - GetUnitNo"};
    const Instance unit = takeUnit(instance);
    if (const Result failure = checkLookup(unit, argument); failure != kOk) {
        return kernel::report(failure, name, instance, argument);
    }
    UnitStringQuery& query = kernel::recordAt<UnitStringQuery>(argument);
    if (query.string == nullptr) {
        return kernel::report(UnitCode::wrongArgument, name, instance, argument);
    }
    // The compared length includes the zero, so the whole string has to match: a query of m does
    // not find mm. Only the class of the given unit is searched.
    const UnitState* found = findInRing(unit, [&query](const UnitState& each) {
        return std::strncmp(each.string.data(), query.string, each.string.size()) == 0;
    });
    if (found == nullptr) {
        return kernel::report(UnitCode::notFound, name, instance, argument);
    }
    query.unit = found->number;
    return kernel::kHandedBack;
}

Result unit_filterkey(Instance instance, Argument argument) {
    const kernel::OperationName name{kUnitSource, "Unit - Filterkey"};
    const Instance unit = takeUnit(instance);
    if (const Result failure = checkLookup(unit, argument); failure != kOk) {
        return kernel::report(failure, name, instance, argument);
    }
    UnitKeyQuery& query = kernel::recordAt<UnitKeyQuery>(argument);
    // The given unit is tried first and is the answer if it has the key itself. Unlike the string
    // lookup, a miss also overwrites the unit in the record.
    const UnitState* found = findInRing(unit, [&query](const UnitState& each) {
        return unitRecord(each.number).conversionKind == query.key;
    });
    if (found == nullptr) {
        query.unit = kernel::kNone;
        return kernel::report(UnitCode::notFound, name, instance, argument);
    }
    query.unit = found->number;
    return kernel::kHandedBack;
}

// Takes no unit through the instance, so the current unit stays as it was; the record names unit
// and slot.
Result unit_setDefaultUnit(Instance instance, Argument argument) {
    Result result = checkModuleRequest(instance, argument);
    if (result == kOk) {
        result = setDefault(kernel::recordAt<UnitDefaultRequest>(argument));
    }
    return kernel::report(result, {kUnitSource, "Unit - SetDefaultUnit"}, instance, argument);
}

Result unit_getDefaultUnit(Instance instance, Argument argument) {
    Result result = checkModuleRequest(instance, argument);
    if (result == kOk) {
        result = getDefault(kernel::recordAt<UnitDefaultRequest>(argument));
    }
    return kernel::report(result, {kUnitSource, "Unit - GetDefaultUnit"}, instance, argument);
}

namespace {

// A method's position is its number for callers, so entries must keep their places: unit_error
// fills 4 to 6, and unit_getUnitString is 11.
constexpr std::array<kernel::Method, 17> kUnitSlots{
    unit_init,          unit_install,        unit_remove,          unit_loadString,
    unit_error,         unit_error,          unit_error,           unit_checkConvertability,
    unit_convert,       unit_convertRelative, unit_getNextClose,   unit_getUnitString,
    unit_getUnitNo,     unit_filterkey,      unit_compare,         unit_setDefaultUnit,
    unit_getDefaultUnit};

constexpr std::uint8_t kUnitKind = 0x06;

}  // namespace

const kernel::ModuleDescriptor unitDescriptor =
    kernel::describeModule(kUnitKind, kernel::kAllMethodsLocked, kUnitSlots);

}  // namespace paramdb
