#pragma once
// The module catalogue: one row per module kind and variant, with the bus
// address where it is expected, its module type, whether it is created even
// when not found, and which driver's factory makes it. The ROM layout is
// 31 packed 21-byte rows; here the factory is named by an identifier that
// the module layer maps to its function.

#include <array>
#include <cstdint>

namespace romdata {

enum class ModuleFactoryId : std::uint8_t {
    frontend1,
    frontend2,
    ifSection,
    dspIfSectionB,
    dspIfSectionC,
    ifPanoramaDdc,
    ifPanorama,
    preselector,
    processor,
    frontPanel,
    ledBoard,
    dcConverter,
    remoteRs232,
    remoteLan,
    expansionRam,
};

struct ModuleCatalogueEntry {
    std::uint32_t orderNumber;
    std::uint32_t variant;
    std::uint32_t busAddress;  // bus << 8 | I2C address byte
    std::uint32_t moduleType;
    std::uint8_t required;
    ModuleFactoryId factory;
};

inline constexpr std::size_t kModuleCatalogueRows = 31;

extern const std::array<ModuleCatalogueEntry, kModuleCatalogueRows> kModuleCatalogue;

}  // namespace romdata
