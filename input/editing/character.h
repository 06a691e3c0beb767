#pragma once
// Character (module 25): the two key inputs, a PC keyboard (input 0) and
// the front panel (input 1). Installing the front-panel input installs the
// Frontpanel driver and points its key queue at queue 3; the driver's key
// and knob calls come back through that queue as character_receiveProtocol.
// The key automata that take the keys further are not built yet: a key is
// accepted and goes no further, and a knob step takes the driver's counted
// steps, so that they do not pile up.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace input {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kCharacterModule = 25;
inline constexpr Instance kPcKeyboardInput = 0;
inline constexpr Instance kFrontPanelInput = 1;

// Entry kinds of a key-queue call (its argument is a FrontpanelInputCall).
inline constexpr std::uint8_t kFirstRollEntry = 1;
inline constexpr std::uint8_t kSecondRollEntry = 2;
inline constexpr std::uint8_t kRawPanelCodeEntry = 3;
inline constexpr std::uint8_t kKeyCodeEntry = 8;

namespace CharacterCode {
enum : Result {
    notInitialised = 3500,
    badInput = 3501,
    notAPanelInput = 3502,
    initInstance = 3506,
    alreadyInstalled = 3507,
    badEntryKind = 3522,
    noOperation = 3530,
};
}

Result character_init(Instance instance, Argument argument);
Result character_install(Instance instance, Argument argument);
Result character_remove(Instance instance, Argument argument);
Result character_error(Instance instance, Argument argument);
Result character_receiveProtocol(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor characterDescriptor;

}  // namespace input
