/*
 * Fixes the order in which the framework's modules are started and stopped, as two constant tables
 * of steps. Steps of the kernel's own modules point straight at their methods. Steps of the
 * modules above it point at a small template method that looks the slot up in the module registry
 * when the step runs, so both kinds look alike to whoever runs the list.
 */
#include "kernel/startup_list.h"

#include "kernel/agency.h"
#include "kernel/automaton.h"
#include "kernel/dispatcher_loop.h"
#include "kernel/error_store.h"
#include "kernel/frontpanel_driver.h"
#include "kernel/memory_blocks.h"
#include "kernel/nonvolatile_driver.h"
#include "kernel/stored_sequence.h"
#include "kernel/translator.h"

namespace kernel {
namespace {

// Module numbers under which the registry is asked; a wrong one still compiles and shows only when
// its step runs.
constexpr std::uint8_t kParameter = 1;
constexpr std::uint8_t kUnit = 11;
constexpr std::uint8_t kCharacter = 25;
constexpr std::uint8_t kNotice = 37;
constexpr std::uint8_t kProtection = 53;
constexpr std::uint8_t kUserbase = 66;
constexpr std::uint8_t kPrcsim = 76;
constexpr std::uint8_t kExtension = 129;

// A slot of a module above the kernel, which the kernel does not link: the
// step calls whatever the registry holds when it runs.
template <std::uint8_t Module, std::uint8_t Slot>
Result registeredSlot(Instance instance, Argument argument) {
    // Resolved at each call, since the tables are constants that exist before the upper layers
    // have registered. A failed lookup becomes the step's own result, and no slot is called.
    const ResolvedCall call = resolveCall({Module, Slot});
    return call.failure != kDone ? call.failure : call.slot(instance, argument);
}

}  // namespace

// Slot 1 is not the install step of every module: kParameter has testRam and reload in slots 1 and
// 2, kUserbase in 2 and 3 behind its install. Adding or removing a step means changing
// kStartupSteps too; too large a count leaves a last entry with a null method.
const std::array<ListStep, kStartupSteps> StartupList{{
    {1, "ram_init", ram_init},
    {2, "translator_init", translator_init},
    {5, "parameter_init", registeredSlot<kParameter, 0>},
    {6, "protection_init", registeredSlot<kProtection, 0>},
    {7, "unit_init", registeredSlot<kUnit, 0>},
    {8, "userbase_init", registeredSlot<kUserbase, 0>},
    {9, "prcsim_init", registeredSlot<kPrcsim, 0>},
    {10, "code_init", code_init},
    {11, "automat_init", automat_init},
    {12, "character_init", registeredSlot<kCharacter, 0>},
    {24, "returns_init", returns_init},
    {25, "notice_init", registeredSlot<kNotice, 0>},
    {31, "extension_init", registeredSlot<kExtension, 0>},
    {34, "code_install", code_install},
    {35, "translator_install", translator_install},
    {37, "ram_install", ram_install},
    {38, "agency_install", agency_install},
    {39, "protection_install", registeredSlot<kProtection, 1>},
    {42, "userbase_install", registeredSlot<kUserbase, 1>},
    {43, "nonvolatile_installDriver", nonvolatile_installDriver},
    {44, "parameter_testRam", registeredSlot<kParameter, 1>},
    {45, "parameter_reload", registeredSlot<kParameter, 2>},
    {46, "userbase_testRam", registeredSlot<kUserbase, 2>},
    {47, "userbase_reload", registeredSlot<kUserbase, 3>},
    {48, "nonvolatile_outctlDriver", nonvolatile_outctlDriver},
    {49, "prcsim_install", registeredSlot<kPrcsim, 1>},
    {50, "automat_install", automat_install},
    {51, "character_install", registeredSlot<kCharacter, 1>},
    {60, "extension_install", registeredSlot<kExtension, 1>},
    {61, "returns_install", returns_install},
}};

// Numbered apart from the start-up list: 2 is character_remove here and translator_init there.
const std::array<ListStep, kShutdownSteps> ShutdownList{{
    {2, "character_remove", registeredSlot<kCharacter, 2>},
    {3, "automat_remove", automat_remove},
    {4, "frontpanel_removeDriver", frontpanel_removeDriver},
    {5, "code_remove", code_remove},
    {6, "dispatcher_remove", dispatcher_remove},
    {7, "ram_remove", ram_remove},
    {8, "translator_remove", translator_remove},
    {10, "nonvolatile_removeDriver", nonvolatile_removeDriver},
}};

}  // namespace kernel
