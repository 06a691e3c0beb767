/*
 * Hands one fixed RAM area to the operating system, the first two thirds to the caller's pool and
 * the rest to the heap, with memoryFlag letting each module object do so only once.
 */
#include "modules/small/expansion_ram_module.h"

#include <optional>

#include "modules/base/module_registry.h"

namespace modules {
namespace {

std::optional<CExpansionRam> expansionRam;

}  // namespace

void CExpansionRam::Start() { clockPort = registry->AcquirePort(3); }

std::uint32_t CExpansionRam::AddMemoryToPool(ose::PROCESS pool) {
    if (memoryFlag != 0) return 0;
    // 0x300000 / 3 is 0x100000, so the pool gets 0x200000 bytes from 0x100000 and the heap
    // 0x100000 bytes from 0x300000.
    const std::uint32_t third = kAreaBytes / 3;
    ose::extend_pool(pool, kAreaStart, kAreaBytes - third);
    std::uint32_t heapStart = kAreaStart + kAreaBytes - third;
    std::uint32_t heapBytes = third;
    if (heapStart % 16 != 0) {
        // Rounding up skips at most 15 bytes; taking 16 off the size keeps the heap inside the
        // area.
        heapStart = (heapStart + 15) & ~15u;
        heapBytes -= 16;
    }
    ose::add_heap_memory(heapStart, heapBytes);
    memoryFlag = 1;
    return kAreaBytes;
}

CModule* CreateExpansionRamModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                  ModuleIdentity* identity) {
    CExpansionRam& module = expansionRam.emplace();
    module.TakeFromFactory(registry, reader, address, *identity, "EXPANSION RAM");
    return &module;
}

}  // namespace modules
