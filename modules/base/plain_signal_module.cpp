/*
 * Each factory fills its own static driver object with the registry, reader, address and name and
 * returns its pointer, so the caller must not delete it.
 */
#include "modules/base/plain_signal_module.h"

namespace modules {
namespace {

// B and C are separate objects with the same failure text, 46, so both can be registered together
// without sharing an address or test points.
CPlainSignalModule dspIfSectionB(46);
CPlainSignalModule dspIfSectionC(46);
CPlainSignalModule ifPanoramaDdc(47);

CModule* handOut(CPlainSignalModule& module, CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                 ModuleIdentity* identity, const char* name) {
    module.TakeFromFactory(registry, reader, address, *identity, name);
    return &module;
}

}  // namespace

CModule* CreateDspIfSectionBModule(CModuleRegistry* r, CIdMemory* m, std::int32_t a, ModuleIdentity* i) {
    return handOut(dspIfSectionB, r, m, a, i, "IF SECTION");
}
CModule* CreateDspIfSectionCModule(CModuleRegistry* r, CIdMemory* m, std::int32_t a, ModuleIdentity* i) {
    return handOut(dspIfSectionC, r, m, a, i, "IF SECTION");
}
CModule* CreateIfPanoramaDdcModule(CModuleRegistry* r, CIdMemory* m, std::int32_t a, ModuleIdentity* i) {
    return handOut(ifPanoramaDdc, r, m, a, i, "IF PANORAMA");
}

}  // namespace modules
