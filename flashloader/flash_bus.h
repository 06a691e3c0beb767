#pragma once
// How parallel NOR flash chips sit on the 32-bit data bus, and the JEDEC
// command cycles that drive them: unlock cycles at chip addresses 0x5555 and
// 0x2AAA, command bytes, and DQ7 data polling with the DQ5 time-out bit.

#include <cstdint>
#include <span>

#include "platform/board/bus/register_space.h"

namespace flashloader {

// Result codes of the flash driver. Codes 2 and 3 carry in bits 16..19 the
// byte lanes that failed (bit 16 + lane).
inline constexpr std::uint32_t flash_ok = 0;
inline constexpr std::uint32_t flash_erase_failed = 2;
inline constexpr std::uint32_t flash_program_failed = 3;
inline constexpr std::uint32_t flash_invalid_geometry = 4;
inline constexpr std::uint32_t flash_unknown_maker = 5;
inline constexpr std::uint32_t flash_no_device = 6;
inline constexpr std::uint32_t flash_failed_lanes = 0xFFFF0000;

struct FlashGeometry {
    board::Address base = 0;
    std::uint32_t width = 1;      // bus width in bytes
    std::uint32_t lane_step = 1;  // bytes between the lanes that carry status bits
    std::uint32_t shift = 0;      // chip address A is at base + (A << shift)

    bool operator==(const FlashGeometry&) const = default;
};

// One bus store of a command sequence: the data word carries the command
// byte in all four byte lanes.
struct CommandCycle {
    std::uint32_t chip_address;
    std::uint32_t data;
};

using CommandSequence = std::span<const CommandCycle>;

class flash_bus {
public:
    // flash_bus_init: the default geometry.
    explicit flash_bus(board::RegisterSpace& space) : space_(space) {}
    // flash_bus_construct: an invalid geometry gives the default geometry.
    flash_bus(board::RegisterSpace& space, const FlashGeometry& geometry);
    virtual ~flash_bus() = default;

    virtual CommandSequence reset_sequence() const;
    virtual CommandSequence unlocked_reset_sequence() const;
    virtual CommandSequence autoselect_sequence() const;
    virtual CommandSequence program_sequence() const;
    virtual CommandSequence chip_erase_sequence() const;
    virtual CommandSequence sector_erase_prefix() const;
    // Written at the sector's own address.
    virtual CommandSequence sector_erase_confirm() const;

    board::RegisterSpace& space() const { return space_; }
    const FlashGeometry& geometry() const { return geometry_; }

private:
    friend std::uint32_t flash_bus_set_geometry(flash_bus& bus, const FlashGeometry& geometry);

    board::RegisterSpace& space_;
    FlashGeometry geometry_;
};

// Valid: 1 <= lane step <= width <= 4, and a shift below 32. Answers 0, or 4
// with the default geometry set.
std::uint32_t flash_bus_set_geometry(flash_bus& bus, const FlashGeometry& geometry);
FlashGeometry flash_bus_get_geometry(const flash_bus& bus);

// One store per cycle at origin + (chip address << shift).
void flash_write_sequence(flash_bus& bus, CommandSequence sequence, board::Address origin);

// Data polling; answers the mask of failed lanes (0 when every lane ended
// with the expected DQ7).
std::uint32_t flash_poll_status(flash_bus& bus, board::Address address, std::uint32_t expected);

struct FlashId {
    std::uint32_t maker;
    std::uint32_t device;
};

FlashId flash_read_id(flash_bus& bus);
void flash_program_setup(flash_bus& bus);
std::uint32_t flash_program_words(flash_bus& bus, board::Address target,
                                  std::span<const std::uint32_t> words);
std::uint32_t flash_erase_sector(flash_bus& bus, board::Address sector);
std::uint32_t flash_erase_chip(flash_bus& bus);

}  // namespace flashloader
