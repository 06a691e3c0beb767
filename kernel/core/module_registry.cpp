/*
 * Maps the module and method numbers of a call to the function that serves it. The number alone
 * decides whether an entry is a module descriptor, a driver table or nothing, and the usable
 * numbers are packed into one array without gaps. Every usable entry starts out pointing at a null
 * module or null driver, so lookups find a table even where nothing has been registered. Callers
 * resolve first, check the failure, and only then use the slot.
 */
#include "kernel/core/module_registry.h"

#include "kernel/core/agency.h"
#include "kernel/machines/automaton.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/queues.h"
#include "kernel/sequences/stored_sequence.h"
#include "kernel/startup/system_module.h"
#include "kernel/core/translator.h"

namespace kernel {
namespace {

constexpr std::uint8_t kLastLowModule = 93;
constexpr std::uint8_t kFirstDriver = 100;
constexpr std::uint8_t kLastDriver = 116;
constexpr std::uint8_t kFirstHighModule = 128;
constexpr std::uint8_t kLastHighModule = 249;
// Registry entries skip the numbers 94 to 99 and 117 to 127.
constexpr std::size_t kDriverEntryShift = 6;
// The first gap holds 6 numbers and the second 11, which together make 17.
constexpr std::size_t kHighModuleEntryShift = 17;

constexpr std::array<Method, 2> nullModuleSlots{translator_error, translator_error};
constexpr ModuleDescriptor NullModule =
    describeModule(kSpecialModuleKind, 0, nullModuleSlots);

constexpr DriverTable NullDriver = methodSlots<kDriverSlots>(translator_error, {});

// Valid only for numbers that kindOf calls a module or a driver. Drivers 100 to 116 land on
// entries 94 to 110, and modules 128 to 249 on 111 to 232. A number from a gap would hit a foreign
// entry: 95 gives 89, which belongs to module 89.
constexpr std::size_t entryIndex(std::uint8_t number) {
    if (number <= kLastLowModule) {
        return number;
    }
    if (number <= kLastDriver) {
        return number - kDriverEntryShift;
    }
    return number - kHighModuleEntryShift;
}

constexpr NumberKind kindOf(std::uint8_t number) {
    if (number <= kLastLowModule || (number >= kFirstHighModule && number <= kLastHighModule)) {
        return NumberKind::module;
    }
    if (number >= kFirstDriver && number <= kLastDriver) {
        return NumberKind::driver;
    }
    return NumberKind::nothing;
}

constexpr ModuleRegistry initialRegistry() {
    ModuleRegistry registry{};
    // The counter is wider than a byte because a std::uint8_t could never exceed 255 and end the
    // loop.
    for (unsigned number = 0; number <= 255; ++number) {
        const auto n = static_cast<std::uint8_t>(number);
        switch (kindOf(n)) {
        case NumberKind::module:
            registry.entries[entryIndex(n)] = RegistryEntry{.module = &NullModule};
            break;
        case NumberKind::driver:
            registry.entries[entryIndex(n)] = RegistryEntry{.driver = &NullDriver};
            break;
        case NumberKind::nothing:
            break;
        }
    }
    // The built-in modules replace their null entries, so this must follow the loop.
    registry.entries[entryIndex(0)] = RegistryEntry{.module = &systemDescriptor};
    registry.entries[entryIndex(2)] = RegistryEntry{.module = &dispatcherDescriptor};
    registry.entries[entryIndex(3)] = RegistryEntry{.module = &translatorDescriptor};
    registry.entries[entryIndex(4)] = RegistryEntry{.module = &ramDescriptor};
    registry.entries[entryIndex(5)] = RegistryEntry{.module = &queueDescriptor};
    registry.entries[entryIndex(7)] = RegistryEntry{.module = &agencyDescriptor};
    registry.entries[entryIndex(kAutomatModule)] = RegistryEntry{.module = &automatDescriptor};
    registry.entries[entryIndex(kCodeModule)] = RegistryEntry{.module = &codeDescriptor};
    return registry;
}

// Built at compile time, so the table is complete before any constructor of a static object can
// register something in it.
constinit ModuleRegistry registry = initialRegistry();

constexpr std::uint8_t kHighestDriverSlot = kDriverSlots - 1;

}  // namespace

NumberKind numberKind(std::uint8_t number) { return kindOf(number); }

bool registerModule(std::uint8_t number, const ModuleDescriptor* descriptor) {
    if (kindOf(number) != NumberKind::module) {
        return false;
    }
    // Only the pointer is kept, so the descriptor must live as long as it is registered. Passing
    // null unregisters the module by putting the null module back.
    registry.entries[entryIndex(number)].module = descriptor != nullptr ? descriptor : &NullModule;
    return true;
}

bool registerDriver(std::uint8_t number, const DriverTable* table) {
    if (kindOf(number) != NumberKind::driver) {
        return false;
    }
    registry.entries[entryIndex(number)].driver = table != nullptr ? table : &NullDriver;
    return true;
}

const ModuleDescriptor& registeredModule(std::uint8_t number) {
    // Does not check the number: the caller must know that it is a module's, as resolveCall does
    // from kindOf.
    return *registry.entries[entryIndex(number)].module;
}

const DriverTable& registeredDriver(std::uint8_t number) {
    return *registry.entries[entryIndex(number)].driver;
}

ResolvedCall resolveCall(CallIdentifier callIdentifier) {
    const std::uint8_t method = callIdentifier.method;
    switch (kindOf(callIdentifier.module)) {
    case NumberKind::module: {
        const ModuleDescriptor& descriptor = registeredModule(callIdentifier.module);
        if (method > descriptor.highestMethod) {
            return {TranslatorCode::badMethodNumber, nullptr, nullptr};
        }
        return {kDone, descriptor.slots[method], &descriptor};
    }
    case NumberKind::driver:
        if (method > kHighestDriverSlot) {
            return {TranslatorCode::badMethodNumber, nullptr, nullptr};
        }
        // Drivers have no descriptor, so its pointer stays null even on success; callers must test
        // it before they look at a lock mask.
        return {kDone, registeredDriver(callIdentifier.module)[method], nullptr};
    case NumberKind::nothing:
        break;
    }
    return {TranslatorCode::badModuleNumber, nullptr, nullptr};
}

ResolvedCall resolveRoutine(CallIdentifier routine) {
    if (kindOf(routine.module) == NumberKind::module) {
        const ModuleDescriptor& descriptor = registeredModule(routine.module);
        // Slots above highestMethod up to lastSlot can be reached only this way, since resolveCall
        // answers badMethodNumber for them. Every other number takes the ordinary path.
        if (routine.method > descriptor.highestMethod && routine.method <= descriptor.lastSlot) {
            return {kDone, descriptor.slots[routine.method], &descriptor};
        }
    }
    return resolveCall(routine);
}

Result callRegistered(CallIdentifier callIdentifier, Instance instance, Argument argument) {
    const ResolvedCall call = resolveCall(callIdentifier);
    // Calls the slot directly, without consulting the module's lock mask.
    return call.failure != kDone ? call.failure : call.slot(instance, argument);
}

bool isLockedForRestrictedCalls(const ModuleDescriptor& descriptor, std::uint8_t method) {
    constexpr unsigned kMaskBits = 32;
    // Methods from 32 up have no bit in the mask and count as locked; testing this first also
    // avoids a shift by the full width, which is undefined. A mask of 0x5 locks methods 0 and 2
    // and leaves 1 open.
    return method >= kMaskBits || (descriptor.lockMask & (1u << method)) != 0;
}

}  // namespace kernel
