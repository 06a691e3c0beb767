#include "modules/analog/analog_start.h"

namespace modules {

void StartAnalogModules(CModuleRegistry& registry, ModuleStarted started) {
    for (const std::uint32_t type : {ModuleType::frontend2, ModuleType::frontend1, ModuleType::preselector,
                                     ModuleType::ifPanorama, ModuleType::ifSection}) {
        CModule* module = registry.FindByType(type);
        if (module == nullptr) continue;
        module->Start();
        if (started != nullptr) started(module, type);
    }
}

}  // namespace modules
