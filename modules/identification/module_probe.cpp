/*
 * Fills the module registry from the identification memories on the buses and from the catalogue.
 * ScanModuleBuses drives the work: IdentifyModule reads and matches an identity,
 * CreateModuleByAddress steps in when that yields no module, and CreateRequiredModules must come
 * last because it checks the registry for what the scan entered. One reader serves every probe, so
 * its image changes with each address. The fitted state set on entry records which of the two ways
 * a module came about.
 */
#include "modules/identification/module_probe.h"

#include "modules/analog/frontend1_module.h"
#include "modules/analog/frontend2_module.h"
#include "modules/analog/if_panorama_module.h"
#include "modules/analog/if_section_module.h"
#include "modules/analog/preselector_module.h"
#include "modules/dsp/if_section_variants.h"
#include "modules/dsp/panorama_ddc.h"
#include "modules/small/dc_converter_module.h"
#include "modules/small/expansion_ram_module.h"
#include "modules/small/front_panel_module.h"
#include "modules/small/processor_module.h"
#include "modules/small/remote_interface_module.h"

namespace modules {
namespace {

using romdata::kModuleCatalogue;
using romdata::ModuleCatalogueEntry;
using romdata::ModuleFactoryId;

// These are the low bytes of the probe addresses, tried in this order on each bus.
constexpr std::uint8_t kProbedAddresses[] = {0x00, 0x40, 0x80, 0xC0, 0x90, 0xA0, 0xB0, 0xD0, 0xE0,
                                             0xF0, 0xA2, 0xA4, 0xA6, 0xA8, 0xAA, 0xAC, 0xAE};
constexpr std::int32_t kBuses = 4;

// The identity is taken by value, so the factory gets a pointer to a copy that ends with this
// call. A factory must copy whatever it keeps of it.
CModule* make(const ModuleCatalogueEntry& row, CModuleRegistry& registry, CIdMemory* reader, std::int32_t address,
              ModuleIdentity identity) {
    return FactoryOf(row.factory)(&registry, reader, address, &identity);
}

// The null reader tells the driver that there is no memory to open; CDcConverter::Start, for
// example, then skips its test-point loading.
CModule* makeUp(const ModuleCatalogueEntry& row, CModuleRegistry& registry, std::int32_t address) {
    return make(row, registry, nullptr, address, ModuleIdentity::madeUp(row.orderNumber, row.variant));
}

// The state is written only once the registry has accepted the module; a refused one keeps the
// state it had.
void enter(CModuleRegistry& registry, CModule* module, std::uint32_t type, std::int32_t fittedState) {
    if (module != nullptr && registry.Add(module, type)) module->fittedState = fittedState;
}

}  // namespace

ModuleFactory FactoryOf(ModuleFactoryId id) {
    switch (id) {
        case ModuleFactoryId::frontend1: return CreateFrontend1Module;
        case ModuleFactoryId::frontend2: return CreateFrontend2Module;
        case ModuleFactoryId::ifSection: return CreateIfSectionModule;
        case ModuleFactoryId::dspIfSectionB: return CreateIfSectionBModule;
        case ModuleFactoryId::dspIfSectionC: return CreateIfSectionCModule;
        case ModuleFactoryId::ifPanoramaDdc: return CreateIfPanoramaDdcModule;
        case ModuleFactoryId::ifPanorama: return CreateIfPanoramaModule;
        case ModuleFactoryId::preselector: return CreatePreselectorModule;
        case ModuleFactoryId::processor: return CreateProcessorModule;
        case ModuleFactoryId::frontPanel: return CreateFrontPanelModule;
        case ModuleFactoryId::ledBoard: return CreateLedBoardModule;
        case ModuleFactoryId::dcConverter: return CreateDcConverterModule;
        case ModuleFactoryId::remoteRs232: return CreateRemoteSerialModule;
        case ModuleFactoryId::remoteLan: return CreateRemoteLanModule;
        case ModuleFactoryId::expansionRam: return CreateExpansionRamModule;
    }
    return nullptr;
}

// The row of the identity's order number and variant at the probed
// address, else at any address.
std::uint32_t IdentifyModule(CModuleRegistry& registry, CIdMemory& reader, std::int32_t address, CModule** module,
                             std::uint32_t* type) {
    *module = nullptr;
    // An access error and an invalid memory both leave here unchanged with a null module;
    // ScanModuleBuses tells them apart by the code.
    if (const std::uint32_t result = reader.ReadIdentity(address)) return result;
    const ModuleIdentity& identity = reader.identity();
    const ModuleCatalogueEntry* found = nullptr;
    // The first pass also demands the probed address, the second ignores it. A catalogue row for
    // this very place therefore wins over an earlier row with the same numbers, and a module in an
    // unlisted place is still recognised.
    for (int pass = 0; pass < 2 && found == nullptr; ++pass) {
        for (const ModuleCatalogueEntry& row : kModuleCatalogue) {
            if (row.orderNumber == identity.orderNumber() && row.variant == identity.variant() &&
                (pass == 1 || row.busAddress == static_cast<std::uint32_t>(address))) {
                found = &row;
                break;
            }
        }
    }
    if (found == nullptr) return 0;
    *module = make(*found, registry, &reader, address, identity);
    *type = found->moduleType;
    return 0;
}

std::uint32_t CreateModuleByAddress(CModuleRegistry& registry, std::int32_t address, CModule** module,
                                    std::uint32_t* type) {
    // The first row with the address decides, so the order of the catalogue matters where several
    // rows share one address.
    for (const ModuleCatalogueEntry& row : kModuleCatalogue) {
        if (row.busAddress != static_cast<std::uint32_t>(address)) continue;
        *module = makeUp(row, registry, address);
        *type = row.moduleType;
        return 0;
    }
    return 1;
}

void CreateRequiredModules(CModuleRegistry& registry) {
    for (const ModuleCatalogueEntry& row : kModuleCatalogue) {
        // The registry is asked afresh for each row, so of several required rows with one type, a
        // later one is skipped once an earlier one has been entered.
        if (row.required == 0 || registry.FindByType(row.moduleType) != nullptr) continue;
        enter(registry, makeUp(row, registry, static_cast<std::int32_t>(row.busAddress)), row.moduleType,
              FittedState::withoutIdentification);
    }
}

void ScanModuleBuses(CModuleRegistry& registry, CIdMemory& reader) {
    for (std::int32_t bus = 0; bus < kBuses; ++bus) {
        for (std::uint8_t device : kProbedAddresses) {
            // The shift binds before the OR: bus 3 and device 0xE0 give 0x300 | 0xE0 = 0x3E0.
            const std::int32_t address = bus << 8 | device;
            CModule* module = nullptr;
            std::uint32_t type = 0;
            const std::uint32_t result = IdentifyModule(registry, reader, address, &module, &type);
            // An unknown or invalid identity falls back to the catalogue's module for the address.
            // Any other error enters nothing here, and only a required type is then still made up
            // at the end.
            if (result == 0 && module != nullptr) {
                enter(registry, module, type, FittedState::identified);
            } else if (result == 0 || result == kIdMemoryInvalid) {
                if (CreateModuleByAddress(registry, address, &module, &type) == 0) {
                    enter(registry, module, type, FittedState::withoutIdentification);
                }
            }
        }
    }
    CreateRequiredModules(registry);
}

}  // namespace modules
