#pragma once
// The table that maps framework module numbers to their method tables, the
// resolution of a call identifier {module, method} into a method slot and
// the call through it, and the builder of a module's method table.
//
// Numbers 0 to 93 and 128 to 249 name modules (a ModuleDescriptor), 100 to
// 116 drivers (a DriverTable of 25 slots); the other numbers name nothing.
// Every entry holds a valid table: numbers that no module takes hold the
// NullModule or the NullDriver, whose slots answer 1313. The kernel's own
// modules are entered from the start; the upper layers enter theirs at
// start-up, before the Translator is initialised, and nothing changes the
// registry afterwards.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "kernel/drivers/driver_table.h"
#include "kernel/core/framework_call.h"

namespace kernel {

struct ModuleDescriptor {
    std::uint8_t highestMethod;  // the table holds highestMethod + 1 slots
    std::uint8_t kindByte;       // carried, read by no operation
    // Bit m set: method m may not be called from a restricted queued call.
    std::uint32_t lockMask;
    const Method* slots;
    // The last slot of the table when slots lie behind the highest method:
    // a call by identifier cannot reach them, a routine address can (an
    // answer routine named in a stored answer address). 0: none lie there.
    std::uint8_t lastSlot = 0;
};

inline constexpr std::uint8_t kModuleKind = 0x05;
inline constexpr std::uint8_t kSpecialModuleKind = 0xFF;
inline constexpr std::uint32_t kAllMethodsLocked = 0xFFFFFFFF;

// A descriptor over a static slot table; the highest method follows from
// the table's size.
template <std::size_t Slots>
constexpr ModuleDescriptor describeModule(std::uint8_t kindByte, std::uint32_t lockMask,
                                          const std::array<Method, Slots>& slots) {
    static_assert(Slots >= 1 && Slots <= 256);
    return ModuleDescriptor{static_cast<std::uint8_t>(Slots - 1), kindByte, lockMask, slots.data()};
}

// A method a module builds, and the slot it takes in the module's table.
struct BuiltMethod {
    std::size_t slot;
    Method method;
};

// A module's (or driver's) method table: every slot answers `unbuilt`, the
// module's error entry, except the built methods in their slots. Evaluated
// only while compiling, so a slot past the table's end fails the build.
template <std::size_t Slots>
consteval std::array<Method, Slots> methodSlots(Method unbuilt, std::initializer_list<BuiltMethod> built) {
    std::array<Method, Slots> slots{};
    slots.fill(unbuilt);
    for (const BuiltMethod& entry : built) {
        slots.at(entry.slot) = entry.method;
    }
    return slots;
}

// One entry per number that names a module (216) or a driver (17).
inline constexpr std::size_t kRegistryEntries = 233;

union RegistryEntry {
    const ModuleDescriptor* module;
    const DriverTable* driver;
};

struct ModuleRegistry {
    std::array<RegistryEntry, kRegistryEntries> entries;
};

enum class NumberKind { module, driver, nothing };
NumberKind numberKind(std::uint8_t number);

// Enters a module's descriptor (or a driver's table) under its number;
// nullptr enters the NullModule (NullDriver) again. Answers false for a
// number of the wrong kind.
bool registerModule(std::uint8_t number, const ModuleDescriptor* descriptor);
bool registerDriver(std::uint8_t number, const DriverTable* table);

// The entry of a module (driver) number, possibly the NullModule (NullDriver).
const ModuleDescriptor& registeredModule(std::uint8_t number);
const DriverTable& registeredDriver(std::uint8_t number);

// A call identifier resolved to its slot. `failure` is 0, 1311 (bad module
// number) or 1312 (bad method number); `descriptor` is null for drivers.
struct ResolvedCall {
    Result failure;
    Method slot;
    const ModuleDescriptor* descriptor;
};
ResolvedCall resolveCall(CallIdentifier callIdentifier);

// The slot a stored routine address {module, method} names: any slot of a
// module's table, those behind its highest method included; failures as
// for a call.
ResolvedCall resolveRoutine(CallIdentifier routine);

// Resolves a call identifier and calls its slot; answers the resolution's
// failure (1311, 1312) or the slot's result.
Result callRegistered(CallIdentifier callIdentifier, Instance instance, Argument argument);

// The lock-mask rule for restricted queued calls.
bool isLockedForRestrictedCalls(const ModuleDescriptor& descriptor, std::uint8_t method);

}  // namespace kernel
