/*
 * Drives the flash chips by storing command cycles on the 32-bit bus and then polling until the
 * chips report the end of the operation. Each operation takes its sequence from the bus object's
 * virtual methods and places it with flash_write_sequence, which scales chip addresses by the
 * geometry. Program and erase then hand the affected address and the expected data to
 * flash_poll_status and merge its mask of failed lanes into the result code. The geometry held in
 * flash_bus is the shared state, so it must fit the hardware before a command is sent.
 */
#include "flashloader/flash_bus.h"

#include <array>

namespace flashloader {

namespace {

// The multiplication copies the byte into all four lanes, so chips side by side get the command in
// the same store: 0xF0 becomes 0xF0F0F0F0.
constexpr std::uint32_t in_all_lanes(std::uint8_t command) { return command * 0x01010101U; }

constexpr CommandCycle cycle(std::uint32_t chip_address, std::uint8_t command) {
    return {chip_address, in_all_lanes(command)};
}

constexpr CommandCycle reset_cycles[] = {cycle(0x0000, 0xF0)};
constexpr CommandCycle unlocked_reset_cycles[] = {cycle(0x5555, 0xAA), cycle(0x2AAA, 0x55),
                                                  cycle(0x5555, 0xF0)};
constexpr CommandCycle autoselect_cycles[] = {cycle(0x5555, 0xAA), cycle(0x2AAA, 0x55),
                                              cycle(0x5555, 0x90)};
constexpr CommandCycle program_cycles[] = {cycle(0x5555, 0xAA), cycle(0x2AAA, 0x55),
                                           cycle(0x5555, 0xA0)};
constexpr CommandCycle chip_erase_cycles[] = {cycle(0x5555, 0xAA), cycle(0x2AAA, 0x55),
                                              cycle(0x5555, 0x80), cycle(0x5555, 0xAA),
                                              cycle(0x2AAA, 0x55), cycle(0x5555, 0x10)};
// Kept apart from the confirm cycle because these five cycles go to addresses relative to the
// flash base, while the confirm goes to the sector being erased.
constexpr CommandCycle sector_erase_prefix_cycles[] = {cycle(0x5555, 0xAA), cycle(0x2AAA, 0x55),
                                                       cycle(0x5555, 0x80), cycle(0x5555, 0xAA),
                                                       cycle(0x2AAA, 0x55)};
constexpr CommandCycle sector_erase_confirm_cycles[] = {cycle(0x0000, 0x30)};

constexpr std::uint8_t dq7 = 0x80;
constexpr std::uint8_t dq5 = 0x20;
constexpr std::uint32_t erased_word = 0xFFFFFFFF;

// Lane 0 is the least significant byte: lane 2 of 0x11223344 is 0x22.
std::uint8_t lane_of(std::uint32_t word, std::uint32_t lane) {
    return static_cast<std::uint8_t>(word >> (8 * lane));
}

// A lane step of 0 would poll one lane for ever, and a shift of 32 or more
// cannot be done on a 32-bit address.
bool flash_geometry_valid(const FlashGeometry& geometry) {
    // The width limit of 4 also keeps lane numbers inside the four-entry array of
    // flash_poll_status.
    return geometry.lane_step >= 1 && geometry.lane_step <= geometry.width && geometry.width <= 4 &&
           geometry.shift < 32;
}

}  // namespace

flash_bus::flash_bus(board::RegisterSpace& space, const FlashGeometry& geometry) : space_(space) {
    flash_bus_set_geometry(*this, geometry);
}

CommandSequence flash_bus::reset_sequence() const { return reset_cycles; }
CommandSequence flash_bus::unlocked_reset_sequence() const { return unlocked_reset_cycles; }
CommandSequence flash_bus::autoselect_sequence() const { return autoselect_cycles; }
CommandSequence flash_bus::program_sequence() const { return program_cycles; }
CommandSequence flash_bus::chip_erase_sequence() const { return chip_erase_cycles; }
CommandSequence flash_bus::sector_erase_prefix() const { return sector_erase_prefix_cycles; }
CommandSequence flash_bus::sector_erase_confirm() const { return sector_erase_confirm_cycles; }

std::uint32_t flash_bus_set_geometry(flash_bus& bus, const FlashGeometry& geometry) {
    if (!flash_geometry_valid(geometry)) {
        bus.geometry_ = FlashGeometry{};
        return flash_invalid_geometry;
    }
    bus.geometry_ = geometry;
    return flash_ok;
}

FlashGeometry flash_bus_get_geometry(const flash_bus& bus) { return bus.geometry(); }

void flash_write_sequence(flash_bus& bus, CommandSequence sequence, board::Address origin) {
    for (const CommandCycle& step : sequence) {
        // With a shift of 2, chip address 0x5555 lands at origin + 0x15554.
        bus.space().write32(origin + (step.chip_address << bus.geometry().shift), step.data);
    }
}

// A lane that shows DQ5 while DQ7 still differs is read once more: the chip
// may have finished at the moment it raised DQ5. Only a lane whose DQ7 still
// differs on that read has failed.
std::uint32_t flash_poll_status(flash_bus& bus, board::Address address, std::uint32_t expected) {
    enum class Lane { idle, polling, entering_recheck, recheck };
    // Value initialisation gives each lane the first enumerator, so idle has to stay first: lanes
    // that are not polled must not hold up the loop.
    std::array<Lane, 4> lanes{};
    const FlashGeometry& geometry = bus.geometry();
    // Width 4 with lane step 2 polls lanes 0 and 2, one status byte for each 16-bit chip; lane
    // step 1 polls all four.
    for (std::uint32_t lane = 0; lane < geometry.width; lane += geometry.lane_step) {
        lanes[lane] = Lane::polling;
    }
    std::uint32_t failures = 0;
    bool busy = true;
    while (busy) {
        const std::uint32_t word = bus.space().read32(address);
        busy = false;
        for (std::uint32_t lane = 0; lane < lanes.size(); ++lane) {
            // While a chip is working it shows the complement of the final DQ7, so matching that
            // one bit of the expected data means the lane is done.
            const bool finished = ((lane_of(word, lane) ^ lane_of(expected, lane)) & dq7) == 0;
            if (lanes[lane] == Lane::polling && !finished) {
                busy = true;
                if ((lane_of(word, lane) & dq5) != 0) {
                    // The lane is not judged on this word. busy is already true, so another read
                    // follows, and the step after the lane loop makes that read the deciding one.
                    lanes[lane] = Lane::entering_recheck;
                }
            } else if (lanes[lane] == Lane::polling) {
                lanes[lane] = Lane::idle;
            } else if (lanes[lane] == Lane::recheck) {
                // A failure in lane 2 sets bit 18, 0x00040000, which leaves the low half free for
                // the result code.
                failures |= finished ? 0U : 1U << (16 + lane);
                lanes[lane] = Lane::idle;
            }
        }
        for (Lane& lane : lanes) {
            lane = lane == Lane::entering_recheck ? Lane::recheck : lane;
        }
    }
    return failures;
}

FlashId flash_read_id(flash_bus& bus) {
    const board::Address base = bus.geometry().base;
    flash_write_sequence(bus, bus.autoselect_sequence(), base);
    // In autoselect mode chip address 0 gives the maker and chip address 1 the device, one bus
    // width further on.
    const FlashId id{bus.space().read32(base), bus.space().read32(base + bus.geometry().width)};
    // Returns the chips to normal reading; without this, later reads would still see identifier
    // codes instead of flash contents.
    flash_write_sequence(bus, bus.reset_sequence(), base);
    return id;
}

void flash_program_setup(flash_bus& bus) {
    flash_write_sequence(bus, bus.reset_sequence(), bus.geometry().base);
}

// Each word needs its own program sequence. Programming can turn 1 bits into 0 but not back, so
// the target must have been erased before. The first word that fails ends the run, and the words
// before it stay programmed.
std::uint32_t flash_program_words(flash_bus& bus, board::Address target,
                                  std::span<const std::uint32_t> words) {
    for (const std::uint32_t word : words) {
        flash_write_sequence(bus, bus.program_sequence(), bus.geometry().base);
        bus.space().write32(target, word);
        if (const std::uint32_t failures = flash_poll_status(bus, target, word)) {
            // Failed lane 2 answers 0x00040003: the lane mask above, the code below.
            return (failures & flash_failed_lanes) | flash_program_failed;
        }
        target += 4;
    }
    return flash_ok;
}

std::uint32_t flash_erase_sector(flash_bus& bus, board::Address sector) {
    flash_write_sequence(bus, bus.sector_erase_prefix(), bus.geometry().base);
    flash_write_sequence(bus, bus.sector_erase_confirm(), sector);
    // Erased flash reads as all ones, so DQ7 turns to 1 in a lane when its erase is finished.
    const std::uint32_t failures = flash_poll_status(bus, sector, erased_word);
    return failures == 0 ? flash_ok : (failures & flash_failed_lanes) | flash_erase_failed;
}

std::uint32_t flash_erase_chip(flash_bus& bus) {
    const board::Address base = bus.geometry().base;
    flash_write_sequence(bus, bus.chip_erase_sequence(), base);
    // Every chip on the bus erases at once, so polling one address, the base, covers all lanes.
    const std::uint32_t failures = flash_poll_status(bus, base, erased_word);
    return failures == 0 ? flash_ok : (failures & flash_failed_lanes) | flash_erase_failed;
}

}  // namespace flashloader
