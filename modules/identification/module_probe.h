#pragma once
// The module probe: every module place of the four buses is asked for its
// identification memory; an identity found in the catalogue has its
// driver's factory make the module, a memory without a valid or known
// identity gets the module the catalogue expects at that address, and at
// the end every required module that was not found is created all the same.

#include <cstdint>

#include "data/modules/module_catalogue.h"
#include "modules/base/module_registry.h"
#include "modules/identification/id_memory.h"

namespace modules {

using ModuleFactory = CModule* (*)(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                   ModuleIdentity* identity);

ModuleFactory FactoryOf(romdata::ModuleFactoryId id);

// 0 with a module (and its type) or without one (the memory answered but no
// catalogue row knows it), 0x70000, or the access layer's error.
std::uint32_t IdentifyModule(CModuleRegistry& registry, CIdMemory& reader, std::int32_t address, CModule** module,
                             std::uint32_t* type);
// 0, or 1 when no catalogue row has the address.
std::uint32_t CreateModuleByAddress(CModuleRegistry& registry, std::int32_t address, CModule** module,
                                    std::uint32_t* type);
void CreateRequiredModules(CModuleRegistry& registry);
void ScanModuleBuses(CModuleRegistry& registry, CIdMemory& reader);

}  // namespace modules
