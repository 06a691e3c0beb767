#pragma once
// The flash memory as identified at start: its bus, its sector table, and
// the operations the loader's commands use.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "flashloader/flash_bus.h"

namespace flashloader {

// A device of the table: every one has bus width 4 and address shift 2.
// Sector offsets count bytes of one chip; end_offset is the offset just past
// its last sector.
struct FlashDevice {
    std::uint16_t code;
    std::uint32_t lane_step;
    std::span<const std::uint32_t> sector_offsets;
    std::uint32_t end_offset;
};

// flash_manager_construct and flash_manager_destroy are its constructor and
// destructor: it starts empty and owns the bus of the identified device.
struct flash_manager {
    std::unique_ptr<flash_bus> bus;
    const FlashDevice* device = nullptr;
};

// The bus addresses that the identified flash occupies, end exclusive;
// empty while no device is identified.
struct FlashWindow {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// 0, 5 or 6.
std::uint32_t flash_identify(flash_manager& manager, board::RegisterSpace& space, board::Address base);

// The bus address of a sector offset.
board::Address flash_sector_address(const flash_bus& bus, std::uint32_t offset);
FlashWindow flash_window(const flash_manager& manager);

// True when a sector of the identified flash begins at `address`: an erase
// from there upward takes whole sectors only and leaves everything below
// untouched. False without an identified device.
bool flash_sector_starts_at(const flash_manager& manager, board::Address address);

// Erases every sector whose address lies in lowest..highest, in table
// order, calling keep_alive before each table entry; 0, 2 with lanes, or 6.
std::uint32_t flash_erase_range(flash_manager& manager, board::Address lowest, board::Address highest,
                                const std::function<void()>& keep_alive);
// 0, 3 with lanes, or 6 without an identified device.
std::uint32_t flash_program(flash_manager& manager, board::Address target,
                            std::span<const std::uint32_t> words);

}  // namespace flashloader
