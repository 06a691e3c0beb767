/*
 * Hands each IF module its signal processor from the registry, then starts the modules that are
 * present, one by one in a fixed order. All linking is done before the first start, because an IF
 * module's start already uses its partner.
 */
#include "modules/analog/analog_start.h"

#include "modules/analog/if_panorama_module.h"
#include "modules/analog/if_section_module.h"

namespace modules {

void StartAnalogModules(CModuleRegistry& registry, ModuleStarted started) {
    if (auto* ifSection = static_cast<CIfSection*>(registry.FindByType(ModuleType::ifSection))) {
        // The cast yields null for an absent processor, so SetPartner is called either way.
        ifSection->SetPartner(dynamic_cast<CDspIfSection*>(registry.FindByType(ModuleType::dspIfSection)));
    }
    if (auto* ifPanorama = static_cast<CIfPanorama*>(registry.FindByType(ModuleType::ifPanorama))) {
        ifPanorama->SetPartner(dynamic_cast<CIfPanoramaDdc*>(registry.FindByType(ModuleType::ifPanoramaDdc)));
    }
    for (const std::uint32_t type : {ModuleType::frontend2, ModuleType::frontend1, ModuleType::preselector,
                                     ModuleType::ifPanoramaDdc, ModuleType::ifPanorama, ModuleType::dspIfSection,
                                     ModuleType::ifSection}) {
        CModule* module = registry.FindByType(type);
        if (module == nullptr) continue;
        module->Start();
        if (started != nullptr) started(module, type);
    }
}

}  // namespace modules
