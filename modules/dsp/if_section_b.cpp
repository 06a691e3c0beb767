// The first generation of the digital IF section and the two factories.

#include <optional>

#include "data/modules/dsp_program_images.h"
#include "modules/dsp/if_section_variants.h"

namespace modules {
namespace {

std::optional<CIfSectionB> ifSectionB;
std::optional<CIfSectionC> ifSectionC;

CModule* handOut(CDspIfSection& module, CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                 ModuleIdentity* identity) {
    module.TakeFromFactory(registry, reader, address, *identity, "IF SECTION");
    return &module;
}

std::int32_t signed12(std::uint32_t field) {
    const auto value = static_cast<std::int32_t>(field & 0xFFF);
    return value >= 0x800 ? value - 0x1000 : value;
}

}  // namespace

CModule* CreateIfSectionBModule(CModuleRegistry* r, CIdMemory* m, std::int32_t a, ModuleIdentity* i) {
    return handOut(ifSectionB.emplace(), r, m, a, i);
}

CModule* CreateIfSectionCModule(CModuleRegistry* r, CIdMemory* m, std::int32_t a, ModuleIdentity* i) {
    return handOut(ifSectionC.emplace(), r, m, a, i);
}

CIfSectionB::CIfSectionB() {
    filterTable = &romdata::kIfFilterTablesB[1];
    filterCode = 0x800001;
}

// The digital-scan speed picks the table (LOW 0, NORMAL 1, HIGH 2); nothing
// is sent until the next filter selection or trace.
void CIfSectionB::SelectFilterTable(std::uint32_t speed) {
    if (speed < romdata::kScanSpeeds) filterTable = &romdata::kIfFilterTablesB[speed];
}

std::int32_t CIfSectionB::LoadFirmware() {
    if (const std::int32_t status = LoadBoot(romdata::kDspBootBlock.data(), romdata::kDspBootBlockCells); status != 0) {
        return status;
    }
    return LoadProgram(romdata::kIfProgramA.data(), romdata::kIfProgramACells);
}

std::uint32_t CIfSectionB::ResolutionForBandwidth(std::uint32_t bandwidth) {
    if (bandwidth < 600) return 0x40000;
    return bandwidth < 50'000 ? 0x20000 : 0x10000;
}

// One signed 12-bit value (format 0x10) or the mean of two (format 0x20),
// in steps of 100, 10 or 1 Hz as the resolution says.
std::int32_t CIfSectionB::ConvertOffset(std::uint32_t word) {
    std::int32_t value = 0;
    if (offsetFormat == 0x10) {
        value = signed12(word);
    } else if (offsetFormat == 0x20) {
        value = (signed12(word >> 12) + signed12(word)) / 2;
    } else {
        return -1;
    }
    switch (offsetResolution) {
        case 0x10000: return value * 100;
        case 0x20000: return value * 10;
        case 0x40000: return value;
        default: return -1;
    }
}

}  // namespace modules
