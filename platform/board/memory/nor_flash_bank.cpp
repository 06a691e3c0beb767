/*
 * Simulates flash chips that sit side by side on a 32-bit bus and together fill one memory span. A
 * 32-bit store gives each chip a command cycle on its own lanes, and each chip steps through its
 * own mode machine. Programming and erasing change the memory at once, but the chip then counts as
 * busy, and reads show its status until its busy reads are used up. Time therefore advances by
 * reads alone, and chips of one bank can be in different modes.
 */
#include "platform/board/memory/nor_flash_bank.h"

#include <algorithm>
#include <stdexcept>

namespace board {

namespace {

// These are chip addresses, which are bank offsets divided by 4: 0x5555 is reached at offset
// 0x15554 and 0x2AAA at offset 0xAAA8.
constexpr std::uint32_t unlock_address_1 = 0x5555;
constexpr std::uint32_t unlock_address_2 = 0x2AAA;
constexpr std::uint8_t unlock_data_1 = 0xAA;
constexpr std::uint8_t unlock_data_2 = 0x55;
constexpr std::uint8_t command_autoselect = 0x90;
constexpr std::uint8_t command_program = 0xA0;
constexpr std::uint8_t command_erase_setup = 0x80;
constexpr std::uint8_t command_chip_erase = 0x10;
constexpr std::uint8_t command_sector_erase = 0x30;
constexpr std::uint8_t command_reset = 0xF0;

constexpr std::uint8_t dq7 = 0x80;
constexpr std::uint8_t dq6 = 0x40;
constexpr std::uint8_t dq5 = 0x20;

constexpr unsigned bus_lanes = 4;

std::uint8_t lane_of(std::uint32_t word, unsigned lane) {
    return static_cast<std::uint8_t>(word >> (8 * lane));
}

}  // namespace

// Sector runs are listed from the lowest chip address up, with sizes in bytes of one chip; the
// constructor lays the sectors out in this order.
const std::vector<NorChipType>& nor_chip_catalogue() {
    static const std::vector<NorChipType> catalogue{
        {0x0001, 0x0020, 8, {{8, 0x4000}}},
        {0x0001, 0x00A4, 8, {{8, 0x10000}}},
        {0x0001, 0x22DA, 16, {{15, 0x10000}, {1, 0x8000}, {2, 0x2000}, {1, 0x4000}}},
        {0x0001, 0x225B, 16, {{1, 0x4000}, {2, 0x2000}, {1, 0x8000}, {15, 0x10000}}},
        {0x0001, 0x22C4, 16, {{31, 0x10000}, {1, 0x8000}, {2, 0x2000}, {1, 0x4000}}},
        {0x0001, 0x2249, 16, {{1, 0x4000}, {2, 0x2000}, {1, 0x8000}, {31, 0x10000}}},
    };
    return catalogue;
}

// Matches the device code alone and answers null for an unknown one. The pointer stays valid
// because the catalogue is static.
const NorChipType* find_nor_chip(std::uint16_t device) {
    const auto& catalogue = nor_chip_catalogue();
    const auto found = std::find_if(catalogue.begin(), catalogue.end(),
                                     [device](const NorChipType& type) { return type.device == device; });
    return found == catalogue.end() ? nullptr : &*found;
}

std::size_t NorFlashBank::bank_size(const NorChipType& type) {
    std::size_t chip_bytes = 0;
    for (const SectorRun& run : type.sectors) {
        chip_bytes += std::size_t{run.count} * run.size;
    }
    // Device 0x0020 has 8 sectors of 0x4000, 0x20000 bytes per chip, and four 8-bit chips make a
    // bank of 0x80000.
    return chip_bytes * (32 / type.data_bits);
}

NorFlashBank::NorFlashBank(const NorChipType& type, Address base, std::span<std::uint8_t> memory,
                           NorTiming timing)
    : type_(type), base_(base), memory_(memory), timing_(timing), chips_(32 / type.data_bits) {
    // offset_of checks addresses against the memory's size and sector_holding searches the chip's
    // sectors, so the two must agree.
    if (memory.size() != bank_size(type)) {
        throw std::invalid_argument("flash bank: memory does not match the chips");
    }
    for (const SectorRun& run : type.sectors) {
        for (std::uint32_t i = 0; i < run.count; ++i) {
            // The ranges are half-open, adjoining and ascending from 0, as sector_holding needs.
            sectors_.push_back({chip_bytes_, chip_bytes_ + run.size});
            chip_bytes_ += run.size;
        }
    }
}

// Bit n of the mask makes chip n fail this kind of operation. A new mask replaces the earlier one,
// and 0 ends the failures.
void NorFlashBank::fail(NorOperation operation, unsigned chip_mask) {
    (operation == NorOperation::program ? failing_programs_ : failing_erases_) = chip_mask;
}

bool NorFlashBank::fails(NorOperation operation, unsigned chip) const {
    const unsigned mask = operation == NorOperation::program ? failing_programs_ : failing_erases_;
    return (mask >> chip & 1U) != 0;
}

std::uint32_t NorFlashBank::offset_of(Address address, unsigned width) const {
    // The 64-bit arithmetic keeps the end of an access near the top of the address space from
    // wrapping. Width is in bits, and accesses must be aligned to their size.
    const std::uint64_t offset = std::uint64_t{address} - base_;
    if (address < base_ || offset + width / 8 > memory_.size() || offset % (width / 8) != 0) {
        throw BusError("flash bank", address, width);
    }
    return static_cast<std::uint32_t>(offset);
}

std::uint8_t& NorFlashBank::lane_byte(std::uint32_t offset, unsigned lane) {
    // Lane 0 is the least significant byte of the bus word, while memory is big-endian, so lane 0
    // of the word at offset 0 is byte 3. The offset must be a multiple of 4.
    return memory_[offset + (bus_lanes - 1 - lane)];
}

std::uint8_t NorFlashBank::read8(Address address) {
    const std::uint32_t offset = offset_of(address, 8);
    // The whole bus word is read even for one byte, so this also uses up a busy read of each busy
    // chip. Byte offset 1 lies on lane 2.
    return lane_of(bus_word(offset & ~3U), bus_lanes - 1 - (offset & 3U));
}

std::uint16_t NorFlashBank::read16(Address address) {
    const std::uint32_t offset = offset_of(address, 16);
    const std::uint32_t word = bus_word(offset & ~3U);
    return static_cast<std::uint16_t>((offset & 2U) != 0 ? word : word >> 16);
}

std::uint32_t NorFlashBank::read32(Address address) { return bus_word(offset_of(address, 32)); }

// Commands are accepted only as 32-bit stores; narrower ones raise a bus error.
void NorFlashBank::write8(Address address, std::uint8_t) { throw BusError("flash bank", address, 8); }

void NorFlashBank::write16(Address address, std::uint16_t) {
    throw BusError("flash bank", address, 16);
}

void NorFlashBank::write32(Address address, std::uint32_t value) {
    const std::uint32_t offset = offset_of(address, 32);
    for (unsigned chip = 0; chip < chips_.size(); ++chip) {
        command_cycle(chip, offset, value);
    }
}

std::uint32_t NorFlashBank::bus_word(std::uint32_t offset) {
    std::uint32_t word = 0;
    for (unsigned chip = 0; chip < chips_.size(); ++chip) {
        word |= chip_output(chip, offset);
    }
    return word;
}

// What one chip drives onto its lanes for a read; every other lane is 0. A
// chip that is busy or has failed shows its status byte on all its lanes.
std::uint32_t NorFlashBank::chip_output(unsigned chip, std::uint32_t offset) {
    Chip& state = chips_[chip];
    // This comes before the mode is examined, so that the read that ends the busy time already
    // shows the outcome.
    use_busy_read(state);
    const bool reports_status = state.mode == Mode::busy || state.mode == Mode::timed_out;
    // Taken once per chip and read, since each call flips DQ6; a call per lane would make the two
    // lanes of a 16-bit chip disagree.
    const std::uint8_t status = reports_status ? status_byte(state) : 0;
    const std::uint32_t chip_address = offset >> 2;
    const unsigned first_lane = chip * lanes_per_chip();
    std::uint32_t word = 0;
    for (unsigned lane = first_lane; lane < first_lane + lanes_per_chip(); ++lane) {
        std::uint32_t byte = 0;
        if (reports_status) {
            byte = status;
        } else if (state.mode == Mode::autoselect) {
            const std::uint16_t code = chip_address == 0   ? type_.maker
                                       : chip_address == 1 ? type_.device
                                                           : 0;
            byte = lane % 2 == 0 ? code >> 8 : code & 0xFFU;
        } else {
            byte = lane_byte(offset, lane);
        }
        word |= byte << (8 * lane);
    }
    return word;
}

// Each read of a busy chip uses up one of its busy reads; the read after the
// last one already shows the outcome.
void NorFlashBank::use_busy_read(Chip& chip) {
    if (chip.mode != Mode::busy) {
        return;
    }
    // With 3 busy reads, three reads show the busy status and the fourth shows the array or the
    // failure. With 0, the first read does.
    if (chip.busy_reads_left == 0) {
        chip.mode = chip.failing ? Mode::timed_out : Mode::read_array;
    } else {
        --chip.busy_reads_left;
    }
}

// DQ7 shows the complement of the awaited bit 7, DQ6 toggles with every
// read, DQ5 is raised once the operation has failed.
std::uint8_t NorFlashBank::status_byte(Chip& chip) {
    // While a 1 is awaited in bit 7, successive busy reads give 0x40 and 0x00 in turn, starting
    // from a clear toggle. After a failure they give 0x60 and 0x20.
    chip.toggle ^= dq6;
    return static_cast<std::uint8_t>((~chip.expected_dq7 & dq7) | chip.toggle |
                                     (chip.mode == Mode::timed_out ? dq5 : 0));
}

void NorFlashBank::command_cycle(unsigned chip, std::uint32_t offset, std::uint32_t value) {
    Chip& state = chips_[chip];
    // The command is taken from the chip's lowest lane; the upper lane of a 16-bit chip plays no
    // part in decoding.
    const std::uint8_t command = lane_of(value, chip * lanes_per_chip());
    const std::uint32_t chip_address = offset >> 2;
    const bool at_first = chip_address == unlock_address_1;
    const bool at_second = chip_address == unlock_address_2;
    switch (state.mode) {
        case Mode::read_array:
        case Mode::autoselect:
            if (command == command_reset) {
                state.mode = Mode::read_array;
            } else if (at_first && command == unlock_data_1) {
                state.mode = Mode::first_unlock;
            }
            return;
        case Mode::first_unlock:
            // A wrong cycle in an unlock sequence drops the chip back to reading the array, and
            // the sequence must start again.
            state.mode = at_second && command == unlock_data_2 ? Mode::second_unlock : Mode::read_array;
            return;
        case Mode::second_unlock:
            state.mode = !at_first                         ? Mode::read_array
                         : command == command_autoselect   ? Mode::autoselect
                         : command == command_program      ? Mode::program_armed
                         : command == command_erase_setup  ? Mode::erase_setup
                                                           : Mode::read_array;
            return;
        case Mode::program_armed:
            // The cycle after the program command is data whatever its value, so 0xF0 is
            // programmed here and does not reset.
            start_program(chip, offset, value);
            return;
        case Mode::erase_setup:
            state.mode =
                at_first && command == unlock_data_1 ? Mode::erase_first_unlock : Mode::read_array;
            return;
        case Mode::erase_first_unlock:
            state.mode =
                at_second && command == unlock_data_2 ? Mode::erase_second_unlock : Mode::read_array;
            return;
        case Mode::erase_second_unlock:
            // Chip erase must come at the first unlock address, whereas for sector erase the
            // address names the sector.
            if (at_first && command == command_chip_erase) {
                start_erase(chip, {0, chip_bytes_});
            } else if (command == command_sector_erase) {
                start_erase(chip, sector_holding(chip_address));
            } else {
                state.mode = Mode::read_array;
            }
            return;
        case Mode::busy:
            return;  // the embedded algorithm ignores commands
        case Mode::timed_out:
            // A failed chip keeps showing its status until it is reset; other commands are
            // ignored.
            if (command == command_reset) {
                state.mode = Mode::read_array;
            }
            return;
    }
}

// Programming can only clear bits. A word that asks for a bit to be set
// again cannot be verified by the chip, which then times out.
void NorFlashBank::start_program(unsigned chip, std::uint32_t offset, std::uint32_t value) {
    const unsigned first_lane = chip * lanes_per_chip();
    bool changes = false;
    bool possible = true;
    for (unsigned lane = first_lane; lane < first_lane + lanes_per_chip(); ++lane) {
        std::uint8_t& stored = lane_byte(offset, lane);
        const std::uint8_t wanted = lane_of(value, lane);
        // Both tests need the old content, so they precede the store. Wanting 0xF1 over 0xF0 is
        // impossible because bit 0 would have to rise, and the byte stays 0xF0.
        possible = possible && (stored & wanted) == wanted;
        changes = changes || stored != wanted;
        stored &= wanted;
    }
    const bool failing = fails(NorOperation::program, chip) || !possible;
    // A word that already holds the wanted value finishes at once, without busy reads.
    if (!changes && !failing) {
        chips_[chip].mode = Mode::read_array;
        return;
    }
    start_busy(chips_[chip], timing_.program_reads, failing, lane_of(value, first_lane) & dq7);
}

void NorFlashBank::start_erase(unsigned chip, ByteRange chip_bytes) {
    const bool failing = fails(NorOperation::erase, chip);
    // An erase set to fail leaves the memory untouched but still goes through its busy reads.
    if (!failing) {
        const unsigned first_lane = chip * lanes_per_chip();
        // Converts chip bytes to bank offsets: on a 16-bit chip, byte 0x10000 is word 0x8000, at
        // bank offset 0x20000. The loop touches only this chip's lanes, so its neighbours keep
        // their content.
        const std::uint32_t first_word = chip_bytes.begin / lanes_per_chip() * 4;
        const std::uint32_t end_word = chip_bytes.end / lanes_per_chip() * 4;
        for (std::uint32_t offset = first_word; offset < end_word; offset += 4) {
            for (unsigned lane = first_lane; lane < first_lane + lanes_per_chip(); ++lane) {
                lane_byte(offset, lane) = 0xFF;
            }
        }
    }
    // Erased bytes are 0xFF, so the awaited bit 7 is 1 and DQ7 reads 0 until the end.
    start_busy(chips_[chip], timing_.erase_reads, failing, dq7);
}

void NorFlashBank::start_busy(Chip& chip, unsigned reads, bool failing, std::uint8_t expected_dq7) {
    chip.mode = Mode::busy;
    chip.busy_reads_left = reads;
    chip.failing = failing;
    chip.expected_dq7 = expected_dq7;
}

NorFlashBank::ByteRange NorFlashBank::sector_holding(std::uint32_t chip_address) const {
    const std::uint32_t chip_byte = chip_address * lanes_per_chip();
    // The first range ending beyond the byte holds it, because the ranges adjoin. With 8-bit chips
    // and 0x4000-byte sectors, chip address 0x5555 falls in the second. A match exists because
    // offset_of has already bounded the address.
    const auto sector = std::find_if(sectors_.begin(), sectors_.end(), [chip_byte](ByteRange range) {
        return chip_byte < range.end;
    });
    return *sector;
}

}  // namespace board
