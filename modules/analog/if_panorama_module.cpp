#include "modules/analog/if_panorama_module.h"

namespace modules {
namespace {

CIfPanorama ifPanorama;

}  // namespace

CModule* CreateIfPanoramaModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                ModuleIdentity* identity) {
    ifPanorama.TakeFromFactory(registry, reader, address, *identity, "IF PANORAMA");
    return &ifPanorama;
}

}  // namespace modules
