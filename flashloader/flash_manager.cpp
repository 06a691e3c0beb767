/*
 * Recognises the fitted flash from its identifier codes and then erases and programs it by bus
 * address. flash_identify has to succeed first: it looks the device up in a fixed table and stores
 * both the matching bus object and the table entry in the manager. Until then the other manager
 * functions answer an empty window, false or flash_no_device. Sector tables count bytes within one
 * chip, and flash_bus_offset turns them into bus distances before an address is compared or sent
 * to the flash_bus functions.
 */
#include "flashloader/flash_manager.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "platform/byteorder/byte_order.h"

namespace flashloader {

namespace {

constexpr std::uint32_t maker_a = 0x0001;
constexpr std::uint32_t maker_b = 0x0020;
constexpr std::uint32_t bus_width = 4;
constexpr std::uint32_t address_shift = 2;
// Identification runs before the device, and so its lane step, is known.
constexpr std::uint32_t probe_lane_step = 2;

// Both ends are included, so a run with first equal to last gives one sector.
struct OffsetRun {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t step;
};

constexpr OffsetRun steps(std::uint32_t first, std::uint32_t last, std::uint32_t step) {
    return {first, last, step};
}

// The step must not be 0, or the loop in sector_offsets would not get past this offset.
constexpr OffsetRun at(std::uint32_t offset) { return {offset, offset, 1}; }

// Spells a sector table out of its runs; a count that does not match the
// runs fails to compile.
template <std::size_t count>
constexpr std::array<std::uint32_t, count> sector_offsets(std::initializer_list<OffsetRun> runs) {
    std::array<std::uint32_t, count> offsets{};
    std::size_t next = 0;
    for (const OffsetRun& run : runs) {
        for (std::uint32_t offset = run.first; offset <= run.last; offset += run.step) {
            offsets.at(next++) = offset;
        }
    }
    // Catches too few offsets; too many already fail in offsets.at. Either throw during constant
    // evaluation stops the build.
    if (next != count) {
        throw "sector count does not match the runs";
    }
    return offsets;
}

constexpr auto sectors_0020 = sector_offsets<8>({steps(0x00000, 0x1C000, 0x4000)});
constexpr auto sectors_00A4 = sector_offsets<8>({steps(0x00000, 0x70000, 0x10000)});
// Sixteen starts 0x10000 apart plus three in the divided top block make 19. The 225B table divides
// the bottom block instead.
constexpr auto sectors_22DA =
    sector_offsets<19>({steps(0x00000, 0xF0000, 0x10000), at(0xF8000), at(0xFA000), at(0xFC000)});
constexpr auto sectors_225B = sector_offsets<19>(
    {at(0x00000), at(0x04000), at(0x06000), at(0x08000), steps(0x10000, 0xF0000, 0x10000)});
constexpr auto sectors_22C4 =
    sector_offsets<35>({steps(0x000000, 0x1F0000, 0x10000), at(0x1F8000), at(0x1FA000), at(0x1FC000)});
constexpr auto sectors_2249 = sector_offsets<35>(
    {at(0x000000), at(0x004000), at(0x006000), at(0x008000), steps(0x010000, 0x1F0000, 0x10000)});

// The last value of each entry is the chip's size in bytes, one past its last sector: 0x1C000 +
// 0x4000 = 0x20000 for the first.
constexpr FlashDevice devices[] = {
    {0x0020, 1, sectors_0020, 0x20000},  {0x00A4, 1, sectors_00A4, 0x80000},
    {0x22DA, 2, sectors_22DA, 0x100000}, {0x225B, 2, sectors_225B, 0x100000},
    {0x22C4, 2, sectors_22C4, 0x200000}, {0x2249, 2, sectors_2249, 0x200000},
};

// The flash data bus is wired in reversed byte order.
std::uint16_t identifier_code(std::uint32_t word) {
    // Storing big-endian and loading little-endian swaps the bytes: 0xDA22DA22 becomes 0x22DA22DA,
    // and the cast keeps 0x22DA. The code thus comes from the upper half of the word read.
    std::uint8_t bytes[4];
    byteorder::store_be32(bytes, word);
    return static_cast<std::uint16_t>(byteorder::load_le32(bytes));
}

// Sector offsets count bytes of one chip. A chip address holds one byte of
// an 8-bit chip and two bytes of a 16-bit chip, and a chip address is a
// whole bus word apart from the next; the lane step is the chip's width in
// bytes.
std::uint64_t flash_bus_offset(const FlashGeometry& geometry, std::uint32_t offset) {
    // For a 16-bit chip, offset 0x8000 is chip address 0x4000 and lies 0x10000 bytes into the bus
    // window. The shift is done in 64 bits so that it does not lose high bits.
    return std::uint64_t{offset / geometry.lane_step} << geometry.shift;
}

}  // namespace

std::uint32_t flash_identify(flash_manager& manager, board::RegisterSpace& space, board::Address base) {
    // The provisional lane step does no harm here, since reading the identifiers does not poll.
    flash_bus probe(space, {base, bus_width, probe_lane_step, address_shift});
    const FlashId id = flash_read_id(probe);
    const std::uint16_t maker = identifier_code(id.maker);
    if (maker != maker_a && maker != maker_b) {
        return flash_unknown_maker;
    }
    const std::uint16_t code = identifier_code(id.device);
    const auto found = std::find_if(std::begin(devices), std::end(devices),
                                    [code](const FlashDevice& device) { return device.code == code; });
    if (found == std::end(devices)) {
        return flash_no_device;
    }
    // The manager is changed only after both codes are recognised. Bus and device are set
    // together, and the other functions rely on that: they test the bus alone before using the
    // device.
    manager.bus = std::make_unique<flash_bus>(
        space, FlashGeometry{base, bus_width, found->lane_step, address_shift});
    manager.device = found;
    return flash_ok;
}

board::Address flash_sector_address(const flash_bus& bus, std::uint32_t offset) {
    const FlashGeometry& geometry = bus.geometry();
    return static_cast<board::Address>(geometry.base + flash_bus_offset(geometry, offset));
}

FlashWindow flash_window(const flash_manager& manager) {
    if (!manager.bus) {
        return {};
    }
    const FlashGeometry& geometry = manager.bus->geometry();
    // The end lies one past the last byte: 0x100000 bytes per 16-bit chip give a window of
    // 0x200000 on the bus.
    return {geometry.base, geometry.base + flash_bus_offset(geometry, manager.device->end_offset)};
}

bool flash_sector_starts_at(const flash_manager& manager, board::Address address) {
    if (!manager.bus) {
        return false;
    }
    return std::any_of(manager.device->sector_offsets.begin(), manager.device->sector_offsets.end(),
                       [&](std::uint32_t offset) { return flash_sector_address(*manager.bus, offset) == address; });
}

std::uint32_t flash_erase_range(flash_manager& manager, board::Address lowest, board::Address highest,
                                const std::function<void()>& keep_alive) {
    if (!manager.bus) {
        return flash_no_device;
    }
    for (const std::uint32_t offset : manager.device->sector_offsets) {
        // Called before each sector of the table, including those outside the range, so it must
        // hold a callable function. It does not run while a sector's erase is being polled.
        keep_alive();
        const board::Address sector = flash_sector_address(*manager.bus, offset);
        // A sector is chosen by its start address, with both limits included; one that starts
        // below lowest is left alone even if it reaches into the range.
        if (lowest <= sector && sector <= highest) {
            // The first failure ends the run, and sectors erased before it stay erased.
            if (const std::uint32_t result = flash_erase_sector(*manager.bus, sector)) {
                return result;
            }
        }
    }
    return flash_ok;
}

std::uint32_t flash_program(flash_manager& manager, board::Address target,
                            std::span<const std::uint32_t> words) {
    if (!manager.bus) {
        return flash_no_device;
    }
    // The reset puts the chips back into read mode before the first program sequence. Nothing is
    // erased here; flash_erase_range has to come first.
    flash_program_setup(*manager.bus);
    return flash_program_words(*manager.bus, target, words);
}

}  // namespace flashloader
