#include "data/modules/module_catalogue.h"

namespace romdata {

// The order numbers are this firmware's own (8 digits, 4041xxxx for the
// receiver's modules); row 30, the serial interface every receiver has, is
// 99999999. Rows of one driver that share variant, address and type differ
// in their order numbers.
const std::array<ModuleCatalogueEntry, kModuleCatalogueRows> kModuleCatalogue = {{
    //  order     variant  address type  required factory
    {40410020, 0, 0x1C0, 0x08, 1, ModuleFactoryId::frontend1},       //  0
    {40410050, 0, 0x190, 0x09, 1, ModuleFactoryId::frontend2},       //  1
    {40410100, 0, 0x2C0, 0x02, 1, ModuleFactoryId::ifSection},       //  2
    {40410110, 1, 0x2C0, 0x02, 0, ModuleFactoryId::ifSection},       //  3
    {40410120, 22, 0x2C0, 0x02, 0, ModuleFactoryId::ifSection},      //  4
    {40410200, 0, 0x2D0, 0x12, 1, ModuleFactoryId::dspIfSectionB},   //  5
    {40410210, 1, 0x2D0, 0x12, 0, ModuleFactoryId::dspIfSectionC},   //  6
    {40410210, 2, 0x2D0, 0x12, 0, ModuleFactoryId::dspIfSectionC},   //  7
    {40410300, 0, 0x2F0, 0x13, 0, ModuleFactoryId::ifPanoramaDdc},   //  8
    {40410300, 1, 0x2F0, 0x13, 0, ModuleFactoryId::ifPanoramaDdc},   //  9
    {40410300, 2, 0x2F0, 0x13, 0, ModuleFactoryId::ifPanoramaDdc},   // 10
    {40410400, 0, 0x140, 0x0F, 0, ModuleFactoryId::preselector},     // 11
    {40410500, 0, 0x0D0, 0x0A, 1, ModuleFactoryId::processor},       // 12
    {40410600, 0, 0x3F0, 0x04, 1, ModuleFactoryId::frontPanel},      // 13
    {40410610, 0, 0x3F0, 0x04, 0, ModuleFactoryId::ledBoard},        // 14
    {40410700, 0, 0x3E0, 0x0C, 0, ModuleFactoryId::dcConverter},     // 15
    {40410800, 0, 0x0E0, 0x05, 1, ModuleFactoryId::remoteRs232},     // 16
    {40410800, 1, 0x0E0, 0x05, 0, ModuleFactoryId::remoteRs232},     // 17
    {40410810, 0, 0x0E0, 0x05, 0, ModuleFactoryId::remoteRs232},     // 18
    {40410810, 1, 0x0E0, 0x05, 0, ModuleFactoryId::remoteRs232},     // 19
    {40410900, 0, 0x0E0, 0x05, 0, ModuleFactoryId::remoteLan},       // 20
    {40410910, 0, 0x0E0, 0x05, 0, ModuleFactoryId::remoteLan},       // 21
    {40410030, 1, 0x1C0, 0x08, 0, ModuleFactoryId::frontend1},       // 22
    {40410040, 1, 0x1C0, 0x08, 0, ModuleFactoryId::frontend1},       // 23
    {40411000, 0, 0x0C0, 0x0B, 0, ModuleFactoryId::expansionRam},    // 24
    {40411010, 0, 0x0C0, 0x0B, 0, ModuleFactoryId::expansionRam},    // 25
    {40410500, 1, 0x0D0, 0x0A, 0, ModuleFactoryId::processor},       // 26
    {40411100, 0, 0x2E0, 0x06, 0, ModuleFactoryId::ifPanorama},      // 27
    {40411110, 0, 0x2E0, 0x06, 0, ModuleFactoryId::ifPanorama},      // 28
    {40410050, 1, 0x190, 0x09, 0, ModuleFactoryId::frontend2},       // 29
    {99999999, 0, 0x0E0, 0x11, 1, ModuleFactoryId::remoteRs232},     // 30
}};

}  // namespace romdata
