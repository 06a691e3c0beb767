#pragma once
// Starting the analog modules after the module probe, in the order the
// receiver hardware controller starts them (FRONTEND2, FRONTEND 1,
// PRESELECTOR, IF PANORAMA, IF SECTION), each module that the registry
// holds. The signal-processor partners of the IF modules are handed over
// by the hardware controller; started here, the IF modules run without.

#include <cstdint>

#include "modules/base/module_registry.h"

namespace modules {

// Told of each module once it has started.
using ModuleStarted = void (*)(CModule* module, std::uint32_t type);

void StartAnalogModules(CModuleRegistry& registry, ModuleStarted started);

}  // namespace modules
