#pragma once
// Starting the analog modules and their signal processors after the module
// probe, in the order the receiver hardware controller starts them
// (FRONTEND2, FRONTEND 1, PRESELECTOR, IF PANORAMA DDC, IF PANORAMA, DSP IF
// SECTION, IF SECTION), each module that the registry holds. Each IF module
// is first handed the signal processor the registry holds for it (the DSP
// IF SECTION, the IF PANORAMA DDC), started before it, and its own start
// loads and sets up that processor; without one, it runs on its own.

#include <cstdint>

#include "modules/base/module_registry.h"

namespace modules {

// Told of each module once it has started.
using ModuleStarted = void (*)(CModule* module, std::uint32_t type);

void StartAnalogModules(CModuleRegistry& registry, ModuleStarted started);

}  // namespace modules
