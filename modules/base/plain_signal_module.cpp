#include "modules/base/plain_signal_module.h"

namespace modules {
namespace {

CPlainSignalModule frontend1(43);
CPlainSignalModule frontend2(44);
CPlainSignalModule ifSection(36);
CPlainSignalModule dspIfSectionB(46);
CPlainSignalModule dspIfSectionC(46);
CPlainSignalModule ifPanoramaDdc(47);
CPlainSignalModule ifPanorama(41);
CPlainSignalModule preselector(30);

CModule* handOut(CPlainSignalModule& module, CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                 ModuleIdentity* identity, const char* name) {
    module.TakeFromFactory(registry, reader, address, *identity, name);
    return &module;
}

}  // namespace

CModule* CreateFrontend1Module(CModuleRegistry* r, CIdMemory* m, std::int32_t a, ModuleIdentity* i) {
    return handOut(frontend1, r, m, a, i, "FRONTEND 1");
}
CModule* CreateFrontend2Module(CModuleRegistry* r, CIdMemory* m, std::int32_t a, ModuleIdentity* i) {
    return handOut(frontend2, r, m, a, i, "FRONTEND2");
}
CModule* CreateIfSectionModule(CModuleRegistry* r, CIdMemory* m, std::int32_t a, ModuleIdentity* i) {
    return handOut(ifSection, r, m, a, i, i->variant() == 1 ? "IF SECTION.2" : "IF SECTION");
}
CModule* CreateDspIfSectionBModule(CModuleRegistry* r, CIdMemory* m, std::int32_t a, ModuleIdentity* i) {
    return handOut(dspIfSectionB, r, m, a, i, "IF SECTION");
}
CModule* CreateDspIfSectionCModule(CModuleRegistry* r, CIdMemory* m, std::int32_t a, ModuleIdentity* i) {
    return handOut(dspIfSectionC, r, m, a, i, "IF SECTION");
}
CModule* CreateIfPanoramaDdcModule(CModuleRegistry* r, CIdMemory* m, std::int32_t a, ModuleIdentity* i) {
    return handOut(ifPanoramaDdc, r, m, a, i, "IF PANORAMA");
}
CModule* CreateIfPanoramaModule(CModuleRegistry* r, CIdMemory* m, std::int32_t a, ModuleIdentity* i) {
    return handOut(ifPanorama, r, m, a, i, "IF PANORAMA");
}
CModule* CreatePreselectorModule(CModuleRegistry* r, CIdMemory* m, std::int32_t a, ModuleIdentity* i) {
    return handOut(preselector, r, m, a, i, "PRESELECTOR");
}

}  // namespace modules
